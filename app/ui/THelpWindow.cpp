/*
 * Shows local HTML help files in one shared help window, tracked by a guarded global pointer.
 * showContext turns a context number into a page through helptopics and picks an owner, preferring
 * the active modal dialog. It then reuses the current window, or closes it and makes a new one
 * when the owner has changed, and loads the page. contextOf walks up from a widget to the first
 * ancestor whose help-context property is positive, and stops at that widget's top-level window.
 */
#include "app/ui/THelpWindow.h"

#include "app/HelpTopics.h"
#include "app/InstallationFolders.h"
#include "core/Messages.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {
// QPointer becomes null once the window is deleted, and the window deletes itself on close, so
// current() and showContext never hold a dangling window.
QPointer<THelpWindow> g_current;
const char* const kContextProperty = "helpContext";
} // namespace

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent), m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("THelpWindow"));
    setWindowTitle(QStringLiteral("Tolvane Help"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_browser->setObjectName(QStringLiteral("HelpBrowser"));
    m_browser->setOpenExternalLinks(true);
    auto* back = new QPushButton(QStringLiteral("&Terug"), this);
    auto* contents = new QPushButton(QStringLiteral("&Inhoud"), this);
    auto* close = new QPushButton(QStringLiteral("&Sluiten"), this);
    connect(back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    // The back button follows the browser history: it is enabled only while there is an earlier
    // page to return to.
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    back->setEnabled(false);
    connect(contents, &QPushButton::clicked, this, [this] { open(helptopics::contents()); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(back);
    buttons->addWidget(contents);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_browser);
    layout->addLayout(buttons);
    resize(640, 520);
}

THelpWindow* THelpWindow::current()
{
    return g_current;
}

THelpWindow* THelpWindow::showContext(int context, QWidget* from)
{
    const QString page = helptopics::pageFor(context);
    if (page.isEmpty()) {
        messages::information(QApplication::applicationDisplayName(),
                              QStringLiteral("Kan help bestand niet vinden op locatie: ") +
                                  folders::helpFolder());
        // After the message the caller gets null, so no window appears for a context without a
        // page.
        return nullptr;
    }
    // Under a modal dialog the help must belong to it, or the dialog would block it.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = from ? from->window() : QApplication::activeWindow();
    // Only one help window exists at a time. When its parent differs from the owner chosen now, it
    // is closed, which deletes it, and a new one is made under the right parent.
    if (g_current && g_current->parentWidget() != owner) {
        g_current->close();
        g_current = nullptr;
    }
    if (!g_current) {
        g_current = new THelpWindow(owner);
        // Non-modal, so the owner stays usable while the help is open.
        g_current->setWindowModality(Qt::NonModal);
    }
    g_current->open(page);
    g_current->show();
    g_current->raise();
    g_current->activateWindow();
    return g_current;
}

void THelpWindow::open(const QString& file)
{
    // An empty path leaves the page already shown in place.
    if (file.isEmpty())
        return;
    m_browser->setSource(QUrl::fromLocalFile(file));
}

QString THelpWindow::page() const
{
    return m_browser->source().toLocalFile();
}

void THelpWindow::setContext(QWidget* window, int context)
{
    window->setProperty(kContextProperty, context);
}

int THelpWindow::contextOf(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // toInt gives 0 when the property is missing, so unset and non-positive values both mean
        // no context at this level.
        const int c = w->property(kContextProperty).toInt();
        if (c > 0)
            return c;
        // The walk ends at the top-level window. A widget in a dialog with context 456 yields 456,
        // but one in a dialog without a context yields 0, even when the main window has 323.
        if (w->isWindow())
            break;
    }
    return 0;
}
