#pragma once

#include "core/Progress.h"
#include "reports/MemberPrint.h"
#include "reports/PrintJob.h"

#include <QDialog>
#include <QElapsedTimer>

class QLabel;
class QPushButton;
class ReportDocument;
class ReportRecords;

// The status window of a print job ("Afdrukstatus"): what it is doing, the record and page it
// is at, and a cancel button that asks first. The static functions run a whole job from the
// windows: the printer is chosen (and a missing one told), the pages are made under this
// window, then shown in the preview, sent to the printer or written to a PDF file.
class TPrintingDlg : public QDialog, public Progress
{
    Q_OBJECT
public:
    explicit TPrintingDlg(QWidget* parent = nullptr);

    // A list from a user or system layout over the records; false when nothing was printed.
    static bool printList(QWidget* parent, PrintJob job, ReportRecords& records);
    // Labels of a label layout over the records.
    static bool printLabels(QWidget* parent, PrintJob job, ReportRecords& records);
    // Member lists, labels and group lists as the print dialog asks for them.
    static bool printMembers(QWidget* parent, reports::MemberPrintOptions options);
    // Sends rendered pages where the job says: preview, printer or PDF file.
    static bool output(QWidget* parent, const ReportDocument& doc, const PrintJob& job,
                       const QString& printer);

    // The printer and paper a job uses, and the PDF file asked for; false when the user cancels
    // the file chooser.
    static bool prepare(QWidget* parent, PrintJob& job, QString& printer);

    // Progress
    void start(const QString& caption, int maximum, bool cancellable) override;
    void step(int position, const QString& text = {}) override;
    bool cancelled() const override { return m_cancelled; }
    void finish() override;

    void setStatus(const QString& text);

private:
    void askCancel();

    QLabel* m_action;
    QLabel* m_status;
    QPushButton* m_cancel;
    QString m_caption;
    bool m_cancelled = false;
    QElapsedTimer m_sinceEvents;
};
