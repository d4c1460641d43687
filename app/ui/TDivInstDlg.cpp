/*
 * Shows the general settings as six pages: organisation, SEPA, federation, screens, contribution
 * calculation and payment periods. In Algemeen mode the first four are tabs; in the other two
 * modes exactly one of the last two is shown alone. All six are built and filled in every mode,
 * and gathered() reads every widget back onto a copy of the loaded m_before, so a hidden page is
 * stored as it was read. m_organisation maps licence items to their line edits and drives filling,
 * gathering and the exit checks. accept runs the field checks in Algemeen mode, then
 * generalsettings::check and store; an error that names a field moves to its tab and focuses it.
 */
#include "app/ui/TDivInstDlg.h"

#include "app/Config.h"
#include "app/Organisation.h"
#include "app/ui/TExitChecks.h"
#include "app/ui/THelpWindow.h"
#include "core/Messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

using L = TdmSysteem::Licentie;

// A hint in two parts, as the program writes them: "long explanation|short caption". The first
// part is the tooltip (the second when the first is empty), the second the status-bar text.
void hint(QWidget* w, const QString& text)
{
    // Example: "Let op: Jaarbedrag|De contributieberekening…" gives tooltip "Let op: Jaarbedrag"
    // and that second text as status tip; "|Het aantal…" has an empty first part, so the second
    // becomes tooltip as well.
    const qsizetype bar = text.indexOf(u'|');
    const QString first = bar < 0 ? text : text.left(bar);
    const QString second = bar < 0 ? QString() : text.mid(bar + 1);
    QString tip = first.isEmpty() ? second : first;
    // The break with a space before it is replaced first, so " \r\n" becomes one space instead of
    // two.
    tip.replace(QStringLiteral(" \r\n"), QStringLiteral(" "));
    tip.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    w->setToolTip(tip);
    w->setStatusTip(second);
}

QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QRadioButton* radio(const QString& text, const char* name, QWidget* parent)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(name));
    return r;
}

} // namespace

// A value outside the three modes falls through to context 0.
int TDivInstDlg::helpContext(Mode mode)
{
    switch (mode) {
    case Mode::Algemeen:
        return 511;
    case Mode::Contributieberekening:
        return 477;
    case Mode::Betaalperioden:
        return 486;
    }
    return 0;
}

TDivInstDlg::TDivInstDlg(TdmSysteem& systeem, TolvaneConfig& config, Mode mode, QWidget* parent)
    : QDialog(parent), m_systeem(systeem), m_config(config), m_mode(mode),
      m_checks(new TExitChecks(this))
{
    setObjectName(QStringLiteral("TDivInstDlg"));
    THelpWindow::setContext(this, helpContext(mode));
    // The order is fixed: indexes 0 to 3 are the tabs, 4 the contribution page and 5 the periods
    // page, as the layout code below and the mode selection assume.
    m_pages = {buildVereniging(), buildSepa(),        buildBond(),
               buildSchermen(),   buildContributie(), buildPerioden()};

    m_ok = new QPushButton(QStringLiteral("&OK"), this);
    m_ok->setObjectName(QStringLiteral("OkPB"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    m_cancel->setObjectName(QStringLiteral("CancelPB"));
    m_checks->addEscape(m_cancel);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(m_cancel, QDialogButtonBox::RejectRole);
    // Connected to the overridden accept, so the checks and the store run before the dialog
    // closes.
    connect(m_ok, &QPushButton::clicked, this, &TDivInstDlg::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    if (mode == Mode::Algemeen) {
        m_tabs = new QTabWidget(this);
        m_tabs->setObjectName(QStringLiteral("PageControl"));
        const QStringList tabNames = {verenigingPage(), sepaPage(), bondPage(), schermenPage()};
        for (int i = 0; i < tabNames.size(); ++i)
            m_tabs->addTab(m_pages[i], tabNames[i]);
        // The window title follows the chosen tab.
        connect(m_tabs, &QTabWidget::currentChanged, this,
                [this] { setWindowTitle(m_tabs->tabText(m_tabs->currentIndex())); });
        layout->addWidget(m_tabs);
        setWindowTitle(verenigingPage());
        // The two contribution pages are stored as they were read.
        for (int i = 4; i < m_pages.size(); ++i)
            m_pages[i]->hide();
    } else {
        // Contributieberekening shows page 4, Betaalperioden page 5; the other five are hidden and
        // m_tabs stays null.
        const int shown = mode == Mode::Contributieberekening ? 4 : 5;
        for (int i = 0; i < m_pages.size(); ++i)
            if (i == shown)
                layout->addWidget(m_pages[i]);
            else
                m_pages[i]->hide();
        setWindowTitle(shown == 4 ? contributiePage() : periodenPage());
    }
    layout->addWidget(buttons);
    // Runs after all pages exist, since fill() writes into every page's widgets whatever the mode.
    fill();
}

TDivInstDlg::~TDivInstDlg() = default;

// The edit is named after the item's key with "SLE" and recorded in m_organisation, which is how
// fill, gathered and runExitChecks find it.
QLineEdit* TDivInstDlg::organisationEdit(L item, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(organisation::item(item).key + QStringLiteral("SLE"));
    e->setMaxLength(maxLength);
    m_organisation.insert(item, e);
    return e;
}

QWidget* TDivInstDlg::buildVereniging()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("VerenigingPage"));
    auto* form = new QFormLayout(page);
    // Name and town take a few characters more than they may have, so that the message can say
    // what is wrong instead of the box swallowing the rest.
    const struct
    {
        L item;
        const char* caption;
        int maxLength;
    } rows[] = {
        {L::Naam, "&Naam organisatie", 60},
        {L::Plaats, "&Vestigingsplaats", 30},
        {L::Straat, "&Straat", 30},
        {L::Huisnummer, "&Huisnr", 30},
        {L::Huisnummertoevoeging, "Huisnr &toev", 30},
        {L::Postcode, "&Postcode", 7},
        {L::VerenigingsNr, "Ver.n&r.", 6},
        {L::BTWnr, "&BTW-nr.", 15},
        {L::Regnr, "R&eg.nr.", 7},
        {L::CredID, "&Incassant ID", 35},
    };
    // CredID gets a note beside its box; the BTW label is kept so fill() can hide it along with
    // its box.
    for (const auto& r : rows) {
        QLineEdit* e = organisationEdit(r.item, r.maxLength, page);
        QLabel* l = label(QString::fromUtf8(r.caption), e, page);
        if (r.item == L::CredID) {
            auto* box = new QWidget(page);
            auto* h = new QHBoxLayout(box);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(e, 1);
            h->addWidget(new QLabel(QStringLiteral("(Zie overeenkomst bank)"), box));
            form->addRow(l, box);
        } else {
            form->addRow(l, e);
        }
        if (r.item == L::BTWnr)
            m_btwFT = l;
    }
    // Regnr takes digits only; with its length of 7 that is at most seven digits.
    m_organisation.value(L::Regnr)->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,7}")), m_organisation.value(L::Regnr)));

    // Each box checks (and tidies) what was typed when it is left, as the settings store and
    // the command-line tool check it.
    for (const L item : {L::Naam, L::Plaats, L::Postcode, L::VerenigingsNr, L::CredID})
        m_checks->add(m_organisation.value(item), [item](QLineEdit& e) {
            auto r = organisation::check(item, e.text());
            if (!r) {
                messages::show(r.error());
                return false;
            }
            if (*r != e.text())
                e.setText(*r);
            return true;
        });
    return page;
}

QWidget* TDivInstDlg::buildSepa()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("SepaPage"));

    // Builds the IBAN check for one item; unlike the organisation checks it writes the checked
    // text back every time.
    auto ibanCheck = [](L item) {
        return [item](QLineEdit& e) {
            auto r = organisation::check(item, e.text());
            if (!r) {
                messages::show(r.error());
                return false;
            }
            e.setText(*r);
            return true;
        };
    };

    // Pointers to the member fields let one loop build both groups and store their widgets.
    struct Group
    {
        QString title;
        QLineEdit** inzender;
        L iban;
        L bic;
        QButtonGroup** bestand;
        const char* captions[5];
        const char* prefix;
    };
    // The two groups use different accelerator letters so their Alt keys do not clash on the same
    // page.
    const Group groups[] = {
        {QStringLiteral("Incasso"),
         &m_inzenderInc,
         L::RekNrLic,
         L::BIC1,
         &m_bestandInc,
         {"In&zender Id", "&IBAN", "&BIC", "&Test", "&Productie"},
         "Inc"},
        {QStringLiteral("Betalingen"),
         &m_inzenderBet,
         L::RekNrLic1,
         L::BIC2,
         &m_bestandBet,
         {"Inzen&der Id", "IBA&N", "BI&C", "T&est", "P&roductie"},
         "Bet"},
    };
    auto* layout = new QVBoxLayout(page);
    for (const Group& g : groups) {
        auto* box = new QGroupBox(g.title, page);
        box->setObjectName(g.title + QStringLiteral("GB"));
        auto* form = new QFormLayout(box);
        auto* inzender = new QLineEdit(box);
        inzender->setObjectName(QStringLiteral("InzenderID%1SLE").arg(QLatin1String(g.prefix)));
        // The submitter id takes at most five characters.
        inzender->setMaxLength(5);
        *g.inzender = inzender;
        form->addRow(label(QString::fromUtf8(g.captions[0]), inzender, box), inzender);
        QLineEdit* iban = organisationEdit(g.iban, 34, box);
        form->addRow(label(QString::fromUtf8(g.captions[1]), iban, box), iban);
        m_checks->add(iban, ibanCheck(g.iban));
        QLineEdit* bic = organisationEdit(g.bic, 34, box);
        form->addRow(label(QString::fromUtf8(g.captions[2]), bic, box), bic);
        auto* bestand = new QWidget(box);
        bestand->setObjectName(QStringLiteral("Bestand%1RBG").arg(QLatin1String(g.prefix)));
        auto* h = new QHBoxLayout(bestand);
        h->setContentsMargins(0, 0, 0, 0);
        // Id 0 is Test, 1 is Productie, the values fill() and gathered() use.
        auto* group = new QButtonGroup(this);
        QRadioButton* test = radio(QString::fromUtf8(g.captions[3]), "TestRB", bestand);
        QRadioButton* productie = radio(QString::fromUtf8(g.captions[4]), "ProductieRB", bestand);
        group->addButton(test, 0);
        group->addButton(productie, 1);
        h->addWidget(test);
        h->addWidget(productie);
        h->addStretch();
        *g.bestand = group;
        form->addRow(QStringLiteral("Bestand"), bestand);
        // Only the direct-debit group gets the alternative-reference choice.
        if (g.iban == L::RekNrLic) {
            m_afwijkend = new QComboBox(box);
            m_afwijkend->setObjectName(QStringLiteral("AfwijkendKenmerkCB"));
            // The choices come from the member database; fill() treats row 0 as the fallback when
            // no description matches.
            m_afwijkendeVelden = generalsettings::alternativeReferences(m_systeem.dbleden());
            for (const generalsettings::ReferenceField& f : m_afwijkendeVelden)
                m_afwijkend->addItem(f.description);
            form->addRow(label(QStringLiteral("Afwijkend &kenmerk op incasso"), m_afwijkend, box),
                         m_afwijkend);
        }
        layout->addWidget(box);
    }
    layout->addStretch();
    return page;
}

QWidget* TDivInstDlg::buildBond()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("BondPage"));
    m_bondsLid = new QCheckBox(QStringLiteral("Vereniging is &Bondslid"), page);
    m_bondsLid->setObjectName(QStringLiteral("BondsLidCB"));
    m_bondsNaam = new QLineEdit(page);
    m_bondsNaam->setObjectName(QStringLiteral("BondsNaamSLE"));
    m_bondsNaam->setMaxLength(20);
    m_bondsNummer = new QLineEdit(page);
    m_bondsNummer->setObjectName(QStringLiteral("BondsNummerSLE"));
    m_bondsNummer->setMaxLength(20);
    auto* form = new QFormLayout(page);
    form->addRow(m_bondsLid);
    m_bondLabels = {label(QStringLiteral("Bonds&naam"), m_bondsNaam, page),
                    label(QStringLiteral("Bondsn&ummer"), m_bondsNummer, page)};
    form->addRow(m_bondLabels[0], m_bondsNaam);
    form->addRow(m_bondLabels[1], m_bondsNummer);
    // The name and number boxes and their labels are usable only while the membership box is
    // ticked.
    connect(m_bondsLid, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w :
             {static_cast<QWidget*>(m_bondsNaam), static_cast<QWidget*>(m_bondsNummer),
              static_cast<QWidget*>(m_bondLabels[0]), static_cast<QWidget*>(m_bondLabels[1])})
            w->setEnabled(on);
    });
    return page;
}

QWidget* TDivInstDlg::buildSchermen()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("SchermenPage"));
    auto* box =
        new QGroupBox(QStringLiteral("Grootte en plaats vasthouden en gebruiken bij openen"), page);
    auto* v = new QVBoxLayout(box);
    // Pointers to the member fields let one loop create and store the five boxes.
    const struct
    {
        QCheckBox** box;
        const char* caption;
        const char* name;
    } rows[] = {
        {&m_ledenscherm, "&Ledenscherm", "LedenschermCB"},
        {&m_lijst, "Lijst&scherm", "LijstCB"},
        {&m_notas, "&Notascherm", "NotasCB"},
        // "&Afdrukvoorbeeld" would share Alt+A with "&Annuleren".
        {&m_preview, "Af&drukvoorbeeld", "PreviewCB"},
        {&m_zoeken, "&Zoekscherm", "ZoekenCB"},
    };
    for (const auto& r : rows) {
        *r.box = new QCheckBox(QString::fromUtf8(r.caption), box);
        (*r.box)->setObjectName(QLatin1String(r.name));
        v->addWidget(*r.box);
    }
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addStretch();
    return page;
}

QWidget* TDivInstDlg::buildContributie()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("ContributiePage"));
    auto* uitleg =
        new QLabel(QStringLiteral("De contributie van een lid wordt in deze volgorde bepaald "
                                  "(alle bedragen zijn jaarbedragen):"),
                   page);
    uitleg->setWordWrap(true);
    hint(uitleg,
         QStringLiteral("Let op: Jaarbedrag|De contributieberekening gaat uit van jaarbedragen."));
    auto* stap1 =
        new QLabel(QStringLiteral("1. Het bedrag in het veld Contributie van het lid."), page);
    auto* stap2 =
        new QLabel(QStringLiteral("2. Anders het jaarbedrag van de bedragcode van het lid."), page);
    m_bgroepen = new QCheckBox(
        QStringLiteral("De contributies van de &groepen waarvan men deel uitmaakt"), page);
    m_bgroepen->setObjectName(QStringLiteral("BGroepenCB"));
    hint(m_bgroepen, QStringLiteral("Als dit veld is aangevinkt, dan wordt de groepscontributie "
                                    "\r\nalleen berekend als de bedragcode is "
                                    "ingevuld|Groepscontributie"));
    auto* stap3 = new QLabel(
        QStringLiteral("3. Anders (geen of een onbekende bedragcode) het jaarbedrag van de "
                       "leeftijdsgroep."),
        page);
    stap3->setWordWrap(true);
    m_leeftijd = new QCheckBox(QStringLiteral("&Leeftijdsgebonden contributies"), page);
    m_leeftijd->setObjectName(QStringLiteral("LeeftijdCB"));
    hint(m_leeftijd,
         QStringLiteral("Als dit veld is aangevinkt, en er zijn leeftijdsgroepen gedefinieerd, "
                        "dan \r\nzal de contributie op basis van die leeftijdsgroepen worden "
                        "berekend|Leeftijdsgebonden contributies"));
    m_groepen = new QCheckBox(
        QStringLiteral("De contributies van de groe&pen waarvan men deel uitmaakt"), page);
    m_groepen->setObjectName(QStringLiteral("GroepenCB"));
    hint(m_groepen, QStringLiteral("Als dit veld is aangevinkt, dan wordt de groepscontributie "
                                   "altijd berekend, \r\nook als er geen leeftijdsgebonden "
                                   "contributie is|Groepscontributie"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(uitleg);
    layout->addSpacing(6);
    layout->addWidget(stap1);
    layout->addWidget(stap2);
    // Sets an option 24 pixels in under the step it belongs to.
    auto indent = [layout](QWidget* w) {
        auto* h = new QHBoxLayout;
        h->addSpacing(24);
        h->addWidget(w, 1);
        layout->addLayout(h);
    };
    indent(m_bgroepen);
    layout->addWidget(stap3);
    indent(m_leeftijd);
    indent(m_groepen);
    layout->addStretch();
    return page;
}

QWidget* TDivInstDlg::buildPerioden()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("PeriodenPage"));
    auto* grid = new QGridLayout(page);
    grid->addWidget(new QLabel(QStringLiteral("Letter"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Omschrijving"), page), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Aantal per jaar"), page), 0, 3);
    // Row 0 holds the headers, so period n (counted from 1) is on grid row n.
    for (int i = 0; i < PaymentPeriods::count; ++i) {
        const int n = i + 1;
        auto* letter = new QLineEdit(page);
        letter->setObjectName(QStringLiteral("PeriodeLetterME%1").arg(n));
        // The letter cannot be typed into; the event filter also answers a key press with a
        // message.
        letter->setReadOnly(true);
        letter->setMaxLength(1);
        // Wide enough for three of the widest letter plus 12 pixels of frame.
        letter->setMaximumWidth(letter->fontMetrics().horizontalAdvance(u'M') * 3 + 12);
        letter->installEventFilter(this);
        auto* naam = new QLineEdit(page);
        naam->setObjectName(QStringLiteral("PeriodeNaamSLE%1").arg(n));
        naam->setMaxLength(10);
        hint(naam, QStringLiteral("|De omschrijving zoals die op het scherm zal worden "
                                  "weergegeven"));
        auto* aantal = new QSpinBox(page);
        aantal->setObjectName(QStringLiteral("PeriodeAantSpE%1").arg(n));
        // The same 1..99 range fill() clamps stored counts to.
        aantal->setRange(1, 99);
        hint(aantal, QStringLiteral("|Het aantal perioden per jaar waarin de contributie wordt "
                                    "betaald"));
        grid->addWidget(label(QStringLiteral("Periode &%1").arg(n), naam, page), n, 0);
        grid->addWidget(letter, n, 1);
        grid->addWidget(naam, n, 2);
        grid->addWidget(aantal, n, 3);
        m_letters[i] = letter;
        m_namen[i] = naam;
        m_aantallen[i] = aantal;
    }
    grid->setColumnStretch(2, 1);
    // The stretch row after the last period keeps the rows at the top.
    grid->setRowStretch(PaymentPeriods::count + 1, 1);
    return page;
}

// Swallows key presses on the letter boxes, except those that move focus, close or confirm the
// dialog and bare modifier keys, and says why; everything else goes to QDialog.
bool TDivInstDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        for (QLineEdit* letter : m_letters) {
            if (watched != letter)
                continue;
            // Example: pressing "A" in a letter box shows the message and the key is dropped; Tab
            // passes, so focus moves on.
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool moves = key == Qt::Key_Tab || key == Qt::Key_Backtab ||
                               key == Qt::Key_Escape || key == Qt::Key_Return ||
                               key == Qt::Key_Enter || key == Qt::Key_Shift ||
                               key == Qt::Key_Control || key == Qt::Key_Alt;
            if (!moves) {
                messages::show(QStringLiteral("Het is niet mogelijk om de letter van de "
                                              "betaalperiode te wijzigen"));
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TDivInstDlg::fill()
{
    m_before = generalsettings::load(m_systeem, m_config);
    for (auto it = m_organisation.cbegin(); it != m_organisation.cend(); ++it)
        it.value()->setText(m_before.organisation.value(it.key()));
    // The BTW number shows only when the system variables say both VAT and bookkeeping are in use.
    const bool btw =
        m_systeem.systeemvar().readsysbool(QStringLiteral("Basis"), QStringLiteral("BTW")) &&
        m_systeem.systeemvar().readsysbool(QStringLiteral("Basis"), QStringLiteral("Boekhouding"));
    m_organisation.value(L::BTWnr)->setVisible(btw);
    m_btwFT->setVisible(btw);

    m_inzenderInc->setText(m_before.inzenderIdInc);
    m_inzenderBet->setText(m_before.inzenderIdBet);
    // The two groups read the stored value differently: for direct debit anything but 0 means
    // Productie, for payments only 1 does. A stored 2 shows Productie under Incasso and Test under
    // Betalingen, and gathered() writes back 1 and 0.
    if (QAbstractButton* b = m_bestandInc->button(m_before.testProductieInc == 0 ? 0 : 1))
        b->setChecked(true);
    if (QAbstractButton* b = m_bestandBet->button(m_before.testProductieBet == 1 ? 1 : 0))
        b->setChecked(true);
    // Row 0 is never compared and is the fallback when no description matches; if several match,
    // the last one wins.
    int afwijkend = 0;
    for (int i = 1; i < m_afwijkendeVelden.size(); ++i)
        if (m_afwijkendeVelden[i].description == m_before.afwijkendKenmerkOms.trimmed())
            afwijkend = i;
    m_afwijkend->setCurrentIndex(afwijkend);

    m_bondsLid->setChecked(m_before.bondsLid);
    m_bondsNaam->setText(m_before.bondsNaam);
    m_bondsNummer->setText(m_before.bondsNummer);
    // Set directly because the toggled handler runs only when setChecked changes the state.
    for (QWidget* w :
         {static_cast<QWidget*>(m_bondsNaam), static_cast<QWidget*>(m_bondsNummer),
          static_cast<QWidget*>(m_bondLabels[0]), static_cast<QWidget*>(m_bondLabels[1])})
        w->setEnabled(m_before.bondsLid);

    m_ledenscherm->setChecked(m_before.ledenscherm);
    m_lijst->setChecked(m_before.lijst);
    m_notas->setChecked(m_before.notas);
    m_preview->setChecked(m_before.preview);
    m_zoeken->setChecked(m_before.zoeken);

    m_leeftijd->setChecked(m_before.leeftijdsContributie);
    m_groepen->setChecked(m_before.groepenContributie);
    m_bgroepen->setChecked(m_before.groepenBContributie);

    for (int i = 0; i < PaymentPeriods::count; ++i) {
        const PaymentPeriods::Period& p = m_before.periods.period(i + 1);
        m_letters[i]->setText(p.letter);
        m_namen[i]->setText(p.name);
        bool ok = false;
        // A count that is not a number shows as 1, and a number is clamped to 1..99, e.g. "120"
        // shows 99 and "0" shows 1.
        const int n = p.perYear.trimmed().toInt(&ok);
        m_aantallen[i]->setValue(ok ? std::clamp(n, 1, 99) : 1);
    }
}

GeneralSettings TDivInstDlg::gathered() const
{
    // Starting from m_before keeps every field without a widget at its loaded value.
    GeneralSettings s = m_before;
    for (auto it = m_organisation.cbegin(); it != m_organisation.cend(); ++it)
        s.organisation.insert(it.key(), it.value()->text().trimmed());
    s.inzenderIdInc = m_inzenderInc->text().trimmed();
    s.inzenderIdBet = m_inzenderBet->text().trimmed();
    s.testProductieInc = m_bestandInc->checkedId() == 0 ? 0 : 1;
    s.testProductieBet = m_bestandBet->checkedId() == 1 ? 1 : 0;
    // An empty combo gives -1, taken as 0; QList::value returns a default ReferenceField for an
    // index out of range, so an empty list stores empty description and field.
    const int afwijkend = std::max(0, m_afwijkend->currentIndex());
    s.afwijkendKenmerkOms = m_afwijkendeVelden.value(afwijkend).description;
    s.afwijkendKenmerkVeld = m_afwijkendeVelden.value(afwijkend).field;
    s.bondsLid = m_bondsLid->isChecked();
    s.bondsNaam = m_bondsNaam->text().trimmed();
    s.bondsNummer = m_bondsNummer->text().trimmed();
    s.ledenscherm = m_ledenscherm->isChecked();
    s.lijst = m_lijst->isChecked();
    s.notas = m_notas->isChecked();
    s.preview = m_preview->isChecked();
    s.zoeken = m_zoeken->isChecked();
    s.leeftijdsContributie = m_leeftijd->isChecked();
    s.groepenContributie = m_groepen->isChecked();
    s.groepenBContributie = m_bgroepen->isChecked();
    for (int i = 0; i < PaymentPeriods::count; ++i) {
        PaymentPeriods::Period& p = s.periods.period(i + 1);
        // Letters are stored upper-case and trimmed.
        p.letter = m_letters[i]->text().trimmed().toUpper();
        p.name = m_namen[i]->text().trimmed();
        // A count the user did not touch keeps its stored text.
        if (QString::number(m_aantallen[i]->value()) !=
            m_before.periods.period(i + 1).perYear.trimmed())
            p.perYear = QString::number(m_aantallen[i]->value());
    }
    return s;
}

// Only Algemeen mode has tabs; the tab whose page holds the widget is selected.
void TDivInstDlg::showPageOf(QWidget* widget)
{
    if (!m_tabs)
        return;
    for (int i = 0; i < m_tabs->count(); ++i)
        if (m_tabs->widget(i)->isAncestorOf(widget))
            m_tabs->setCurrentIndex(i);
}

bool TDivInstDlg::runExitChecks()
{
    // In the single-page modes the organisation boxes are hidden and their checks are skipped.
    if (m_mode != Mode::Algemeen)
        return true;
    // Boxes are checked in the order organisation::items() gives; the first one that fails is
    // shown on its tab, focused and selected.
    for (const organisation::Item& i : organisation::items()) {
        QLineEdit* e = m_organisation.value(i.item);
        // Items without an edit on the page give a null pointer and are skipped.
        if (e && !m_checks->run(e)) {
            showPageOf(e);
            e->setFocus();
            e->selectAll();
            return false;
        }
    }
    return true;
}

void TDivInstDlg::accept()
{
    if (!runExitChecks())
        return;
    const GeneralSettings s = gathered();
    std::optional<TdmSysteem::Licentie> failed;
    // check is told whether the periods dialog is open and may name a failing item in failed;
    // store runs only when check passes, and its error is shown without a field to move to.
    Status st = generalsettings::check(s, m_before, m_mode == Mode::Betaalperioden, &failed);
    if (st)
        st = generalsettings::store(m_systeem, m_config, s, m_before);
    if (!st) {
        messages::show(st.error());
        if (failed)
            if (QLineEdit* e = m_organisation.value(*failed)) {
                showPageOf(e);
                e->setFocus();
            }
        return;
    }
    // m_stored holds what was written, set before the dialog closes.
    m_stored = s;
    QDialog::accept();
}
