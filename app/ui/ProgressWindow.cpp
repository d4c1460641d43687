/*
 * Reports long runs through the Progress interface in a non-modal dialog that stays on top. start
 * resets the cancel flag, sets the bar's range and shows the window, step moves the bar and lets
 * events through, and finish hides it. The first window constructed registers itself as the one
 * shared() gives back, and its destructor clears that. WaitCursor sets the application's override
 * cursor for as long as the object lives.
 */
#include "app/ui/ProgressWindow.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Set by the first ProgressWindow constructed; later ones leave it pointing at the first until
// that one is destroyed.
ProgressWindow* g_shared = nullptr;
}

ProgressWindow::ProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      m_text(new QLabel(this)), m_bar(new QProgressBar(this)),
      m_cancel(new QPushButton(QStringLiteral("&Stoppen"), this))
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignRight);
    m_text->setMinimumWidth(360);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_cancelled = true; });
    if (!g_shared)
        g_shared = this;
}

ProgressWindow::~ProgressWindow()
{
    if (g_shared == this)
        g_shared = nullptr;
}

ProgressWindow* ProgressWindow::shared()
{
    return g_shared;
}

void ProgressWindow::start(const QString& caption, int maximum, bool cancellable)
{
    m_cancelled = false;
    setWindowTitle(caption);
    m_text->clear();
    // A maximum of zero or below gives the range 0..0, which QProgressBar shows as a busy
    // indicator with no position.
    m_bar->setRange(0, maximum > 0 ? maximum : 0);
    m_bar->setValue(0);
    m_cancel->setVisible(cancellable);
    show();
    raise();
    // Paints the window before the caller goes on with its work, which may not return to the event
    // loop for a while.
    QApplication::processEvents();
}

void ProgressWindow::step(int position, const QString& text)
{
    m_bar->setValue(position);
    if (!text.isEmpty())
        m_text->setText(text);
    // Keeps the window painted and lets the cancel button be pressed between members.
    QApplication::processEvents();
}

void ProgressWindow::finish()
{
    hide();
}

void ProgressWindow::setStaysOnTop(bool on)
{
    // A hidden window keeps its current flag; the new one is not stored for the next start.
    if (!isVisible())
        return;
    // Changing a window flag on a shown widget hides it, so show() puts it back.
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    show();
}

WaitCursor::WaitCursor()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor()
{
    // Override cursors stack in Qt, so nested WaitCursors each pop only the one they pushed.
    QApplication::restoreOverrideCursor();
}
