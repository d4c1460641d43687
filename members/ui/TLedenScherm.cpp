/*
 * Shows one member at a time on a card and lets the user browse, edit, add and cancel members. The
 * card holds a toolbar, a finder, a fixed set of boxes and a panel of extra fields built from the
 * definitions in ExtInst. Data and rules live in a Ledenkaart (m_kaart): bind() records each box
 * in m_bindings and passes user edits to m_kaart through invoer, and verlaat runs when focus
 * leaves a box. toon() copies the dataset values back into every bound box and enables the toolbar
 * from m_kaart->knoppen(). Signals from the dataset, the card and the finder call toon() or
 * toonLid(), so the window follows navigation and background loading. A file-scope pointer serves
 * instance(), and m_bijwerken keeps the handlers from reacting to the changes toon() makes itself.
 */
#include "members/ui/TLedenScherm.h"

#include "app/TdmToegang.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/TCommandActions.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TMainForm.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberSelect.h"
#include "members/TdmLeden.h"
#include "members/Zoekframe.h"
#include "members/ui/TAfwAdresPage.h"
#include "members/ui/TDatumEdit.h"
#include "members/ui/TGroepenDlg.h"
#include "members/ui/TLedenBrowse.h"
#include "members/ui/TMemoDlg.h"
#include "members/ui/TdlgChooseLid.h"
#include "members/ui/TdlgMandaat.h"
#include "members/ui/TfraFind.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <optional>

namespace {

// A QPointer, so it turns null when the window is deleted on close and instance() never hands out
// a dangling pointer.
QPointer<TLedenScherm> g_open;

// Label whose object name is "la" followed by the field, so "NAAM" gives "laNAAM".
QLabel* label(QWidget* parent, const QString& field, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("la") + field);
    return l;
}

// Rights callback for the card: with no TdmToegang instance every command is allowed, otherwise
// the enabled state of the named action in amMain decides.
bool mag(const QString& command)
{
    TdmToegang* t = TdmToegang::instance();
    return !t || t->amMain().state(command).enabled;
}

} // namespace

// The order of steps matters: the widgets exist before openen may report errors, and the extra
// fields are built only after the dataset is open, because they check its field list.
TLedenScherm::TLedenScherm(TdmLeden& leden, tpclsysteemvar& settings, bool bondslidVereniging,
                           QWidget* parent)
    : QWidget(parent), m_dm(leden), m_settings(settings), m_bondslidVereniging(bondslidVereniging)
{
    setObjectName(QStringLiteral("TLedenScherm"));
    // Closing destroys the window; the destructor and the QPointer then clear the open-window
    // pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    THelpWindow::setContext(this, helpContext);
    g_open = this;

    // Hands the card its environment: the association flag, the rights check, and a chooser dialog
    // for the head-of-household choice, parented to this window.
    Ledenkaart::Omgeving omgeving;
    omgeving.bondslidVereniging = bondslidVereniging;
    omgeving.recht = mag;
    omgeving.kieshoofdbewoner = [this](const Ledenkaart::Hoofdbewonerkeuze& k) {
        return TdlgChooseLid::kies(k, this);
    };
    // Created before bouw() because the bind handlers and bouwExtraVelden use m_kaart.
    m_kaart = std::make_unique<Ledenkaart>(leden, settings, omgeving);

    bouw();
    {
        // Reading every member takes a while in a large association.
        std::optional<WaitCursor> wacht(std::in_place);
        if (const Status s = m_kaart->openen(); !s) {
            // The wait cursor is dropped before the message box, so the error is not shown under a
            // busy cursor.
            wacht.reset();
            messages::show(s.error());
        }
    }
    // The finder is attached only after the dataset is open; closeEvent detaches it again.
    m_find->setZoekframe(&m_dm.ledenzoeker());
    // Must follow openen: a defined extra field is skipped when the opened dataset has no column
    // of that name.
    bouwExtraVelden();

    CachedDataset& d = m_kaart->leden();
    // A move to another member needs the full refresh (contribution, address, groups); a state
    // change only needs the boxes and buttons.
    connect(&d, &CachedDataset::currentChanged, this, [this] { toonLid(); });
    connect(&d, &CachedDataset::stateChanged, this, [this] { toon(); });
    // The count grows while the members are read in the background.
    const auto teller = [this] { m_recno->setText(m_kaart->recnotekst()); };
    connect(&d, &CachedDataset::loadFinished, this, teller);
    connect(&d, &QAbstractItemModel::rowsInserted, this, teller);
    // A change of sort order changes the caption, the enabled buttons and the checked order
    // actions in the main menu.
    connect(m_kaart.get(), &Ledenkaart::veranderd, this, [this] { toon(); });
    connect(&m_dm.ledenzoeker(), &Zoekframe::volgordeGewijzigd, this, [this] {
        toon();
        toonMenu();
    });

    // Scale relative to 96 dpi; at 144 dpi this is 1.5, so the minimum width becomes 1320 pixels.
    const double schaal = logicalDpiX() / 96.0;
    // As wide as the boxes need in every mode (with room for the scroll bar), at least 880.
    const int nodig =
        m_romp->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * 4 + 4;
    // m_extHoogte is the height bouwExtraVelden took away by hiding an empty extra-field panel, so
    // a card without extra fields opens that much lower.
    resize(std::max(int(880 * schaal), nodig), int(765 * schaal) - m_extHoogte);
    setProperty(TMainForm::kPlacementSwitch, QStringLiteral("Ledenscherm"));
    // First fill of every box and of the menu, which the signals only do on later changes.
    toonLid();
    toonMenu();
}

// Clears the pointer only if it still points at this window, so that a later registration is left
// alone.
TLedenScherm::~TLedenScherm()
{
    if (g_open == this)
        g_open = nullptr;
}

TLedenScherm* TLedenScherm::instance()
{
    return g_open;
}

// ---------------------------------------------------------------------------------------------
// Building the card

QWidget* TLedenScherm::bouwToolbar()
{
    // Builds the toolbar. Every button goes into m_tool under its object name, so that toon() and
    // the handlers look it up by that name.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("SpeedPanel"));
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(2, 2, 2, 2);
    // Navigation table: each entry becomes a tool button whose clicked signal calls the member
    // function in its last column.
    const struct
    {
        const char* name;
        const char* hint;
        QStyle::StandardPixmap icon;
        void (TLedenScherm::*doe)();
    } nav[] = {{"NavEerste", "Eerste", QStyle::SP_MediaSkipBackward, &TLedenScherm::eerste},
               {"NavVorige", "Vorige", QStyle::SP_MediaSeekBackward, &TLedenScherm::vorige},
               {"NavVolgende", "Volgende", QStyle::SP_MediaSeekForward, &TLedenScherm::volgende},
               {"NavLaatste", "Laatste", QStyle::SP_MediaSkipForward, &TLedenScherm::laatste}};
    for (const auto& n : nav) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setToolTip(QString::fromLatin1(n.hint));
        b->setIcon(style()->standardIcon(n.icon));
        connect(b, &QToolButton::clicked, this, n.doe);
        bar->addWidget(b);
        m_tool.insert(QString::fromLatin1(n.name), b);
    }
    // Record counter; toon() and the load signals fill it from recnotekst().
    m_recno = new QLabel(panel);
    m_recno->setObjectName(QStringLiteral("RecNoPanel"));
    // Room for "100000/100000 *" so that the counter of a large association is never cut.
    m_recno->setMinimumWidth(
        m_recno->fontMetrics().horizontalAdvance(QStringLiteral("000000/000000 *")) + 12);
    m_recno->setAlignment(Qt::AlignCenter);
    m_recno->setFrameShape(QFrame::Panel);
    m_recno->setFrameShadow(QFrame::Sunken);
    bar->addWidget(m_recno);
    // Command buttons: object name, caption, tooltip and status tip; an empty last column leaves
    // the status tip empty.
    const struct
    {
        const char* name;
        const char* text;
        const char* hint;
        const char* lang;
    } knoppen[] = {
        {"EditSpB", "Wijzigen", "Wijzigen", "Wijzigen van de gegevens op de ledenkaart"},
        {"AddSpB", "Toevoegen", "Toevoegen", ""},
        {"DelSpB", "Opzeggen", "Opzeggen", ""},
        {"MemoSpB", "Memo", "Memoscherm tonen", ""},
        {"AccentSpB", "Accent", "Diacritische tekens", "Invoegen van accentletters en symbolen"},
        {"LijstSpB", "Lijst", "Lijst", ""},
        {"NotaSpB", "Nota's", "Nota's", "Lijst met nota's"},
        {"StopSpB", "Stoppen", "Stoppen", "Scherm sluiten"},
    };
    for (const auto& k : knoppen) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(k.name));
        b->setText(QString::fromUtf8(k.text));
        b->setToolTip(QString::fromUtf8(k.hint));
        b->setStatusTip(QString::fromUtf8(k.lang));
        bar->addWidget(b);
        m_tool.insert(QString::fromLatin1(k.name), b);
    }
    bar->addStretch();
    // Buttons are wired after the loop by name; m_tool.value returns null for a name missing from
    // the table, so these names must match it.
    m_tool.value(QStringLiteral("AccentSpB"))->setCheckable(true);
    connect(m_tool.value(QStringLiteral("EditSpB")), &QToolButton::clicked, this,
            &TLedenScherm::wijzigen);
    connect(m_tool.value(QStringLiteral("AddSpB")), &QToolButton::clicked, this,
            &TLedenScherm::toevoegen);
    connect(m_tool.value(QStringLiteral("DelSpB")), &QToolButton::clicked, this,
            &TLedenScherm::opzeggen);
    connect(m_tool.value(QStringLiteral("MemoSpB")), &QToolButton::clicked, this,
            &TLedenScherm::memo);
    // Opening or closing the accent list always drops a chosen character, so a stale choice is not
    // pasted later.
    connect(m_tool.value(QStringLiteral("AccentSpB")), &QToolButton::toggled, this,
            [this](bool open) {
                m_accenten->setVisible(open);
                m_caccent.clear();
            });
    // Runs the main action by name; without a TdmToegang instance the button does nothing.
    connect(m_tool.value(QStringLiteral("LijstSpB")), &QToolButton::clicked, this, [] {
        if (TdmToegang* t = TdmToegang::instance())
            t->amMain().execute(QStringLiteral("CreateVensterLijst"));
    });
    connect(m_tool.value(QStringLiteral("NotaSpB")), &QToolButton::clicked, this, [] {
        if (TdmToegang* t = TdmToegang::instance())
            t->amMain().execute(QStringLiteral("CreateVensterNotas"));
    });
    // Inside an MDI area the card's frame is closed rather than only the inner widget; otherwise
    // the widget closes itself.
    connect(m_tool.value(QStringLiteral("StopSpB")), &QToolButton::clicked, this, [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->close();
        else
            close();
    });
    return panel;
}

// Registers a box for a dataset field and hooks the user-edit signal that matches its widget type.
// Widget types are tested in the order line edit, combo box, date edit, check box. The event
// filter is installed on every type except the check box, so only those boxes get verlaten on
// focus loss; for a date edit it goes on the inner line edit.
void TLedenScherm::bind(const QString& field, QWidget* widget, QLabel* label, bool hoofdletters,
                        bool accent)
{
    Binding b;
    b.field = field;
    b.widget = widget;
    b.label = label;
    b.hoofdletters = hoofdletters;
    b.accent = accent;
    if (auto* e = qobject_cast<QLineEdit*>(widget)) {
        b.soort = Binding::Regel;
        // textEdited fires only on typing, never on setText, so the text toon() writes does not
        // come back as input.
        connect(e, &QLineEdit::textEdited, this, [this, e, field, hoofdletters](const QString& t) {
            if (hoofdletters && t != t.toUpper()) {
                // setText puts the cursor at the end; it is restored so that typing "ab" in the
                // middle of a word shows "AB" in place.
                const int c = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(c);
            }
            // A postcode is not passed through invoer here: postcodeGetypt returns the text to
            // show, and the box is rewritten only when that text differs.
            if (field == u"POSTCODE") {
                const QString n = m_kaart->postcodeGetypt(e->text());
                if (n != e->text())
                    e->setText(n);
                return;
            }
            m_kaart->invoer(field, e->text());
        });
        e->installEventFilter(this);
    } else if (auto* c = qobject_cast<QComboBox*>(widget)) {
        b.soort = Binding::Keuze;
        // activated fires only on a user choice, not when toon() sets the current text.
        connect(c, &QComboBox::activated, this,
                [this, c, field] { m_kaart->invoer(field, c->currentText()); });
        c->installEventFilter(this);
    } else if (auto* dt = qobject_cast<TDatumEdit*>(widget)) {
        b.soort = Binding::Datum;
        connect(dt, &TDatumEdit::bewerkt, this,
                [this, dt, field] { m_kaart->invoer(field, dt->waarde()); });
        dt->lineEdit()->installEventFilter(this);
    } else if (auto* cb = qobject_cast<QCheckBox*>(widget)) {
        b.soort = Binding::Vink;
        // Ignored while toon() is setting the boxes. Outside edit mode only GEMERKT acts, toggled
        // at once through the card; other boxes are reset by toon() to the dataset value.
        connect(cb, &QCheckBox::clicked, this, [this, field](bool aan) {
            if (m_bijwerken)
                return;
            if (!m_kaart->bewerken()) {
                if (field == u"GEMERKT") {
                    if (const Status s = m_kaart->gemerktWisselen(); !s)
                        messages::show(s.error());
                }
                toon();
                return;
            }
            if (field == u"HOOFDBEW")
                m_kaart->hoofdbewonerGekozen(aan);
            else
                m_kaart->invoer(field, aan ? -1 : 0);
            toon();
        });
    }
    // veld() and bindingVan() search this list in order, and the first match wins.
    m_bindings << b;
}

// Creates a line edit bound to a field; a length of zero or less keeps the default maximum length.
QLineEdit* TLedenScherm::regel(const QString& field, const QString& naam, int lengte, QLabel* label,
                               bool hoofdletters, bool accent)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(naam);
    if (lengte > 0)
        e->setMaxLength(lengte);
    bind(field, e, label, hoofdletters, accent);
    return e;
}

// Layout: the toolbar, the finder and a scroll area stacked vertically. The scroll area holds the
// body: the member row, the middle part (person, finance, groups, accents) and the extra-field
// panel.
void TLedenScherm::bouw()
{
    auto* hoofd = new QVBoxLayout(this);
    hoofd->setContentsMargins(4, 4, 4, 4);
    hoofd->addWidget(bouwToolbar());
    m_find = new TfraFind(this);
    hoofd->addWidget(m_find);
    // The card itself scrolls when the window is lower or narrower than its boxes need, rather
    // than squeezing them until their texts are cut.
    auto* romp = new QWidget;
    m_romp = romp;
    romp->setObjectName(QStringLiteral("pnlRomp"));
    auto* inhoud = new QVBoxLayout(romp);
    inhoud->setContentsMargins(0, 0, 0, 0);
    auto* schuif = new QScrollArea(this);
    schuif->setObjectName(QStringLiteral("sbxKaart"));
    schuif->setFrameShape(QFrame::NoFrame);
    schuif->setWidgetResizable(true);
    // Tab goes from box to box; the scroll area follows the focus and is no stop of its own.
    schuif->setFocusPolicy(Qt::NoFocus);

    // Member number, period, payment method and the save buttons.
    auto* pnlLid = new QHBoxLayout;
    // Each label is made before its box, so that the binding holds the label that toon() turns
    // bold for mandatory fields.
    auto* laLidnr = label(this, QStringLiteral("LIDNR"), QStringLiteral("Lidnummer"));
    pnlLid->addWidget(laLidnr);
    QLineEdit* lidnr =
        regel(QStringLiteral("LIDNR"), QStringLiteral("EditLIDNR"), 10, laLidnr, true, false);
    // Room for the ten characters of a member number, also while the save buttons show.
    lidnr->setMinimumWidth(lidnr->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) +
                           12);
    pnlLid->addWidget(lidnr);
    m_periodeBox = new QGroupBox(QStringLiteral("Periode"), this);
    m_periodeBox->setObjectName(QStringLiteral("BetPeriodeRBG"));
    m_periode = new QButtonGroup(this);
    auto* per = new QHBoxLayout(m_periodeBox);
    // Four period buttons, with button id 1 to 4. The text and the stored "waarde" come from
    // periodegegevens; a click writes that "waarde" to BETAALPER, and toon() checks the button
    // whose "waarde" equals the dataset value.
    for (int n = 1; n <= 4; ++n) {
        auto* rb = new QRadioButton(m_dm.periodegegevens(TdmLeden::Periode::Naam, n), m_periodeBox);
        rb->setObjectName(QStringLiteral("BetPeriode%1").arg(n));
        rb->setProperty("waarde", m_dm.periodegegevens(TdmLeden::Periode::Letter, n));
        m_periode->addButton(rb, n);
        per->addWidget(rb);
    }
    connect(m_periode, &QButtonGroup::idClicked, this, [this](int id) {
        m_kaart->invoer(QStringLiteral("BETAALPER"), m_periode->button(id)->property("waarde"));
    });
    pnlLid->addWidget(m_periodeBox);
    m_betaalwijzeBox = new QGroupBox(QStringLiteral("Betaalwijze"), this);
    m_betaalwijzeBox->setObjectName(QStringLiteral("BetWijzeRBG"));
    m_betaalwijze = new QButtonGroup(this);
    auto* bw = new QHBoxLayout(m_betaalwijzeBox);
    auto* kas = new QRadioButton(QStringLiteral("Kas"), m_betaalwijzeBox);
    kas->setObjectName(QStringLiteral("BetWijzeKas"));
    auto* incasso = new QRadioButton(QStringLiteral("Incasso"), m_betaalwijzeBox);
    incasso->setObjectName(QStringLiteral("BetWijzeIncasso"));
    // Id 0 is cash and id 1 is direct debit; the click handler maps 1 to "I" and anything else to
    // "K", and toon() maps those letters back.
    m_betaalwijze->addButton(kas, 0);
    m_betaalwijze->addButton(incasso, 1);
    bw->addWidget(kas);
    bw->addWidget(incasso);
    connect(m_betaalwijze, &QButtonGroup::idClicked, this, [this](int id) {
        m_kaart->betaalwijzeGekozen(id == 1 ? QStringLiteral("I") : QStringLiteral("K"));
    });
    pnlLid->addWidget(m_betaalwijzeBox);
    m_opslaan = new QPushButton(QStringLiteral("&Opslaan"), this);
    m_opslaan->setObjectName(QStringLiteral("PBOpslaan"));
    m_herstel = new QPushButton(QStringLiteral("&Herstel"), this);
    m_herstel->setObjectName(QStringLiteral("PBHerstel"));
    m_cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    m_cancel->setObjectName(QStringLiteral("PBCancel"));
    connect(m_opslaan, &QPushButton::clicked, this, &TLedenScherm::opslaan);
    // Ctrl+S saves and Esc drops an edit, from any box of the card.
    auto* opslaanToets = new QShortcut(QKeySequence::Save, this);
    opslaanToets->setContext(Qt::WidgetWithChildrenShortcut);
    connect(opslaanToets, &QShortcut::activated, this, [this] {
        if (m_kaart->bewerken() && m_opslaan->isEnabled())
            opslaan();
    });
    auto* annuleerToets = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    annuleerToets->setContext(Qt::WidgetWithChildrenShortcut);
    connect(annuleerToets, &QShortcut::activated, this, [this] {
        if (m_kaart->bewerken())
            annuleren();
    });
    connect(m_herstel, &QPushButton::clicked, this, &TLedenScherm::herstel);
    connect(m_cancel, &QPushButton::clicked, this, &TLedenScherm::annuleren);
    // The save buttons keep their room while hidden: the row does not grow when an edit starts.
    for (QPushButton* b : {m_opslaan, m_herstel, m_cancel}) {
        QSizePolicy p = b->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        b->setSizePolicy(p);
        pnlLid->addWidget(b);
    }
    pnlLid->addStretch();
    inhoud->addLayout(pnlLid);

    auto* midden = new QHBoxLayout;
    auto* links = new QVBoxLayout;

    // Flags.
    auto* gbLidNr = new QGroupBox(this);
    gbLidNr->setObjectName(QStringLiteral("GBLidNr"));
    auto* vlaggen = new QHBoxLayout(gbLidNr);
    auto* medebew = new QCheckBox(QStringLiteral("Medebewoners"), gbLidNr);
    medebew->setObjectName(QStringLiteral("MedebewonersCB"));
    medebew->setToolTip(QStringLiteral("Dit veld wordt door Tolvane ingevuld."));
    auto* gemerkt = new QCheckBox(QStringLiteral("Gemerkt"), gbLidNr);
    gemerkt->setObjectName(QStringLiteral("GemerktCB"));
    auto* hoofdbew = new QCheckBox(QStringLiteral("Hoofdbewoner"), gbLidNr);
    hoofdbew->setObjectName(QStringLiteral("HoofdbewonerCB"));
    hoofdbew->setToolTip(
        QStringLiteral("Dit veld kan alleen gezet worden als er medebewoners zijn."));
    m_bondslid = new QCheckBox(QStringLiteral("Bondslid"), gbLidNr);
    m_bondslid->setObjectName(QStringLiteral("BondslidCB"));
    m_bondslid->setToolTip(
        QStringLiteral("Dit veld kan alleen gezet worden bij wijzigen van het de lidgegevens."));
    // Hidden unless the association setting allows it, but still bound, so toon() keeps it up to
    // date.
    m_bondslid->setVisible(m_bondslidVereniging);
    for (QCheckBox* cb : {medebew, gemerkt, hoofdbew, m_bondslid})
        vlaggen->addWidget(cb);
    vlaggen->addStretch();
    bind(QStringLiteral("MEDEBEW"), medebew);
    bind(QStringLiteral("GEMERKT"), gemerkt);
    bind(QStringLiteral("HOOFDBEW"), hoofdbew);
    bind(QStringLiteral("BONDSLID"), m_bondslid);
    links->addWidget(gbLidNr);

    // Person.
    auto* gbPersoon = new QGroupBox(this);
    gbPersoon->setObjectName(QStringLiteral("GBPersoon"));
    auto* p = new QGridLayout(gbPersoon);
    int rij = 0;
    // Captures p and rij by reference, so reassigning them for the finance box below redirects
    // every later call. A label goes in column kolom and its box in kolom+1, spanning breedte
    // columns.
    const auto plaats = [&](QLabel* l, QWidget* w, int kolom = 0, int breedte = 1) {
        p->addWidget(l, rij, kolom);
        p->addWidget(w, rij, kolom + 1, 1, breedte);
    };
    auto* laGeslacht = label(this, QStringLiteral("GESLACHT"), QStringLiteral("M/V"));
    plaats(laGeslacht, regel(QStringLiteral("GESLACHT"), QStringLiteral("EditGESLACHT"), 1,
                             laGeslacht, true, false));
    auto* laTitel = label(this, QStringLiteral("TITEL"), QStringLiteral("Titel"));
    auto* titel = new QComboBox(this);
    titel->setObjectName(QStringLiteral("ComboTitel"));
    bind(QStringLiteral("TITEL"), titel, laTitel);
    // Column 2 puts the second pair of a row in columns 2 and 3.
    plaats(laTitel, titel, 2);
    ++rij;
    auto* laVl = label(this, QStringLiteral("VOORLETTERS"), QStringLiteral("Voorletters"));
    plaats(laVl,
           regel(QStringLiteral("VOORLETTERS"), QStringLiteral("EditVLETTERS"), 15, laVl, true));
    auto* laTv = label(this, QStringLiteral("TUSSENVOEGSEL"), QStringLiteral("Tussenvoegsel"));
    plaats(laTv, regel(QStringLiteral("TUSSENVOEGSEL"), QStringLiteral("EditTUSSENVOEG"), 15, laTv),
           2);
    ++rij;
    auto* laNaam = label(this, QStringLiteral("NAAM"), QStringLiteral("Naam"));
    // A span of 3 lets the name box run across columns 1 to 3.
    plaats(laNaam, regel(QStringLiteral("NAAM"), QStringLiteral("EditNAAM"), 40, laNaam), 0, 3);
    ++rij;
    auto* laEx = label(this, QStringLiteral("EXTRANAAM"), QStringLiteral("Extra naam"));
    plaats(laEx, regel(QStringLiteral("EXTRANAAM"), QStringLiteral("EditEXTRANAAM"), 28, laEx));
    auto* laGeb = label(this, QStringLiteral("GEBOREN"), QStringLiteral("Geb.datum"));
    auto* geboren = new TDatumEdit(this);
    geboren->setObjectName(QStringLiteral("cxDBDateEdit1"));
    bind(QStringLiteral("GEBOREN"), geboren, laGeb);
    plaats(laGeb, geboren, 2);
    ++rij;
    auto* laStraat = label(this, QStringLiteral("STRAAT"), QStringLiteral("Straat"));
    plaats(laStraat, regel(QStringLiteral("STRAAT"), QStringLiteral("EditSTRAAT"), 40, laStraat), 0,
           3);
    ++rij;
    auto* laNr = label(this, QStringLiteral("HUISNUMMER"), QStringLiteral("Nummer"));
    plaats(laNr,
           regel(QStringLiteral("HUISNUMMER"), QStringLiteral("EditNUMMER"), 5, laNr, false, true));
    auto* laToev = label(this, QStringLiteral("TOEVOEGING"), QStringLiteral("Toevoeging"));
    plaats(laToev, regel(QStringLiteral("TOEVOEGING"), QStringLiteral("EDITToevoeging"), 6, laToev),
           2);
    ++rij;
    auto* laPc = label(this, QStringLiteral("POSTCODE"), QStringLiteral("Postcode"));
    plaats(laPc, regel(QStringLiteral("POSTCODE"), QStringLiteral("EditPOSTCODE"), 10, laPc, true));
    m_zoekMedebew = new QPushButton(QStringLiteral("..."), this);
    m_zoekMedebew->setObjectName(QStringLiteral("ZoekMedebewPB"));
    m_zoekMedebew->setToolTip(QStringLiteral("Zoek medebewoners"));
    m_zoekMedebew->setStatusTip(
        QStringLiteral("Haalt straat en telefoon op (als die niet zijn ingevuld)"));
    // NoFocus keeps the button out of the Tab order, and a click leaves focus in the box being
    // edited, so no focus-loss check runs before the lookup.
    m_zoekMedebew->setFocusPolicy(Qt::NoFocus);
    connect(m_zoekMedebew, &QPushButton::clicked, this, &TLedenScherm::zoekMedebewoners);
    p->addWidget(m_zoekMedebew, rij, 2);
    ++rij;
    auto* laPlaats = label(this, QStringLiteral("PLAATS"), QStringLiteral("Plaats"));
    plaats(laPlaats,
           regel(QStringLiteral("PLAATS"), QStringLiteral("EditPLAATS"), 40, laPlaats, true));
    auto* laLand = label(this, QStringLiteral("LAND"), QStringLiteral("Landnaam"));
    plaats(laLand, regel(QStringLiteral("LAND"), QStringLiteral("EditLand"), 30, laLand, true), 2);
    ++rij;
    auto* laTel = label(this, QStringLiteral("TELEFOON"), QStringLiteral("Telefoon"));
    plaats(laTel, regel(QStringLiteral("TELEFOON"), QStringLiteral("EditTELEFOON"), 20, laTel,
                        false, false));
    auto* laMob = label(this, QStringLiteral("TELMOBIEL"), QStringLiteral("Telefoon mobiel"));
    plaats(laMob,
           regel(QStringLiteral("TELMOBIEL"), QStringLiteral("EditTELEFOONMOBIEL"), 20, laMob,
                 false, false),
           2);
    ++rij;
    auto* laMail = label(this, QStringLiteral("EMAIL"), QStringLiteral("E-mail adres"));
    // The address spans columns 1 and 2, leaving column 3 for the mail button.
    plaats(laMail, regel(QStringLiteral("EMAIL"), QStringLiteral("EditEMAIL"), 120, laMail), 0, 2);
    auto* mail = new QPushButton(QStringLiteral("@"), this);
    mail->setObjectName(QStringLiteral("btnEmail"));
    mail->setFocusPolicy(Qt::NoFocus);
    connect(mail, &QPushButton::clicked, this, &TLedenScherm::email);
    p->addWidget(mail, rij, 3);
    ++rij;
    auto* laCat = label(this, QStringLiteral("CATEGORIE"), QStringLiteral("Categorie"));
    auto* cat = new QComboBox(this);
    cat->setObjectName(QStringLiteral("ComboCat"));
    bind(QStringLiteral("CATEGORIE"), cat, laCat);
    plaats(laCat, cat);
    links->addWidget(gbPersoon);

    // Finance.
    auto* gbFin = new QGroupBox(this);
    gbFin->setObjectName(QStringLiteral("GBFinance"));
    auto* fin = new QGridLayout(gbFin);
    // Reuses the plaats helper for the finance grid, starting again at row 0.
    p = fin;
    rij = 0;
    auto* laSinds = label(this, QStringLiteral("LID_SINDS"), QStringLiteral("Inschr.datum"));
    auto* sinds = new TDatumEdit(this);
    sinds->setObjectName(QStringLiteral("EditLID_SINDS"));
    bind(QStringLiteral("LID_SINDS"), sinds, laSinds);
    plaats(laSinds, sinds);
    auto* laOpzeg = label(this, QStringLiteral("OPZEGDATUM"), QStringLiteral("Opzegdatum"));
    auto* opzeg = new TDatumEdit(this);
    opzeg->setObjectName(QStringLiteral("EditOPZEG_DAT"));
    bind(QStringLiteral("OPZEGDATUM"), opzeg, laOpzeg);
    plaats(laOpzeg, opzeg, 2);
    ++rij;
    auto* laContr = label(this, QStringLiteral("CONTRIBUTIE"), QStringLiteral("Contributie"));
    QLineEdit* contr = regel(QStringLiteral("CONTRIBUTIE"), QStringLiteral("EditCONTRIB"), 10,
                             laContr, false, false);
    contr->setToolTip(QStringLiteral("Let op: Jaarbedrag"));
    contr->setStatusTip(QStringLiteral("De contributieberekening gaat uit van jaarbedragen"));
    plaats(laContr, contr);
    m_toonbc = new QLabel(this);
    m_toonbc->setObjectName(QStringLiteral("toonbc"));
    m_toonbedrag = new QLabel(this);
    m_toonbedrag->setObjectName(QStringLiteral("toonbedrag"));
    m_toonbp = new QLabel(this);
    m_toonbp->setObjectName(QStringLiteral("toonbp"));
    auto* toon = new QHBoxLayout;
    toon->addWidget(m_toonbc);
    toon->addWidget(m_toonbedrag);
    toon->addWidget(m_toonbp);
    toon->addStretch();
    // The contribution labels take columns 2 and 3 beside the amount box.
    fin->addLayout(toon, rij, 2, 1, 2);
    ++rij;
    auto* laIban = label(this, QStringLiteral("BGNUMMER"), QStringLiteral("IBAN"));
    plaats(laIban, regel(QStringLiteral("BGNUMMER"), QStringLiteral("EditBGNUMMER"), 34, laIban,
                         true, false));
    m_afwAdres = new QPushButton(QStringLiteral("---"), this);
    m_afwAdres->setObjectName(QStringLiteral("AfwAdresPB"));
    m_afwAdres->setToolTip(QStringLiteral("Afwijkende NAW"));
    m_afwAdres->setStatusTip(QStringLiteral(
        "Wijzigen of invoeren van een afwijkende naam/adres ten behoeve van kwitanties"));
    m_afwAdres->setFocusPolicy(Qt::NoFocus);
    connect(m_afwAdres, &QPushButton::clicked, this, &TLedenScherm::afwijkendAdres);
    fin->addWidget(m_afwAdres, rij, 2);
    m_afwAdresFT = new QLabel(this);
    m_afwAdresFT->setObjectName(QStringLiteral("laAfwAdres"));
    fin->addWidget(m_afwAdresFT, rij, 3);
    ++rij;
    auto* laBedr = label(this, QStringLiteral("BEDRAGCODE"), QStringLiteral("Bedragcode"));
    auto* bedr = new QComboBox(this);
    bedr->setObjectName(QStringLiteral("combobedr"));
    bind(QStringLiteral("BEDRAGCODE"), bedr, laBedr);
    plaats(laBedr, bedr);
    // The BIC label and box, and the mandate button, are shown by toon() only when the payment
    // method is "I".
    m_bicLabel = label(this, QStringLiteral("BICCODES_CODE"), QStringLiteral("BIC"));
    m_bic = new QComboBox(this);
    m_bic->setObjectName(QStringLiteral("comboBIC"));
    bind(QStringLiteral("BICCODES_CODE"), m_bic, m_bicLabel);
    plaats(m_bicLabel, m_bic, 2);
    ++rij;
    m_mandaat = new QPushButton(QStringLiteral("&Machtiging"), this);
    m_mandaat->setObjectName(QStringLiteral("btnMandaat"));
    connect(m_mandaat, &QPushButton::clicked, this, &TLedenScherm::mandaat);
    fin->addWidget(m_mandaat, rij, 3);
    links->addWidget(gbFin);
    midden->addLayout(links, 1);

    // Groups.
    auto* rechts = new QVBoxLayout;
    m_groepenBox = new QGroupBox(QStringLiteral("Groepen"), this);
    m_groepenBox->setObjectName(QStringLiteral("GroepenGB"));
    auto* gl = new QVBoxLayout(m_groepenBox);
    m_groepen = new QTableWidget(m_groepenBox);
    m_groepen->setObjectName(QStringLiteral("GroepRelGrid"));
    m_groepen->setColumnCount(1);
    m_groepen->setHorizontalHeaderLabels({QStringLiteral("Groepscode")});
    m_groepen->setColumnWidth(0, int(80 * logicalDpiX() / 96.0));
    m_groepen->verticalHeader()->hide();
    m_groepen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_groepen->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The arrow keys go from group to group; Tab goes on to the next box.
    m_groepen->setTabKeyNavigation(false);
    // The width cap is in plain pixels, while the column width above is scaled by dpi.
    m_groepen->setMaximumWidth(140);
    gl->addWidget(m_groepen, 1);
    m_grpDetails = new QPushButton(QStringLiteral("&Details"), m_groepenBox);
    m_grpDetails->setObjectName(QStringLiteral("GrpDetailsPB"));
    m_grpWyzig = new QPushButton(QStringLiteral("&Wijzig"), m_groepenBox);
    m_grpWyzig->setObjectName(QStringLiteral("GrpWyzigPB"));
    connect(m_grpDetails, &QPushButton::clicked, this, &TLedenScherm::groepDetails);
    connect(m_grpWyzig, &QPushButton::clicked, this, &TLedenScherm::groepenWijzigen);
    gl->addWidget(m_grpDetails);
    gl->addWidget(m_grpWyzig);
    rechts->addWidget(m_groepenBox, 1);
    midden->addLayout(rechts);

    // Accents.
    m_accenten = new QListWidget(this);
    m_accenten->setObjectName(QStringLiteral("AccentenLB"));
    m_accenten->setToolTip(
        QStringLiteral("Kies het teken en klik op de plek waar het teken moet worden ingevoegd"));
    m_accenten->setFixedWidth(35);
    m_accenten->setFocusPolicy(Qt::NoFocus);
    // One item per accent character. A click only remembers it; it is pasted when the mouse is
    // released over a line edit (see eventFilter).
    for (const QChar c : Ledenkaart::accenttekens())
        m_accenten->addItem(QString(c));
    m_accenten->hide();
    connect(m_accenten, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { m_caccent = item->text(); });
    midden->addWidget(m_accenten);
    inhoud->addLayout(midden, 1);

    // Extra fields.
    m_sbxExt = new QScrollArea(this);
    m_sbxExt->setObjectName(QStringLiteral("sbxEXT"));
    // Not resizable because bouwExtraVelden places its children at fixed positions and sizes the
    // panel itself.
    m_sbxExt->setWidgetResizable(false);
    m_sbxExt->setFixedHeight(110);
    m_pnlExt = new QWidget;
    m_pnlExt->setObjectName(QStringLiteral("pnlEXT"));
    m_sbxExt->setWidget(m_pnlExt);
    inhoud->addWidget(m_sbxExt);
    schuif->setWidget(romp);
    hoofd->addWidget(schuif, 1);

    // Lists of the combo boxes.
    const auto vul = [](QComboBox* c, CachedDataset& d, const char* veld) {
        QStringList waarden{QString()};
        for (int i = 0; i < d.recordCount(); ++i)
            waarden << d.valueAt(i, QString::fromLatin1(veld)).toString().trimmed();
        std::sort(waarden.begin() + 1, waarden.end());
        c->addItems(waarden);
    };
    // A code table that cannot be read leaves its list empty; the value typed is still kept.
    if (!m_dm.Titels().isOpen())
        (void)m_dm.openCodetabellen();
    vul(titel, m_dm.Titels(), "TITEL");
    vul(cat, m_dm.Cats(), "CAT");
    vul(bedr, m_dm.BedragCode(), "BEDRAGCODE");
    vul(m_bic, m_dm.BICcode(), "CODE");
}

// Builds the extra-field panel from the definition records and can run again to rebuild it. The
// fields are laid out left to right and wrap to a new row when the panel's width runs out.
void TLedenScherm::bouwExtraVelden()
{
    // Every control of the panel goes, the bindings with it.
    for (qsizetype i = m_bindings.size() - 1; i >= 0; --i)
        if (m_bindings[i].widget && m_bindings[i].widget->parentWidget() == m_pnlExt)
            m_bindings.removeAt(i);
    for (QWidget* w : m_pnlExt->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        delete w;

    CachedDataset& ext = m_dm.ExtInst();
    // Unreadable definitions leave the ones read before (or none): the card still opens.
    if (!ext.isEditing())
        (void)(ext.isOpen() ? ext.refresh() : ext.open());
    // Panel width: window width minus 40, or 840 before the window has a width, and never less
    // than 200.
    const int breedte = std::max(200, width() > 0 ? width() - 40 : 840);
    const int rijHoogte = 44;
    const int onderLabel = 17;
    int x = 8;
    int y = 4;
    int aantal = 0;
    for (int i = 0; i < ext.recordCount(); ++i) {
        // Only definitions with VELDVISIBLE 1 whose upper-cased VELDNAAM is a column of the member
        // dataset get a box.
        if (ext.valueAt(i, QStringLiteral("VELDVISIBLE")).toInt() != 1)
            continue;
        const QString naam = ext.valueAt(i, QStringLiteral("VELDNAAM")).toString().toUpper();
        if (m_kaart->leden().fieldIndex(naam) < 0)
            continue;
        const QString type = ext.valueAt(i, QStringLiteral("VELDTYPE")).toString();
        int lengte = ext.valueAt(i, QStringLiteral("VELDLENGTE")).toInt();
        if (lengte <= 0)
            lengte = 10;
        const int decimalen = ext.valueAt(i, QStringLiteral("VELDDECIMALEN")).toInt();
        auto* l = new QLabel(ext.valueAt(i, QStringLiteral("VELDOMSCHR")).toString(), m_pnlExt);
        l->setObjectName(QStringLiteral("lbl") + naam);
        l->adjustSize();
        QWidget* w = nullptr;
        int wBreed = 0;
        if (type.compare(QStringLiteral("Datum"), Qt::CaseInsensitive) == 0) {
            auto* d = new TDatumEdit(m_pnlExt);
            w = d;
            // Date boxes have a fixed width: 10 * 6.8 + 21 = 89 pixels.
            wBreed = int(10 * 6.8 + 21);
        } else if (type.compare(QStringLiteral("Numeriek"), Qt::CaseInsensitive) == 0) {
            auto* e = new QLineEdit(m_pnlExt);
            // One extra character for the decimal separator: length 8 with 2 decimals gives a
            // limit of 9 and a width of 61.
            const int max = decimalen > 0 ? lengte + 1 : lengte;
            e->setMaxLength(max);
            // Digits only, with a sign and the field's decimals.
            const QString patroon =
                decimalen > 0
                    ? QStringLiteral("-?\\d{0,%1}([.,]\\d{0,%2})?").arg(lengte).arg(decimalen)
                    : QStringLiteral("-?\\d{0,%1}").arg(lengte);
            // With length 5 and 2 decimals the pattern takes an optional minus sign, up to 5
            // digits, then optionally "." or "," and up to 2 digits, such as "123,45".
            e->setValidator(new QRegularExpressionValidator(QRegularExpression(patroon), e));
            e->setAlignment(Qt::AlignRight);
            w = e;
            wBreed = int(max * 6.8);
        } else {
            auto* e = new QLineEdit(m_pnlExt);
            e->setMaxLength(lengte);
            w = e;
            // Text boxes are 5.8 pixels per character, so a 30-character field is 174 pixels wide.
            wBreed = int(lengte * 5.8);
        }
        w->setObjectName(QStringLiteral("edt") + naam);
        // A box is at least as wide as its label and never narrower than 24 pixels.
        wBreed = std::max(std::max(wBreed, l->width()), 24);
        // Wraps unless the box is already first in its row: with a panel width of 800, x at 700
        // and a width of 174, the box ends at 874, past 792, so it starts a new row 44 pixels
        // lower.
        if (x + wBreed > breedte - 8 && x > 8) {
            x = 8;
            y += rijHoogte;
        }
        l->move(x, y);
        // The box sits 17 pixels below its label and is 22 pixels high.
        w->setGeometry(x, y + onderLabel, wBreed, 22);
        x += wBreed + 8;
        // Accent pasting is allowed only in text line edits, not in numeric or date boxes.
        bind(naam, w, l, false,
             qobject_cast<QLineEdit*>(w) &&
                 type.compare(QStringLiteral("Numeriek"), Qt::CaseInsensitive) != 0);
        l->show();
        w->show();
        ++aantal;
    }
    const double schaal = logicalDpiX() / 96.0;
    if (aantal > 0) {
        // Panel height covers every row; one row gives 4 + 44 + 8 = 56. The visible height stops
        // at three rows (140) plus the frame.
        m_pnlExt->resize(breedte, y + rijHoogte + 8);
        // As high as its rows, up to three; more scroll.
        m_sbxExt->setFixedHeight(std::min(y + rijHoogte + 8, 3 * rijHoogte + 8) +
                                 2 * m_sbxExt->frameWidth());
        m_sbxExt->show();
        // Gives the window back the height it lost while the panel was hidden.
        if (m_extHoogte > 0) {
            resize(width(), height() + m_extHoogte);
            m_extHoogte = 0;
        }
    } else {
        m_pnlExt->resize(breedte, 0);
        // Hides the panel and records its height the first time (m_extHoogte 0) or when it is
        // showing. The window shrinks now only if it is visible; before that, the constructor
        // subtracts the height.
        if (!m_sbxExt->isHidden() || m_extHoogte == 0) {
            m_extHoogte = int(m_sbxExt->height() * schaal);
            m_sbxExt->hide();
            if (isVisible())
                resize(width(), height() - m_extHoogte);
        }
    }
    // Fills the new boxes from the current member.
    toon();
}

// ---------------------------------------------------------------------------------------------
// Showing

QWidget* TLedenScherm::veld(const QString& field) const
{
    // Returns null when no box is bound to the field; focusVeld then does nothing.
    for (const Binding& b : m_bindings)
        if (b.field == field)
            return b.widget;
    return nullptr;
}

// Also matches the inner line edit of a date edit, because that is the object the event filter
// watches.
const TLedenScherm::Binding* TLedenScherm::bindingVan(QObject* widget) const
{
    for (const Binding& b : m_bindings) {
        if (b.widget == widget)
            return &b;
        if (auto* d = qobject_cast<TDatumEdit*>(b.widget); d && d->lineEdit() == widget)
            return &b;
    }
    return nullptr;
}

QVariant TLedenScherm::waardeVan(const Binding& b) const
{
    switch (b.soort) {
    case Binding::Regel:
        return static_cast<QLineEdit*>(b.widget)->text();
    case Binding::Keuze:
        return static_cast<QComboBox*>(b.widget)->currentText();
    case Binding::Datum:
        return static_cast<TDatumEdit*>(b.widget)->waarde();
    case Binding::Vink:
        // Same -1/0 convention the check-box handler stores.
        return static_cast<QCheckBox*>(b.widget)->isChecked() ? -1 : 0;
    }
    return {};
}

// toon() plus the parts that change only with the member: contribution labels, alternative address
// text and the group table.
void TLedenScherm::toonLid()
{
    toon();
    const Ledenkaart::Contributie c = m_kaart->contributie();
    m_toonbc->setText(c.toonbc);
    m_toonbedrag->setText(c.toonbedrag);
    m_toonbp->setText(c.toonbp);
    m_afwAdresFT->setText(m_kaart->afwijkendAdresTekst());
    const QStringList groepen = m_kaart->groepscodes();
    // The table takes ownership of the new items; setRowCount drops the rows of the member shown
    // before.
    m_groepen->setRowCount(int(groepen.size()));
    for (int i = 0; i < groepen.size(); ++i)
        m_groepen->setItem(i, 0, new QTableWidgetItem(groepen[i]));
    // The groups of this member, not those of the member shown before.
    m_grpDetails->setEnabled(!groepen.isEmpty());
    // A current row is set so that groepDetails opens the first group by default.
    if (!groepen.isEmpty())
        m_groepen->setCurrentCell(0, 0);
}

void TLedenScherm::toon()
{
    // Re-entry guard: setting texts, states and checks below can emit signals that lead back here
    // or into the check-box handler.
    if (m_bijwerken)
        return;
    m_bijwerken = true;
    const CachedDataset& d = m_kaart->leden();
    const Ledenkaart::Knoppen k = m_kaart->knoppen();
    const bool bewerken = m_kaart->bewerken();
    QWidget* focus = QApplication::focusWidget();

    for (const Binding& b : m_bindings) {
        const QVariant v = d.value(b.field);
        // A box whose value was refused keeps what the user typed.
        const bool heeftFocus =
            b.widget == focus || b.widget->isAncestorOf(focus) || b.field == m_geweigerd;
        // Read-only by default unless the card allows data editing. MEDEBEW is never editable, and
        // the bondslid box only while editing. LAND is enabled or disabled as a whole but stays
        // read-only by the general rule.
        bool bewerkbaar = k.gegevens;
        if (b.field == u"MEDEBEW")
            bewerkbaar = false;
        else if (b.field == u"HOOFDBEW")
            bewerkbaar = k.hoofdbewoner;
        else if (b.field == u"OPZEGDATUM")
            bewerkbaar = k.opzegdatum;
        else if (b.field == u"BONDSLID")
            bewerkbaar = bewerken && k.bondslid;
        else if (b.field == u"LAND")
            b.widget->setEnabled(k.land);
        switch (b.soort) {
        case Binding::Regel: {
            auto* e = static_cast<QLineEdit*>(b.widget);
            QString t =
                CachedDataset::displayText(d.field(b.field) ? *d.field(b.field) : FieldDef{}, v);
            const FieldDef* f = d.field(b.field);
            // Money is shown in its entry form, so editing it does not start from display
            // formatting.
            if (f && f->type == FieldType::Money && v.typeId() == qMetaTypeId<Money>())
                t = v.value<Money>().toEntryString();
            if (b.field == u"LIDNR")
                t = t.trimmed();
            // Written only when it differs, so the cursor of a box is not moved needlessly.
            if (!(bewerken && heeftFocus) && e->text() != t)
                e->setText(t);
            e->setReadOnly(!bewerkbaar);
            break;
        }
        case Binding::Keuze: {
            auto* c = static_cast<QComboBox*>(b.widget);
            const QString t = v.toString().trimmed();
            // A value that is not in the code table is added to the list, so the stored value
            // still shows.
            if (c->findText(t) < 0)
                c->addItem(t);
            if (c->currentText() != t)
                c->setCurrentText(t);
            c->setEnabled(bewerkbaar);
            break;
        }
        case Binding::Datum: {
            auto* dt = static_cast<TDatumEdit*>(b.widget);
            if (!(bewerken && heeftFocus))
                dt->setWaarde(v);
            dt->setReadOnly(!bewerkbaar);
            break;
        }
        case Binding::Vink: {
            auto* cb = static_cast<QCheckBox*>(b.widget);
            const int n = v.toInt();
            // HOOFDBEW counts as checked for -1, -2 and -3; the other flags for any non-zero
            // value.
            cb->setChecked(b.field == u"HOOFDBEW" ? (n == -1 || n == -2 || n == -3) : n != 0);
            // Marking works while browsing too; the other flags only while editing.
            cb->setEnabled(b.field == u"GEMERKT" ? (bewerken || !d.isEmpty()) : bewerkbaar);
            break;
        }
        }
        // The label is bold when the card says the field is mandatory.
        if (b.label) {
            QFont f = b.label->font();
            f.setBold(m_kaart->verplicht(b.field));
            b.label->setFont(f);
        }
    }

    const QString betaalwijze = d.value(QStringLiteral("BETAALWIJZE")).toString();
    // Checks the matching button only for "I" or "K". Any other value clears both, which needs
    // exclusivity off, because an exclusive group cannot uncheck its checked button.
    if (auto* kn = m_betaalwijze->button(betaalwijze == u"I" ? 1 : 0);
        betaalwijze == u"I" || betaalwijze == u"K")
        kn->setChecked(true);
    else {
        m_betaalwijze->setExclusive(false);
        for (QAbstractButton* b : m_betaalwijze->buttons())
            b->setChecked(false);
        m_betaalwijze->setExclusive(true);
    }
    const QString periode = d.value(QStringLiteral("BETAALPER")).toString();
    // Same trick for the period: an empty or unknown BETAALPER leaves no button checked.
    m_periode->setExclusive(false);
    for (QAbstractButton* b : m_periode->buttons())
        b->setChecked(b->property("waarde").toString() == periode && !periode.isEmpty());
    m_periode->setExclusive(true);
    m_periodeBox->setEnabled(k.gegevens && k.betaalkeuze);
    m_betaalwijzeBox->setEnabled(k.gegevens && k.betaalkeuze);
    const bool incasso = betaalwijze == u"I";
    // The BIC and the mandate apply only to direct debit ("I").
    m_bicLabel->setVisible(incasso);
    m_bic->setVisible(incasso);
    m_mandaat->setVisible(incasso);

    // While editing, the navigation and command buttons are off; memo follows k.memo either way,
    // and accent is enabled only in edit mode.
    m_tool.value(QStringLiteral("EditSpB"))->setEnabled(!bewerken && k.wijzigen);
    m_tool.value(QStringLiteral("AddSpB"))->setEnabled(!bewerken && k.toevoegen);
    QToolButton* del = m_tool.value(QStringLiteral("DelSpB"));
    del->setEnabled(!bewerken && k.opzeggen);
    // In history mode the same button deletes the member for good; it says so.
    del->setText(m_kaart->historie() ? QStringLiteral("Verwijderen") : QStringLiteral("Opzeggen"));
    del->setToolTip(del->text());
    for (const char* n : {"NavEerste", "NavVorige", "NavVolgende", "NavLaatste"})
        m_tool.value(QString::fromLatin1(n))->setEnabled(!bewerken && k.navigator);
    m_tool.value(QStringLiteral("LijstSpB"))->setEnabled(!bewerken && k.lijst);
    m_tool.value(QStringLiteral("NotaSpB"))->setEnabled(!bewerken && k.notas);
    m_tool.value(QStringLiteral("StopSpB"))->setEnabled(!bewerken);
    QToolButton* memo = m_tool.value(QStringLiteral("MemoSpB"));
    memo->setEnabled(k.memo);
    // A member with a memo shows a red "!" instead of the caption.
    if (m_kaart->heeftMemo()) {
        memo->setText(QStringLiteral("!"));
        memo->setStyleSheet(QStringLiteral("color: red; font: 14pt \"Arial\";"));
    } else {
        memo->setText(QStringLiteral("Memo"));
        memo->setStyleSheet(QString());
    }
    QToolButton* accent = m_tool.value(QStringLiteral("AccentSpB"));
    accent->setEnabled(bewerken);
    // Unchecking also hides the accent list through the toggled handler.
    if (!bewerken && accent->isChecked())
        accent->setChecked(false);

    for (QPushButton* b : {m_opslaan, m_herstel, m_cancel, m_zoekMedebew, m_afwAdres})
        b->setVisible(bewerken);
    // A mandate error reported by the mandate dialog blocks saving until it is cleared.
    m_opslaan->setEnabled(bewerken && !m_mandaatFout);
    m_herstel->setEnabled(k.herstel);
    m_find->setEnabled(!bewerken);
    // The open member list is disabled during an edit, so it cannot move the record.
    if (TLedenBrowse* lijst = TLedenBrowse::instance())
        lijst->setEnabled(!bewerken);

    // The setting is read on every refresh, so a change shows without reopening the card.
    const bool useGroepen =
        m_settings.readsysbool(QStringLiteral("Diversen"), QStringLiteral("UseGroepen"));
    m_groepenBox->setVisible(useGroepen);
    m_groepenBox->setEnabled(!bewerken || k.groepen);
    m_grpDetails->setEnabled(m_groepen->rowCount() > 0);
    m_grpWyzig->setEnabled(!d.isEmpty() || bewerken);

    m_recno->setText(m_kaart->recnotekst());
    // The caption includes the name of the current sort order.
    m_xCaption = m_kaart->caption(m_dm.ledenzoeker().getsortordercaption());
    setWindowTitle(m_xCaption);
    m_bijwerken = false;
}

// Menu tree 2 is used in history mode and 1 otherwise; it is rebuilt only when another tree is
// active. Then the sort-order actions are checked by index 0 to 3 against the finder's current
// item.
void TLedenScherm::toonMenu()
{
    TMainForm* main = TMainForm::instance();
    if (!main)
        return;
    if (main->actions().currentTree() != (m_kaart->historie() ? 2 : 1))
        main->buildMenu(m_kaart->historie() ? 2 : 1);
    if (TdmToegang* t = TdmToegang::instance()) {
        const char* orders[] = {"actOptieVolgordeNaam", "actOptieVolgordeLidnr",
                                "actOptieVolgordePostcode", "actOptieVolgordeEigen"};
        for (int i = 0; i < 4; ++i)
            t->amMain().setChecked(QString::fromLatin1(orders[i]), m_dm.ledenzoeker().item() == i);
    }
}

// ---------------------------------------------------------------------------------------------
// Commands

void TLedenScherm::eerste()
{
    // Navigation is ignored while editing; a move emits currentChanged, which calls toonLid.
    if (!m_kaart->bewerken())
        m_kaart->leden().first();
}

void TLedenScherm::vorige()
{
    if (!m_kaart->bewerken())
        m_kaart->leden().prior();
}

void TLedenScherm::volgende()
{
    if (!m_kaart->bewerken())
        m_kaart->leden().next();
}

void TLedenScherm::laatste()
{
    if (!m_kaart->bewerken())
        m_kaart->leden().last();
}

// On failure the message is shown and nothing changes. On success, a refused field and a mandate
// error from before are cleared, and the focus goes to the first person box.
void TLedenScherm::wijzigen()
{
    if (const Status s = m_kaart->wijzigen(); !s) {
        messages::show(s.error());
        return;
    }
    m_geweigerd.clear();
    m_mandaatFout = false;
    toon();
    focusVeld(QStringLiteral("GESLACHT"));
}

void TLedenScherm::toevoegen()
{
    if (const Status s = m_kaart->toevoegen(); !s) {
        messages::show(s.error());
        return;
    }
    m_geweigerd.clear();
    m_mandaatFout = false;
    // toonLid rather than toon, because the new record has its own contribution and groups.
    toonLid();
    focusVeld(QStringLiteral("GESLACHT"));
}

void TLedenScherm::opzeggen()
{
    // Read before opzeggen, which may change the record. In history mode the member is deleted, so
    // there is no cancellation date box to focus.
    const bool historie = m_kaart->historie();
    if (const Status s = m_kaart->opzeggen(); !s) {
        messages::show(s.error());
        return;
    }
    toonLid();
    if (!historie)
        focusVeld(QStringLiteral("OPZEGDATUM"));
}

void TLedenScherm::memo()
{
    TMemoDlg dlg(*m_kaart, this);
    dlg.exec();
    // Refreshes the memo button, which shows whether a memo exists.
    toon();
}

void TLedenScherm::wisselHistorie()
{
    // The active subwindow is remembered before the switch and made active again afterwards, as
    // rebuilding the menu can activate another one.
    QWidget* actief = nullptr;
    if (TMainForm* main = TMainForm::instance())
        if (QMdiSubWindow* sub = main->mdiArea()->activeSubWindow())
            actief = sub;
    if (!m_kaart->wisselHistorie())
        return;
    // The finder is set again, so it uses what ledenzoeker() returns after the switch.
    m_find->setZoekframe(&m_dm.ledenzoeker());
    toonLid();
    toonMenu();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(actief))
        if (TMainForm* main = TMainForm::instance())
            main->mdiArea()->setActiveSubWindow(sub);
}

void TLedenScherm::kiesVolgorde(int item)
{
    const WaitCursor wacht;
    // The refresh follows from the volgordeGewijzigd signal; the wait cursor covers the re-sort.
    m_dm.ledenzoeker().kies(item);
}

void TLedenScherm::focusVeld(const QString& field)
{
    QWidget* w = veld(field);
    if (!w)
        return;
    // Set now and once more after pending events, so the focus sticks even when the event being
    // handled, such as a button click, moves it afterwards.
    w->setFocus(Qt::OtherFocusReason);
    QTimer::singleShot(0, w, [w] { w->setFocus(Qt::OtherFocusReason); });
}

// Save order: first recheck a value refused earlier, then check the box that has the focus, then
// save the record. Any failed step puts the focus on the field concerned.
void TLedenScherm::opslaan()
{
    // A value that was refused on leaving its box is checked once more first.
    if (!m_geweigerd.isEmpty()) {
        for (const Binding& b : m_bindings)
            if (b.field == m_geweigerd && !m_kaart->verlaat(b.field, waardeVan(b))) {
                focusVeld(b.field);
                return;
            }
        m_geweigerd.clear();
    }
    // The box with the focus is left by saving.
    if (const Binding* b = bindingVan(QApplication::focusWidget()))
        if (!m_kaart->verlaat(b->field, waardeVan(*b))) {
            focusVeld(b->field);
            return;
        }
    const Ledenkaart::Opslagresultaat r = m_kaart->opslaan();
    if (!r.opgeslagen) {
        if (!r.focus.isEmpty())
            focusVeld(r.focus);
        return;
    }
    toonLid();
    // Moving focus to a toolbar button triggers a focus loss on the box, but verlaten returns at
    // once since editing has ended.
    m_tool.value(QStringLiteral("EditSpB"))->setFocus();
}

// The card reverts the entry, and focus goes back to the first person box.
void TLedenScherm::herstel()
{
    m_kaart->herstel();
    m_geweigerd.clear();
    toonLid();
    focusVeld(QStringLiteral("GESLACHT"));
}

// Also clears the mandate error, so the next edit starts with an enabled save button.
void TLedenScherm::annuleren()
{
    m_kaart->annuleren();
    m_geweigerd.clear();
    m_mandaatFout = false;
    toonLid();
    m_tool.value(QStringLiteral("EditSpB"))->setFocus();
}

void TLedenScherm::zoekMedebewoners()
{
    if (const Status s = m_kaart->haalmedebewonergegevens(); !s)
        messages::show(s.error());
    // Shows the data fetched from the co-residents even when the fetch reported an error.
    toon();
}

void TLedenScherm::afwijkendAdres()
{
    TAfwAdresPage::bewerk(*m_kaart, this);
    // Only the address label changes, so a full refresh is not needed.
    m_afwAdresFT->setText(m_kaart->afwijkendAdresTekst());
}

void TLedenScherm::mandaat()
{
    TdlgMandaat dlg(*m_kaart, this);
    dlg.exec();
    // The dialog's flag decides whether saving stays blocked.
    m_mandaatFout = dlg.kenmerkFout();
    toon();
}

void TLedenScherm::email()
{
    const QString adres = m_kaart->leden().value(QStringLiteral("EMAIL")).toString().trimmed();
    // Opens the default mail program; an empty address does nothing.
    if (!adres.isEmpty())
        QDesktopServices::openUrl(QUrl(QStringLiteral("mailto:") + adres));
}

void TLedenScherm::groepenWijzigen()
{
    // A member without a RECORD_ID, such as an empty dataset, cannot have groups, so nothing
    // opens.
    const QVariant id = m_kaart->leden().value(QStringLiteral("RECORD_ID"));
    if (id.isNull())
        return;
    TGroepenDlg dlg(m_dm, m_settings, this);
    // The wait cursor is restored before any message, so it never shows over the dialog.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Status s = dlg.toewijzing(id.toInt(), m_kaart->naam(2));
    QApplication::restoreOverrideCursor();
    if (!s) {
        messages::show(s.error());
        return;
    }
    // The assignments are saved only when the dialog is accepted with changes; the card is told
    // only after a successful save.
    if (dlg.exec() == QDialog::Accepted && dlg.gewijzigd()) {
        if (auto n = dlg.toewijzingen().opslaan(m_dm.database()); !n)
            messages::show(n.error());
        else
            m_kaart->groepenGewijzigd();
    }
    toonLid();
}

void TLedenScherm::groepDetails()
{
    // Without a current row the first row is used; an empty table gives row 0, which is not below
    // rowCount, so nothing opens.
    const int r = m_groepen->currentRow() >= 0 ? m_groepen->currentRow() : 0;
    if (r >= m_groepen->rowCount())
        return;
    TGroepenDlg dlg(m_dm, m_settings, this);
    if (dlg.details(m_groepen->item(r, 0)->text()))
        dlg.exec();
}

// ---------------------------------------------------------------------------------------------
// Leaving boxes, accents, closing

void TLedenScherm::verlaten(const Binding& b, QWidget* naar)
{
    if (!m_kaart->bewerken())
        return;
    // The object name of the widget receiving focus is passed on, so the card can tell where the
    // user is going.
    const QString doel = naar ? naar->objectName() : QString();
    if (m_kaart->verlaat(b.field, waardeVan(b), doel)) {
        if (m_geweigerd == b.field)
            m_geweigerd.clear();
        toon();
        return;
    }
    m_geweigerd = b.field;
    toon();
    QWidget* w = b.widget;
    // Deferred, because the focus change is still being handled when this runs.
    QTimer::singleShot(0, w, [w] { w->setFocus(Qt::OtherFocusReason); });
}

// Pastes the chosen accent at the cursor, which the mouse click has just placed. If the card is
// not being edited, editing is started first and nothing is pasted if that fails.
void TLedenScherm::accentPlakken(QLineEdit* edit)
{
    const Binding* b = bindingVan(edit);
    if (!b || !b->accent)
        return;
    if (!m_kaart->bewerken())
        if (const Status s = m_kaart->wijzigen(); !s)
            return;
    // toon() may have left the box read-only while browsing; it is opened for the insert, and the
    // next toon() sets it again.
    edit->setReadOnly(false);
    edit->insert(m_caccent);
    m_kaart->invoer(b->field, edit->text());
    m_caccent.clear();
    // Unchecking hides the accent list through the toggled handler, after a single paste.
    m_tool.value(QStringLiteral("AccentSpB"))->setChecked(false);
    toon();
}

bool TLedenScherm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        const auto reden = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows or opening a popup, such as a combo's drop-down list, is not treated
        // as leaving the box.
        if (reden != Qt::ActiveWindowFocusReason && reden != Qt::PopupFocusReason)
            if (const Binding* b = bindingVan(watched)) {
                // A copy, so the binding stays valid even if m_bindings changes while verlaten
                // runs.
                const Binding kopie = *b;
                verlaten(kopie, QApplication::focusWidget());
            }
    } else if (event->type() == QEvent::MouseButtonRelease && !m_caccent.isEmpty()) {
        if (auto* e = qobject_cast<QLineEdit*>(watched)) {
            accentPlakken(e);
            // Returns false so the line edit still handles the release itself.
            return false;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TLedenScherm::closeEvent(QCloseEvent* event)
{
    // The card can refuse to close, for instance during an edit, and the window stays open.
    if (!m_kaart->magSluiten()) {
        event->ignore();
        return;
    }
    if (TMainForm* main = TMainForm::instance()) {
        // The member list and the nota list depend on this card and are closed with it.
        for (const char* naam : {"TLedenBrowse", "TNotaBrowse"})
            if (QMdiSubWindow* sub = main->childWindow(QString::fromLatin1(naam)))
                sub->close();
    }
    m_find->setZoekframe(nullptr);
    m_kaart->sluiten();
    if (TMainForm* main = TMainForm::instance())
        main->buildMenu(0);
    event->accept();
}
