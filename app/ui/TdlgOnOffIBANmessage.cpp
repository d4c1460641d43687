/*
 * Switches the startup reminder about unconverted bank numbers on or off; the choice is stored in
 * the ini file whose path the dialog keeps. The constructor ticks Uit when the reminder is off and
 * Aan otherwise. OK writes whether Uit is ticked, and Sluiten leaves the file untouched.
 */
#include "app/ui/TdlgOnOffIBANmessage.h"

#include "app/Config.h"
#include "core/Messages.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The path is moved in and used both to read the state here and to write it in OkPBClick.
TdlgOnOffIBANmessage::TdlgOnOffIBANmessage(QString iniPath, QWidget* parent)
    : QDialog(parent), m_iniPath(std::move(iniPath))
{
    setObjectName(QStringLiteral("TdlgOnOffIBANmessage"));
    setWindowTitle(QStringLiteral("Melding aan/uit"));
    auto* text =
        new QLabel(QStringLiteral("Melding bij opstarten applicatie: U heeft de "
                                  "bank/gironummers nog niet omgezet naar BIC/IBAN nummers."),
                   this);
    text->setWordWrap(true);
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("rgIBAN"));
    // Both radios share the group box as parent, which keeps them mutually exclusive without a
    // button group.
    m_aan = new QRadioButton(QStringLiteral("Aan"), group);
    m_aan->setObjectName(QStringLiteral("rgIBANAan"));
    m_uit = new QRadioButton(QStringLiteral("Uit"), group);
    m_uit->setObjectName(QStringLiteral("rgIBANUit"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_aan);
    groupLayout->addWidget(m_uit);
    (config::isIbanReminderOff(m_iniPath) ? m_uit : m_aan)->setChecked(true);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkPB"));
    ok->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("&Sluiten"), this);
    close->setObjectName(QStringLiteral("SluitenPB"));
    connect(ok, &QPushButton::clicked, this, &TdlgOnOffIBANmessage::OkPBClick);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

void TdlgOnOffIBANmessage::OkPBClick()
{
    // A failed write shows the error and keeps the dialog open; only a successful write accepts
    // it.
    if (const Status s = config::setIbanReminderOff(m_iniPath, m_uit->isChecked()); !s) {
        messages::showError(s.error());
        return;
    }
    accept();
}
