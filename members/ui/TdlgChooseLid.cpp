/*
 * Shows the candidate members of one address as radio buttons, remembers which record id belongs
 * to each button, and after the dialog is accepted returns the id of the checked button. kies
 * builds the dialog, runs it with exec and reads gekozen only on acceptance, so a cancelled
 * chooser gives nothing.
 */
#include "members/ui/TdlgChooseLid.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TdlgChooseLid::TdlgChooseLid(const Ledenkaart::Hoofdbewonerkeuze& keuze, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TdlgChooseLid"));
    setWindowTitle(QStringLiteral("Selectie hoofdbewoner"));
    auto* layout = new QVBoxLayout(this);
    auto* tekst = new QLabel(QStringLiteral("Selecteer de hoofdbewoner van het adres:"), this);
    layout->addWidget(tekst);
    auto* adres = new QLabel(keuze.straatregel + u'\n' + keuze.plaatsregel, this);
    adres->setObjectName(QStringLiteral("AdresFT"));
    layout->addWidget(adres);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("LedenPanel"));
    auto* groep = new QButtonGroup(this);
    // Buttons are placed by hand on a panel without a layout, 23 pixels apart starting at y 15:
    // three candidates sit at 15, 38 and 61, which leaves top at 84 and a minimum panel height of
    // 92.
    int top = 15;
    for (int i = 0; i < keuze.kandidaten.size(); ++i) {
        const Ledenkaart::Kandidaat& k = keuze.kandidaten[i];
        auto* rb = new QRadioButton(k.tekst, panel);
        rb->setObjectName(QStringLiteral("rbLid%1").arg(i));
        rb->setGeometry(16, top, 500, 21);
        top += 23;
        // The candidate marked huidig starts checked. The group is exclusive, so at most one stays
        // checked, and if no candidate is marked, none is checked.
        rb->setChecked(k.huidig);
        groep->addButton(rb);
        m_knoppen << qMakePair(rb, k.recordId);
    }
    panel->setMinimumSize(532, top + 8);
    layout->addWidget(panel);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkPB"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    cancel->setObjectName(QStringLiteral("CancelPB"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* knoppen = new QHBoxLayout;
    knoppen->addStretch();
    knoppen->addWidget(ok);
    knoppen->addWidget(cancel);
    layout->addLayout(knoppen);
}

std::optional<qint32> TdlgChooseLid::gekozen() const
{
    // Walks the buttons in candidate order. Nothing comes back when no button is checked, which
    // happens when no candidate was current and the user confirmed without clicking one.
    for (const auto& [knop, id] : m_knoppen)
        if (knop->isChecked())
            return id;
    return std::nullopt;
}

std::optional<qint32> TdlgChooseLid::kies(const Ledenkaart::Hoofdbewonerkeuze& keuze,
                                          QWidget* parent)
{
    TdlgChooseLid dlg(keuze, parent);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return dlg.gekozen();
}
