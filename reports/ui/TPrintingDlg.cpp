/*
 * Shows print progress and drives a print run from preparation to output. run prepares a copy of
 * the job (printer, page metrics and settings, PDF path) and disables the starting window. It then
 * renders the document with a parentless status dialog as its progress reporter, enables the
 * window again, and sends the document to the preview, the printer or a PDF file. printList,
 * printLabels and printMembers differ only in the render call they pass to run. The cancel button
 * sets m_cancelled only after a confirmation, and start clears the flag for each run.
 */
#include "reports/ui/TPrintingDlg.h"

#include "app/Session.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "members/TdmLeden.h"
#include "reports/LabelRun.h"
#include "reports/ListRun.h"
#include "reports/PrinterSetting.h"
#include "reports/ReportDocument.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/TMyPrevDlg.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

TPrintingDlg::TPrintingDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_action(new QLabel(this)), m_status(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("&Afbreken"), this))
{
    setObjectName(QStringLiteral("TPrintingDlg"));
    setWindowTitle(QStringLiteral("Afdrukstatus"));
    // Not modal and without a parent: the window that started the job is disabled instead, so
    // that the cancel button is the only thing the user can press.
    m_action->setObjectName(QStringLiteral("ActieFT"));
    m_status->setObjectName(QStringLiteral("StatusFT"));
    m_cancel->setObjectName(QStringLiteral("AfbrekenPB"));
    m_action->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_action);
    layout->addWidget(m_status);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    m_action->setText(QStringLiteral("Voorbereiden printopdracht"));
    connect(m_cancel, &QPushButton::clicked, this, &TPrintingDlg::askCancel);
}

// Asks for confirmation, naming the job caption, and sets m_cancelled only when the user agrees.
void TPrintingDlg::askCancel()
{
    if (messages::ask(QStringLiteral("Wilt u \"") + m_caption + QStringLiteral("\" afbreken")))
        m_cancelled = true;
}

// Unlike step, this repaints at once by processing events on every call.
void TPrintingDlg::setStatus(const QString& text)
{
    m_status->setText(text);
    QApplication::processEvents();
}

// Resets the cancel flag and starts the timer that step uses. The cancel button is hidden for runs
// that cannot be cancelled.
void TPrintingDlg::start(const QString& caption, int, bool cancellable)
{
    m_caption = caption;
    m_cancelled = false;
    m_action->setText(caption);
    m_cancel->setVisible(cancellable);
    show();
    raise();
    m_sinceEvents.start();
    QApplication::processEvents();
}

// An empty text keeps the previous status line.
void TPrintingDlg::step(int, const QString& text)
{
    if (!text.isEmpty())
        m_status->setText(text);
    // Windows are kept alive a few times a second: enough for the cancel button, cheap on a
    // list of thousands of members.
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < 100)
        return;
    // Reached when at least 100 ms have passed since the last processing, or when start has not
    // started the timer yet.
    QApplication::processEvents();
    m_sinceEvents.restart();
}

void TPrintingDlg::finish()
{
    hide();
}

// Fixes the printer, the page metrics and the PDF path in job before rendering. An empty printer
// name takes the program's printer; otherwise the named one is chosen, and its message is shown
// only when printing on paper. Page settings are read from the system settings only when a session
// exists. For PDF output without a path, the user picks one named after the job title, lowercased
// and with '/' turned into '-', so "Leden/Adres" gives "leden-adres.pdf". A false return means the
// user cancelled, and nothing is rendered.
bool TPrintingDlg::prepare(QWidget* parent, PrintJob& job, QString& printer)
{
    const reportprinter::Choice keuze = job.printerName.isEmpty()
                                            ? reportprinter::programPrinter()
                                            : reportprinter::choose(job.printerName);
    printer = keuze.name;
    if (job.nprintmode == PrintJob::Output::Printer && !keuze.message.isEmpty())
        messages::information(QStringLiteral("Afdrukken"), keuze.message);
    job.page = reportprinter::pageMetrics(printer);
    if (Session* s = Session::instance())
        reports::readPageSettings(s->systeem().systeemvar(), job);
    if (job.nprintmode == PrintJob::Output::Pdf && job.pdfPath.isEmpty()) {
        QString start = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        if (start.isEmpty())
            start = QDir::homePath();
        QString name = job.title().toLower();
        name.replace(QLatin1Char('/'), QLatin1Char('-'));
        const QString path = MessageService::instance().chooseSaveFile(
            QStringLiteral("PDF-bestand opslaan"),
            QDir(start).filePath(name + QStringLiteral(".pdf")),
            QStringLiteral("PDF-bestanden (*.pdf)"));
        if (path.isEmpty())
            return false;
        job.pdfPath = path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)
                          ? path
                          : path + QStringLiteral(".pdf");
    }
    Q_UNUSED(parent);
    return true;
}

// Sends the finished document to its destination. The modal preview always counts as printed.
// Printing and writing the PDF show any error and return false, and a saved PDF is confirmed with
// its native path.
bool TPrintingDlg::output(QWidget* parent, const ReportDocument& doc, const PrintJob& job,
                          const QString& printer)
{
    switch (job.nprintmode) {
    case PrintJob::Output::Screen: {
        TMyPrevDlg preview(doc, true, parent);
        preview.exec();
        return true;
    }
    case PrintJob::Output::Printer:
        if (const Status s = reportprinter::print(doc, printer); !s) {
            messages::show(s.error());
            return false;
        }
        return true;
    case PrintJob::Output::Pdf:
        if (const Status s = doc.writePdf(job.pdfPath); !s) {
            messages::show(s.error());
            return false;
        }
        messages::applicationInformation(QStringLiteral("Het PDF-bestand is opgeslagen als\n") +
                                         QDir::toNativeSeparators(job.pdfPath));
        return true;
    }
    return false;
}

namespace {

// Shared driver of every print. job is taken by value, so the changes made by prepare stay local
// and the renderer sees the prepared copy.
template <typename Render> bool run(QWidget* parent, PrintJob job, Render render)
{
    QString printer;
    if (!TPrintingDlg::prepare(parent, job, printer))
        return false;
    // The window is disabled for the whole render and enabled again before any error or output is
    // shown, so message boxes and the preview can use it.
    QWidget* owner = parent ? parent->window() : nullptr;
    if (owner)
        owner->setEnabled(false);
    // The status dialog exists only inside this lambda, so it is gone before output runs. It is
    // centred on the owner: with the owner's centre at (500, 400) and a 340 by 120 size hint, it
    // moves to (330, 340).
    Result<ReportDocument> doc = [&] {
        TPrintingDlg status(nullptr);
        if (owner)
            status.move(owner->geometry().center() -
                        QPoint(status.sizeHint().width() / 2, status.sizeHint().height() / 2));
        status.show();
        QApplication::processEvents();
        return render(job, status);
    }();
    if (owner)
        owner->setEnabled(true);
    if (!doc) {
        messages::show(doc.error());
        return false;
    }
    return TPrintingDlg::output(parent, *doc, job, printer);
}

// All list and label renders read from the report data module's database.
Database& database()
{
    return TdmReport::instance()->database();
}

} // namespace

bool TPrintingDlg::printList(QWidget* parent, PrintJob job, ReportRecords& records)
{
    return run(parent, std::move(job), [&records](const PrintJob& j, Progress& p) {
        return reports::renderList(database(), j, records, p);
    });
}

bool TPrintingDlg::printLabels(QWidget* parent, PrintJob job, ReportRecords& records)
{
    return run(parent, std::move(job), [&records](const PrintJob& j, Progress& p) {
        return reports::renderLabels(database(), j, records, p);
    });
}

// Copies the options into a PrintJob for preparation, and prints nothing when there is no session.
// The renderer then gets the options with the prepared page metrics and PDF path, which prepare
// may have just chosen.
bool TPrintingDlg::printMembers(QWidget* parent, reports::MemberPrintOptions options)
{
    Session* session = Session::instance();
    if (!session)
        return false;
    PrintJob job;
    job.ctitel = options.layout;
    job.nprintmode = options.output;
    job.pdfPath = options.pdf;
    job.printerName = options.printer;
    return run(parent, job, [&options, session](const PrintJob& j, Progress& p) {
        reports::MemberPrintOptions o = options;
        o.page = j.page;
        o.pdf = j.pdfPath;
        return reports::renderMembers(session->leden(), session->systeem().systeemvar(), o, p);
    });
}
