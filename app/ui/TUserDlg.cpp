/*
 * Hosts named pages in a stacked widget under one OK/Cancel pair. Callers add pages by name;
 * showPage() then picks one, sets the caption, runs the dialog modally and reports whether OK
 * closed it. An optional OK check can keep the dialog open.
 */
#include "app/ui/TUserDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

TUserDlg::TUserDlg(QWidget* parent)
    : QDialog(parent), m_pages(new QStackedWidget(this)),
      m_ok(new QPushButton(QStringLiteral("&OK"), this)),
      m_cancel(new QPushButton(QStringLiteral("&Annuleren"), this))
{
    setObjectName(QStringLiteral("TUserDlg"));
    m_ok->setObjectName(QStringLiteral("OkPB"));
    m_cancel->setObjectName(QStringLiteral("CancelPB"));
    m_ok->setDefault(true);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addWidget(buttons);
    // This is the only path that clears m_cancelled, so Cancel, Escape and closing the window all
    // leave it true.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (m_okCheck && !m_okCheck())
            return;
        m_cancelled = false;
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TUserDlg::addPage(const QString& name, QWidget* page)
{
    page->setParent(m_pages);
    m_pages->addWidget(page);
    // A second page under the same name replaces the lookup entry, while the earlier widget stays
    // in the stack.
    m_byName.insert(name, page);
}

QWidget* TUserDlg::page(const QString& name) const
{
    return m_byName.value(name);
}

bool TUserDlg::showPage(const QString& name, const QString& caption)
{
    QWidget* p = m_byName.value(name);
    if (!p)
        return false;
    m_pages->setCurrentWidget(p);
    setWindowTitle(caption.isEmpty() ? name : caption);
    // The pages are made after the buttons, so their boxes would come after them in the Tab
    // order: the buttons go last.
    QWidget* last = nullptr;
    // Walks the dialog's focus chain once around to find the last widget inside the pages.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
        if (m_pages->isAncestorOf(w))
            last = w;
    if (last) {
        QWidget::setTabOrder(last, m_ok);
        QWidget::setTabOrder(m_ok, m_cancel);
    }
    // The flag is reset before every run, so a dialog shown twice does not keep the previous
    // answer.
    m_cancelled = true;
    exec();
    return !m_cancelled;
}

void TUserDlg::setCancelVisible(bool visible)
{
    m_cancel->setVisible(visible);
}

bool TUserDlg::askClosing(QWidget* parent, bool backupAvailable, bool backupChecked)
{
    TUserDlg dlg(parent);
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* text = new QLabel(QStringLiteral("Tolvane wordt nu afgesloten.\n\nMaak regelmatig een "
                                           "backup van uw gegevens (en sla deze extern op)."),
                            page);
    text->setObjectName(QStringLiteral("AfsluitenFT"));
    text->setWordWrap(true);
    auto* backup = new QCheckBox(QStringLiteral("Nu eerst nog een backup maken."), page);
    backup->setObjectName(QStringLiteral("BackupCB"));
    backup->setChecked(backupAvailable && backupChecked);
    backup->setVisible(backupAvailable);
    layout->addWidget(text);
    layout->addWidget(backup);
    layout->addStretch();
    const QString name = QStringLiteral("Afsluiten van het pakket");
    dlg.addPage(name, page);
    // With Cancel hidden, the page can still be closed through the window, and the checkbox is
    // read either way. When no backup is available, the result is always false.
    dlg.setCancelVisible(false);
    dlg.showPage(name);
    return backupAvailable && backup->isChecked();
}
