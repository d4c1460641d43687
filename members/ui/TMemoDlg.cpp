/*
 * Shows one member's memo text from a Ledenkaart in a plain-text editor below the member's name.
 * The editor is writable only while the card reports bewerken(), and the text is written back to
 * the card when the dialog closes.
 */
#include "members/ui/TMemoDlg.h"

#include "app/ui/THelpWindow.h"
#include "members/Ledenkaart.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TMemoDlg::TMemoDlg(Ledenkaart& kaart, QWidget* parent)
    : QDialog(parent), m_kaart(kaart), m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("TMemoDlg"));
    setWindowTitle(QStringLiteral("Memo"));
    THelpWindow::setContext(this, helpContext);
    auto* naam = new QLabel(kaart.naam(2) + QStringLiteral("  "), this);
    naam->setObjectName(QStringLiteral("NaamFT"));
    m_memo->setObjectName(QStringLiteral("MemoME"));
    m_memo->setPlainText(kaart.leden().value(QStringLiteral("MEMO")).toString());
    // The card decides once, at construction, whether the memo can be edited. done() checks the
    // same flag again before saving anything.
    m_memo->setReadOnly(!kaart.bewerken());
    auto* sluiten = new QPushButton(QStringLiteral("&Sluiten"), this);
    sluiten->setObjectName(QStringLiteral("SluitenPB"));
    connect(sluiten, &QPushButton::clicked, this, &QDialog::accept);
    auto* bar = new QHBoxLayout;
    bar->addWidget(naam);
    bar->addStretch();
    bar->addWidget(sluiten);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_memo, 1);
    resize(520, 360);
}

// Both accept and reject end in done(), so closing the dialog any way (Sluiten, Escape or the
// title bar) saves the memo while the card is editing. The save runs before QDialog::done, while
// the editor still holds the text.
void TMemoDlg::done(int result)
{
    if (m_kaart.bewerken())
        m_kaart.memoBewaren(m_memo->toPlainText());
    QDialog::done(result);
}
