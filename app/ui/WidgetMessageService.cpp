/*
 * Shows messages, questions and file choosers as modal Qt windows parented to the active window.
 * Every message box first has its text normalised by shown(). For as long as the box is open, the
 * shared progress window stops staying on top.
 */
#include "app/ui/WidgetMessageService.h"

#include "app/ui/ProgressWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Turns each form of line break into one \n and trims the ends, so "a\r\nb\r" becomes "a\nb". CRLF
// and LFCR are replaced before a lone CR; otherwise each of them would become two breaks.
QString shown(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text.trimmed();
}

// While the shared progress window stays on top it would hide the box; it steps back meanwhile.
class ProgressStepsBack
{
public:
    // Staying on top is restored when the guard goes out of scope. With no shared window, the
    // guard does nothing.
    ProgressStepsBack() : m_window(ProgressWindow::shared())
    {
        if (m_window)
            m_window->setStaysOnTop(false);
    }
    ~ProgressStepsBack()
    {
        if (m_window)
            m_window->setStaysOnTop(true);
    }

private:
    ProgressWindow* m_window;
};

QWidget* parentWindow()
{
    // This is null when no window of the program is active, and the box then has no parent.
    return QApplication::activeWindow();
}

} // namespace

void WidgetMessageService::show(Kind kind, const QString& caption, const QString& text)
{
    ProgressStepsBack back;
    QMessageBox box(parentWindow());
    switch (kind) {
    case Kind::Error:
        box.setIcon(QMessageBox::Critical);
        box.setWindowTitle(caption.isEmpty() ? QStringLiteral("Fout") : caption);
        break;
    case Kind::Information:
        box.setIcon(QMessageBox::Information);
        box.setWindowTitle(caption.isEmpty() ? QStringLiteral("Informatie") : caption);
        break;
    // Any other kind is shown as a warning. An empty caption is replaced by a Dutch default for
    // each kind.
    default:
        box.setIcon(QMessageBox::Warning);
        box.setWindowTitle(caption.isEmpty() ? QStringLiteral("Waarschuwing") : caption);
        break;
    }
    box.setText(shown(text));
    box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.exec();
}

bool WidgetMessageService::askYesNo(const QString& question)
{
    ProgressStepsBack back;
    QMessageBox box(parentWindow());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Bevestigen"));
    box.setText(shown(question));
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("&Nee"), QMessageBox::NoRole);
    box.exec();
    // Closing the box without pressing a button counts as no.
    return box.clickedButton() == yes;
}

MessageService::Answer WidgetMessageService::askYesNoCancel(const QString& question)
{
    ProgressStepsBack back;
    QMessageBox box(parentWindow());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(QStringLiteral("Bevestigen"));
    box.setText(shown(question));
    QPushButton* yes = box.addButton(QStringLiteral("&Ja"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("&Nee"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("&Annuleren"), QMessageBox::RejectRole);
    // Escape picks Annuleren, and any outcome other than Ja or Nee gives Cancel.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes)
        return Answer::Yes;
    if (box.clickedButton() == no)
        return Answer::No;
    return Answer::Cancel;
}

QString WidgetMessageService::chooseFolder(const QString& caption, const QString& start)
{
    return QFileDialog::getExistingDirectory(parentWindow(), caption, start);
}

QString WidgetMessageService::chooseOpenFile(const QString& caption, const QString& start,
                                             const QString& filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), caption, start, filter);
}

QString WidgetMessageService::chooseSaveFile(const QString& caption, const QString& start,
                                             const QString& filter)
{
    return QFileDialog::getSaveFileName(parentWindow(), caption, start, filter);
}
