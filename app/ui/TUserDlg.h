#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class QPushButton;
class QStackedWidget;

// The general dialog with many pages (closing, login, payment, print options, ...). Each area
// adds its own pages; showing a page makes the dialog's caption the page's name. Closing the
// window counts as cancelled: only OK clears the cancel flag.
class TUserDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TUserDlg(QWidget* parent = nullptr);

    void addPage(const QString& name, QWidget* page);
    QWidget* page(const QString& name) const;
    // Shows the page modally; true when the user pressed OK.
    bool showPage(const QString& name, const QString& caption = {});
    bool cancelled() const { return m_cancelled; }

    void setCancelVisible(bool visible);
    // A check OK runs first; while it gives false the dialog stays open.
    void setOkCheck(std::function<bool()> check) { m_okCheck = std::move(check); }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // The closing page: tells the program is closing and offers a backup first (only when
    // `backupAvailable`). Gives whether the backup was asked for.
    static bool askClosing(QWidget* parent, bool backupAvailable, bool backupChecked);

private:
    QStackedWidget* m_pages;
    QHash<QString, QWidget*> m_byName;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    bool m_cancelled = true;
    std::function<bool()> m_okCheck;
};
