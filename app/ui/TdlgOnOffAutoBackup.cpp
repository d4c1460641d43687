/*
 * Lets the user switch the automatic backup at shutdown on or off. The constructor ticks Ja or Nee
 * from the current setting in the session's system variables. OK writes the Ja state back and
 * closes the dialog, while Sluiten closes it without writing.
 */
#include "app/ui/TdlgOnOffAutoBackup.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// The radio buttons start without a parent and are reparented into the group box when its layout
// takes them.
TdlgOnOffAutoBackup::TdlgOnOffAutoBackup(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_neeRB(new QRadioButton(QStringLiteral("Nee"))),
      m_jaRB(new QRadioButton(QStringLiteral("Ja"))),
      m_okPB(new QPushButton(QStringLiteral("&OK"), this)),
      m_sluitenPB(new QPushButton(QStringLiteral("&Sluiten"), this))
{
    setWindowTitle(QStringLiteral("Automatische backup"));
    setObjectName(QStringLiteral("dlgOnOffAutoBackup"));
    auto* group = new QGroupBox(this);
    group->setObjectName(QStringLiteral("AutoBackupRBG"));
    m_neeRB->setObjectName(QStringLiteral("NeeRB"));
    m_jaRB->setObjectName(QStringLiteral("JaRB"));
    m_okPB->setObjectName(QStringLiteral("OkPB"));
    m_sluitenPB->setObjectName(QStringLiteral("SluitenPB"));
    auto* radios = new QVBoxLayout(group);
    radios->addWidget(m_neeRB);
    radios->addWidget(m_jaRB);
    // The button group ties the two choices together, so exactly one stays ticked once the setting
    // has picked one.
    auto* exclusive = new QButtonGroup(this);
    exclusive->addButton(m_neeRB);
    exclusive->addButton(m_jaRB);
    m_okPB->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okPB);
    buttons->addWidget(m_sluitenPB);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Automatisch een backup maken bij het afsluiten van Tolvane?"), this));
    layout->addWidget(group);
    layout->addLayout(buttons);

    connect(m_okPB, &QPushButton::clicked, this, &TdlgOnOffAutoBackup::OkPBClick);
    connect(m_sluitenPB, &QPushButton::clicked, this, &QDialog::reject);

    const bool on = backup::automaticAtShutdown(m_session.systeem().systeemvar());
    (on ? m_jaRB : m_neeRB)->setChecked(true);
}

void TdlgOnOffAutoBackup::OkPBClick()
{
    // When storing fails, the error is shown and the dialog stays open, so the user can retry or
    // close it.
    if (const Status s =
            backup::setAutomaticAtShutdown(m_session.systeem().systeemvar(), m_jaRB->isChecked());
        !s) {
        messages::show(s.error());
        return;
    }
    accept();
}
