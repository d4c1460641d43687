#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class ReportDocument;
class TPreviewPage;

// The preview of a print job: one page at a time at the chosen zoom, page navigation, and
// printing all pages, the current one or a range.
class TMyPrevDlg : public QDialog
{
    Q_OBJECT
public:
    TMyPrevDlg(const ReportDocument& doc, bool printAllowed, QWidget* parent = nullptr);
    ~TMyPrevDlg() override;

    int currentPage() const { return m_page; } // 1-based
    int zoom() const { return m_zoom; }        // percent
    void setZoom(int percent);
    void showPage(int page);
    void zoomPageWidth();
    void zoomWholePage();

    static constexpr int minimumZoom = 10;
    static constexpr int maximumZoom = 400;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void updateControls();
    void print();

    const ReportDocument& m_doc;
    int m_page = 1;
    int m_zoom = 100;
    QScrollArea* m_scroll;
    TPreviewPage* m_view;
    QSpinBox* m_zoomBox;
    QSpinBox* m_pageBox;
    QLabel* m_pageLabel;
    QPushButton* m_prior;
    QPushButton* m_next;
    QPushButton* m_print;
};
