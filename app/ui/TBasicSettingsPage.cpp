/*
 * Puts the "Basisinstellingen" page into a TUserDlg, fills it from the stored settings and stores
 * the user's changes on OK. The constructor builds the widgets, registers the book-year exit check
 * and hands ok() to the dialog as its OK check, then fill() loads m_before. ok() runs the
 * book-year check, builds chosen() as m_before with the widget values laid over it, and passes old
 * and new to basicsettings::store together with the reset callback; the outcome is kept for exec()
 * and outcome(). The bookkeeping box enables the VAT, balance and book-year widgets and clears VAT
 * when it is switched off.
 */
#include "app/ui/TBasicSettingsPage.h"

#include "app/ui/TExitChecks.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TUserDlg.h"
#include "core/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TBasicSettingsPage::TBasicSettingsPage(Database& db, tpclsysteemvar& settings,
                                       basicsettings::BookkeepingReset reset, QWidget* parent)
    : QObject(parent), m_db(db), m_settings(settings), m_reset(std::move(reset)),
      m_dlg(std::make_unique<TUserDlg>(parent)), m_checks(new TExitChecks(this))
{
    // The page must exist before fill(), which writes into the widget pointers buildPage sets.
    m_dlg->addPage(pageName(), buildPage());
    m_checks->addEscape(m_dlg->cancelButton());
    THelpWindow::setContext(m_dlg.get(), helpContext);
    // The dialog asks ok() before it closes on OK; false keeps it open.
    m_dlg->setOkCheck([this] { return ok(); });
    fill();
}

TBasicSettingsPage::~TBasicSettingsPage() = default;

QWidget* TBasicSettingsPage::buildPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("BasisinstellingenPage"));

    auto* boekhouding = new QGroupBox(QStringLiteral("Boekhouding"), page);
    m_boekhouding = new QCheckBox(QStringLiteral("&Boekhouding gebruiken"), boekhouding);
    m_boekhouding->setObjectName(QStringLiteral("BoekhoudingCB"));
    m_btw = new QCheckBox(QStringLiteral("B&TW-plichtig"), boekhouding);
    m_btw->setObjectName(QStringLiteral("BTWCB"));
    m_balans = new QCheckBox(QStringLiteral("Ba&lans/Verlies en Winstrekening"), boekhouding);
    m_balans->setObjectName(QStringLiteral("BalansCB"));
    m_balansFT =
        new QLabel(QStringLiteral("Alleen afdrukken gebruikte rekeningnummers"), boekhouding);
    m_balansFT->setObjectName(QStringLiteral("BalansFT"));
    m_balansFT->setBuddy(m_balans);
    m_boekjaarFT = new QLabel(QStringLiteral("Huidig boek&jaar: "), boekhouding);
    m_boekjaar = new QLineEdit(boekhouding);
    m_boekjaar->setObjectName(QStringLiteral("BoekjaarSLE"));
    // Length 4 and the digits-only validator together allow up to four digits, e.g. "2024" or "",
    // never "20a4".
    m_boekjaar->setMaxLength(4);
    m_boekjaar->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}")), m_boekjaar));
    // Room for eight digit widths plus 16 pixels for the frame and margins.
    m_boekjaar->setMaximumWidth(m_boekjaar->fontMetrics().horizontalAdvance(u'0') * 8 + 16);
    m_boekjaarFT->setBuddy(m_boekjaar);
    auto* boekLayout = new QGridLayout(boekhouding);
    boekLayout->addWidget(m_boekhouding, 0, 0, 1, 2);
    boekLayout->addWidget(m_btw, 1, 0, 1, 2);
    boekLayout->addWidget(m_balans, 2, 0);
    boekLayout->addWidget(m_balansFT, 2, 1);
    boekLayout->addWidget(m_boekjaarFT, 3, 0);
    boekLayout->addWidget(m_boekjaar, 3, 1, Qt::AlignLeft);
    connect(m_boekhouding, &QCheckBox::toggled, this, &TBasicSettingsPage::boekhoudingToggled);
    // An empty book year passes; anything else must satisfy checkBookYear, whose error is shown
    // before the check refuses to let the box be left.
    m_checks->add(m_boekjaar, [](QLineEdit& e) {
        if (e.text().trimmed().isEmpty())
            return true;
        if (const Status s = basicsettings::checkBookYear(e.text()); !s) {
            messages::show(s.error());
            return false;
        }
        return true;
    });

    auto* leden = new QGroupBox(QStringLiteral("Lidnummers"), page);
    leden->setObjectName(QStringLiteral("LidnummersRBG"));
    auto* numeriek = new QRadioButton(QStringLiteral("&Numeriek"), leden);
    numeriek->setObjectName(QStringLiteral("NumeriekRB"));
    // "&Alfanumeriek" would share Alt+A with "&Annuleren".
    auto* alfa = new QRadioButton(QStringLiteral("Al&fanumeriek"), leden);
    alfa->setObjectName(QStringLiteral("AlfanumeriekRB"));
    // The ids 0 and 1 are the stored lidnummers values, read back in fill() and chosen().
    m_lidnummers = new QButtonGroup(this);
    m_lidnummers->addButton(numeriek, 0);
    m_lidnummers->addButton(alfa, 1);
    auto* ledenLayout = new QVBoxLayout(leden);
    ledenLayout->addWidget(numeriek);
    ledenLayout->addWidget(alfa);
    // The explanation comes on every click, also on the button that is already selected.
    for (QRadioButton* b : {numeriek, alfa})
        connect(b, &QRadioButton::clicked, this, [] {
            messages::information(
                QStringLiteral("Lidnummers"),
                QStringLiteral("Wijzigen van ALFANUMERIEK naar NUMERIEK is alleen toegestaan\n\r"
                               "als er nog geen leden zijn ingevoerd met een alfanumeriek "
                               "lidnummer.\n\rWijzigen van NUMERIEK naar ALFANUMERIEK is altijd "
                               "toegestaan."));
        });

    auto* postcode = new QGroupBox(QStringLiteral("Postcodes"), page);
    m_pcControle = new QCheckBox(QStringLiteral("Post&code-controle"), postcode);
    m_pcControle->setObjectName(QStringLiteral("PostcodeControleCB"));
    m_pcLaden = new QCheckBox(QStringLiteral("Postcodetabel la&den"), postcode);
    m_pcLaden->setObjectName(QStringLiteral("PostcodeLadenCB"));
    auto* pcLayout = new QVBoxLayout(postcode);
    pcLayout->addWidget(m_pcControle);
    pcLayout->addWidget(m_pcLaden);

    auto* kenmerkFT = new QLabel(QStringLiteral("&Kenmerk op notafacturen:"), page);
    m_kenmerk = new QComboBox(page);
    m_kenmerk->setObjectName(QStringLiteral("KenmerkCB"));
    kenmerkFT->setBuddy(m_kenmerk);
    // The combo rows are added in m_choices order, so a combo index is also an index into
    // m_choices for referencePosition and chooseReference.
    m_choices = basicsettings::referenceChoices();
    for (const basicsettings::ReferenceChoice& c : m_choices)
        m_kenmerk->addItem(c.text);
    m_kenmerk->setMaxVisibleItems(15);

    auto* rechts = new QVBoxLayout;
    rechts->addWidget(leden);
    rechts->addWidget(postcode);
    rechts->addStretch();
    auto* boven = new QHBoxLayout;
    boven->addWidget(boekhouding, 1);
    boven->addLayout(rechts);
    auto* kenmerk = new QHBoxLayout;
    kenmerk->addWidget(kenmerkFT);
    kenmerk->addWidget(m_kenmerk, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(boven);
    layout->addLayout(kenmerk);
    layout->addStretch();
    return page;
}

void TBasicSettingsPage::fill()
{
    m_before = basicsettings::load(m_settings);
    m_boekhouding->setChecked(m_before.boekhouding);
    // VAT without bookkeeping shows unchecked, the same rule chosen() applies when storing.
    m_btw->setChecked(m_before.btw && m_before.boekhouding);
    m_balans->setChecked(m_before.balansAfdruk);
    m_boekjaar->setText(m_before.boekjaar.trimmed());
    // Any stored value other than 1 selects Numeriek, e.g. 0 or 2 both give button 0.
    if (QAbstractButton* b = m_lidnummers->button(m_before.lidnummers == 1 ? 1 : 0))
        b->setChecked(true);
    m_pcControle->setChecked(m_before.postcodeControle);
    m_pcLaden->setChecked(m_before.postcodeLaden);
    m_kenmerk->setCurrentIndex(basicsettings::referencePosition(m_choices, m_before));
    // Called directly because setChecked emits toggled only on a change; with bookkeeping off from
    // the start no signal would come and the dependent widgets would stay enabled.
    boekhoudingToggled(m_boekhouding->isChecked());
}

void TBasicSettingsPage::boekhoudingToggled(bool on)
{
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_btw, m_balans, m_balansFT, m_boekjaar, m_boekjaarFT})
        w->setEnabled(on);
    // Switching bookkeeping back on does not restore the earlier VAT tick.
    if (!on)
        m_btw->setChecked(false);
}

BasicSettings TBasicSettingsPage::chosen() const
{
    // Starting from m_before keeps every field this page has no widget for at its stored value.
    BasicSettings s = m_before;
    s.boekhouding = m_boekhouding->isChecked();
    // Example: VAT ticked while bookkeeping is off stores btw false.
    s.btw = m_btw->isChecked() && s.boekhouding;
    s.balansAfdruk = m_balans->isChecked();
    s.boekjaar = m_boekjaar->text().trimmed();
    s.lidnummers = m_lidnummers->checkedId() == 1 ? 1 : 0;
    s.postcodeControle = m_pcControle->isChecked();
    s.postcodeLaden = m_pcLaden->isChecked();
    basicsettings::chooseReference(s, m_choices, m_kenmerk->currentIndex());
    return s;
}

bool TBasicSettingsPage::ok()
{
    // The book year is checked only while bookkeeping enables it; on failure focus returns to the
    // box and the dialog stays open.
    if (m_boekjaar->isEnabled() && !m_checks->run(m_boekjaar)) {
        m_boekjaar->setFocus();
        return false;
    }
    // store gets the loaded and the chosen settings so it can compare them, plus m_reset for when
    // bookkeeping is affected.
    auto outcome = basicsettings::store(m_db, m_settings, m_before, chosen(), m_reset);
    if (!outcome) {
        messages::show(outcome.error());
        return false;
    }
    // Set only when store succeeds; a failed or cancelled OK leaves the previous outcome in place.
    m_outcome = *outcome;
    return true;
}

bool TBasicSettingsPage::exec()
{
    m_dlg->showPage(pageName());
    // Gives switchesChanged of the last successful OK; m_outcome is not reset before the page is
    // shown.
    return m_outcome.switchesChanged;
}
