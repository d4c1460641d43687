/*
 * Collects the options for an invoice run and starts it: either contribution invoices for chosen
 * payment periods, or invoices for one fixed amount. A tab bar chooses the page of a stacked
 * widget. The shared fields below it (member selection, texts, date, household grouping,
 * processing list and output) apply to both pages. OK calls runInvoices, which validates the
 * input, fills invoicerun::Options, asks for confirmations, makes an automatic backup and
 * optionally settles household mismatches. It then runs the invoices and reports the outcome, and
 * the dialog closes only when runInvoices returns true.
 */
#include "invoicing/ui/TMaakNotaDlg.h"

#include "app/Backup.h"
#include "app/Session.h"
#include "app/ui/ProgressWindow.h"
#include "app/ui/TUserDlg.h"
#include "bookkeeping/LedgerAccounts.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/AccountChooser.h"
#include "core/Clock.h"
#include "core/Formats.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "core/ui/TGetSelDlg.h"
#include "invoicing/InvoiceRun.h"
#include "invoicing/PaymentPeriods.h"
#include "members/MemberColumns.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "members/ui/TDatumEdit.h"
#include "reports/ui/ReportPrinter.h"
#include "reports/ui/TMyPrevDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// Creates a label whose mnemonic moves focus to w; it is used for every labelled field.
QLabel* buddy(const QString& text, QWidget* w, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(w);
    return l;
}

} // namespace

TMaakNotaDlg::TMaakNotaDlg(Session& session, QWidget* parent) : QDialog(parent), m_session(session)
{
    setObjectName(QStringLiteral("TMaakNotaDlg"));
    tpclsysteemvar& settings = session.systeem().systeemvar();
    Database& db = session.systeem().dbleden();
    const bool bookkeeping = session.boekhouding().instellingen().bookkeeping;
    // Payment periods are read here only to name the check boxes; editPeriodTexts and runInvoices
    // load them again from the settings.
    const PaymentPeriods periods = PaymentPeriods::load(settings);

    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabSet"));
    m_tabs->addTab(QStringLiteral("&Contributienota's"));
    m_tabs->addTab(QStringLiteral("&Nota's met een vast bedrag"));
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Notebook"));

    // The contribution page.
    auto* contrib = new QWidget(m_pages);
    auto* cf = new QFormLayout(contrib);
    m_ageDate = new TDatumEdit(contrib);
    m_ageDate->setObjectName(QStringLiteral("LeeftijdDatME"));
    m_feeDate = new TDatumEdit(contrib);
    m_feeDate->setObjectName(QStringLiteral("InschrDatME"));
    m_surcharge = new QLineEdit(QStringLiteral("0,00"), contrib);
    m_surcharge->setObjectName(QStringLiteral("ToeslagME"));
    m_surcharge->setMaxLength(8);
    // The proposed dates come from the settings and today's date. The age and fee date fields stay
    // editable only when the loaded rules use an age rule or entry fees, and both are disabled
    // when the rules cannot be loaded.
    const contribution::Parameters proposed =
        contribution::proposedParameters(settings, Clock::today());
    m_ageDate->setWaarde(proposed.ageDate);
    m_feeDate->setWaarde(proposed.feeDate);
    auto rules = contribution::loadRules(db, settings);
    m_ageDate->setEnabled(rules && rules->ageRuleActive());
    m_feeDate->setEnabled(rules && rules->entryFeesActive());
    cf->addRow(buddy(QStringLiteral("Datum ter bepaling van de &leeftijd"), m_ageDate, contrib),
               m_ageDate);
    cf->addRow(buddy(QStringLiteral("Er wordt &inschrijfgeld geheven voor leden ingeschreven na"),
                     m_feeDate, contrib),
               m_feeDate);
    cf->addRow(buddy(QStringLiteral("&Toeslag op het berekende bedrag"), m_surcharge, contrib),
               m_surcharge);
    auto* periodBox = new QWidget(contrib);
    auto* pl = new QHBoxLayout(periodBox);
    pl->setContentsMargins(0, 0, 0, 0);
    // The default period letter is compared trimmed and in upper case, so a setting of " k "
    // checks the period whose letter is "K". An empty setting checks no period at all.
    const QString standard =
        settings.getsysvar(QStringLiteral("STANDAARDWAARDEN"), QStringLiteral("BETAALPERIODE"))
            .trimmed()
            .toUpper();
    // There are always four period check boxes, asked from PaymentPeriods as periods 1 to 4.
    for (int p = 0; p < 4; ++p) {
        const PaymentPeriods::Period& period = periods.period(p + 1);
        m_periods[p] = new QCheckBox(period.name, periodBox);
        m_periods[p]->setObjectName(QStringLiteral("PerCB%1").arg(p + 1));
        m_periods[p]->setChecked(!standard.isEmpty() &&
                                 period.letter.trimmed().toUpper() == standard);
        // Each toggle re-evaluates OK, because the contribution page needs at least one checked
        // period.
        connect(m_periods[p], &QCheckBox::toggled, this, &TMaakNotaDlg::updateOk);
        pl->addWidget(m_periods[p]);
    }
    auto* texts = new QPushButton(QStringLiteral("Omschri&jving"), periodBox);
    texts->setObjectName(QStringLiteral("btnOmschrijving"));
    texts->setToolTip(QStringLiteral("Opgeven van aparte omschrijvingen per periode"));
    connect(texts, &QPushButton::clicked, this, &TMaakNotaDlg::editPeriodTexts);
    pl->addWidget(texts);
    cf->addRow(QStringLiteral("Betaalperioden"), periodBox);
    m_contribAccount = new AccountChooser(contrib);
    m_contribAccount->setObjectName(QStringLiteral("ContribReknrCB"));
    m_contribAccountLabel = buddy(QStringLiteral("&Rekeningnr"), m_contribAccount, contrib);
    cf->addRow(m_contribAccountLabel, m_contribAccount);
    m_pages->addWidget(contrib);

    // The fixed-amount page.
    auto* fixed = new QWidget(m_pages);
    auto* ff = new QFormLayout(fixed);
    m_fixedAmount = new QLineEdit(QStringLiteral("0,00"), fixed);
    m_fixedAmount->setObjectName(QStringLiteral("VastBedragME"));
    m_fixedAmount->setMaxLength(8);
    m_fixedAccount = new AccountChooser(fixed);
    m_fixedAccount->setObjectName(QStringLiteral("VastBedragReknrCB"));
    m_fixedAccountLabel = buddy(QStringLiteral("R&ekeningnr"), m_fixedAccount, fixed);
    m_detail = new QLineEdit(fixed);
    m_detail->setObjectName(QStringLiteral("DetailOmschrSLE"));
    m_detail->setMaxLength(40);
    ff->addRow(buddy(QStringLiteral("&Bedrag"), m_fixedAmount, fixed), m_fixedAmount);
    ff->addRow(m_fixedAccountLabel, m_fixedAccount);
    ff->addRow(buddy(QStringLiteral("De&tail-omschrijving"), m_detail, fixed), m_detail);
    m_pages->addWidget(fixed);

    // The account lists are filled only when bookkeeping is on. A list that cannot be built leaves
    // its chooser unfilled, and no message is shown.
    if (bookkeeping) {
        auto contribList =
            ledger::vulrekeninglijst(db, settings, QStringLiteral("V"), QStringLiteral("O"),
                                     QStringLiteral("ContributieRekNr"));
        if (contribList)
            m_contribAccount->fill(*contribList);
        auto fixedList =
            ledger::vulrekeninglijst(db, settings, QStringLiteral("V"), QStringLiteral("O"),
                                     QStringLiteral("OverigeInkomstenRekNr"));
        if (fixedList)
            m_fixedAccount->fill(*fixedList);
    }
    // Without bookkeeping, both account choosers and their labels are hidden.
    for (QWidget* w :
         {static_cast<QWidget*>(m_contribAccount), static_cast<QWidget*>(m_fixedAccount),
          static_cast<QWidget*>(m_contribAccountLabel), static_cast<QWidget*>(m_fixedAccountLabel)})
        w->setVisible(bookkeeping);

    // What both pages share.
    auto* common = new QWidget(this);
    auto* grid = new QFormLayout(common);
    auto* selRow = new QWidget(common);
    auto* sl = new QHBoxLayout(selRow);
    sl->setContentsMargins(0, 0, 0, 0);
    m_selectionName = new QLabel(selRow);
    m_selectionName->setObjectName(QStringLiteral("SelectieFT"));
    auto* choose = new QPushButton(QStringLiteral("&Selectie..."), selRow);
    choose->setObjectName(QStringLiteral("SelectiePB"));
    connect(choose, &QPushButton::clicked, this, &TMaakNotaDlg::chooseSelection);
    sl->addWidget(m_selectionName, 1);
    sl->addWidget(choose);
    grid->addRow(QStringLiteral("Ledenselectie"), selRow);
    m_shortText = new QLineEdit(common);
    m_shortText->setObjectName(QStringLiteral("OmschrijvingKortEdit"));
    m_shortText->setMaxLength(13);
    m_shortText->setToolTip(
        QStringLiteral("Omschrijving (kort) wordt afgedrukt op de strook van een acceptgirokaart"));
    grid->addRow(buddy(QStringLiteral("Omschrijving (&kort)"), m_shortText, common), m_shortText);
    m_longText = new QPlainTextEdit(common);
    m_longText->setObjectName(QStringLiteral("mLangeOmschrijving"));
    m_longText->setTabChangesFocus(true);
    m_longText->setFixedHeight(m_shortText->sizeHint().height() * 2 + 6);
    // The column holds 60 characters.
    connect(m_longText, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = m_longText->toPlainText();
        if (t.size() > 60) {
            m_longText->setPlainText(t.left(60));
            m_longText->moveCursor(QTextCursor::End);
        }
    });
    grid->addRow(buddy(QStringLiteral("Omschrijving (lan&g)"), m_longText, common), m_longText);
    m_date = new TDatumEdit(common);
    m_date->setObjectName(QStringLiteral("DatumME"));
    m_date->setWaarde(Clock::today());
    grid->addRow(buddy(QStringLiteral("&Datum"), m_date, common), m_date);
    m_household = new QCheckBox(QStringLiteral("Nota's onder&brengen bij hoofdbewoners, tenzij de "
                                               "medebewoners zelf een eigen IBAN hebben"),
                                common);
    m_household->setObjectName(QStringLiteral("NaarHoofdbewCB"));
    grid->addRow(m_household);
    m_refField = new QComboBox(common);
    m_refField->setObjectName(QStringLiteral("RefVeldCB"));
    m_refField->addItem(QStringLiteral("Volledige naam"));
    // m_refColumns runs parallel to the combo items: index 0 is VOLLENAAM, then each non-hidden
    // member column in order. This lets the combo's current index map straight to a column name.
    m_refColumns << QStringLiteral("VOLLENAAM");
    for (const members::MemberColumn& c : members::ledenColumns()) {
        if (c.hidden)
            continue;
        m_refField->addItem(c.label);
        m_refColumns << c.name;
    }
    m_refFieldLabel = buddy(QStringLiteral("Re&ferentieveld van medebewoners"), m_refField, common);
    grid->addRow(m_refFieldLabel, m_refField);
    const auto refEnabled = [this](bool on) {
        m_refField->setEnabled(on);
        m_refFieldLabel->setEnabled(on);
    };
    // The reference field matters only for household invoices, so it starts disabled and then
    // follows the household check box.
    refEnabled(false);
    connect(m_household, &QCheckBox::toggled, this, refEnabled);
    m_list = new QCheckBox(QStringLiteral("&Verwerkingslijst afdrukken"), common);
    m_list->setObjectName(QStringLiteral("VerwLijstCB"));
    auto* output = new QGroupBox(QStringLiteral("Uitvoer"), common);
    output->setObjectName(QStringLiteral("UitvoerRBG"));
    auto* ol = new QHBoxLayout(output);
    m_toScreen = new QRadioButton(QStringLiteral("Sc&herm"), output);
    m_toPrinter = new QRadioButton(QStringLiteral("&Printer"), output);
    m_toScreen->setChecked(true);
    ol->addWidget(m_toScreen);
    ol->addWidget(m_toPrinter);
    auto* listRow = new QWidget(common);
    auto* lr = new QHBoxLayout(listRow);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(m_list);
    lr->addWidget(output);
    grid->addRow(listRow);

    auto* buttons = new QDialogButtonBox(this);
    m_ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    m_ok->setObjectName(QStringLiteral("OkPB"));
    m_cancel = buttons->addButton(QStringLiteral("&Annuleren"), QDialogButtonBox::RejectRole);
    m_cancel->setObjectName(QStringLiteral("CancelPB"));
    // OK does not accept directly. runInvoices decides, and a false result keeps the dialog open
    // for corrections.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        if (runInvoices())
            accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_pages);
    layout->addWidget(common);
    layout->addWidget(buttons);
    connect(m_tabs, &QTabBar::currentChanged, this, &TMaakNotaDlg::pageChosen);

    // The standard member selection.
    auto fields = members::selectieVelden(session.leden());
    // If the selection fields or the standard selection cannot be read, m_chosen stays empty and
    // the label reads "Alle leden".
    if (fields) {
        auto chosen = selections::standard(db, selections::standardSelection, *fields);
        if (chosen)
            m_chosen = *chosen;
    }
    m_selectionName->setText(m_chosen.name.isEmpty() ? QStringLiteral("Alle leden")
                                                     : m_chosen.name);
    // The currentChanged connection was made after the tabs were added, so the first page's title
    // and OK state are set here explicitly.
    pageChosen(0);
}

void TMaakNotaDlg::pageChosen(int index)
{
    m_pages->setCurrentIndex(index);
    // The title is the tab text without its mnemonic ampersand, plus " aanmaken":
    // "&Contributienota's" becomes "Contributienota's aanmaken". runInvoices later uses this title
    // as its final confirmation question.
    setWindowTitle(m_tabs->tabText(index).remove(u'&') + QStringLiteral(" aanmaken"));
    updateOk();
}

void TMaakNotaDlg::updateOk()
{
    bool any = false;
    for (QCheckBox* c : m_periods)
        any = any || c->isChecked();
    // The fixed-amount page (index 1) can always be confirmed; the contribution page needs at
    // least one checked period.
    m_ok->setEnabled(m_tabs->currentIndex() == 1 || any);
}

void TMaakNotaDlg::chooseSelection()
{
    Session& s = m_session;
    auto fields = members::selectieVelden(s.leden());
    if (!fields) {
        messages::show(fields.error());
        return;
    }
    TGetSelDlg dlg(s.systeem().dbleden(), selections::Mode::Leden, *fields,
                   s.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                        QStringLiteral("UseGroepen")),
                   this);
    // Only an accepted dialog with an actual choice replaces the selection; otherwise the previous
    // selection stays.
    if (dlg.exec() == QDialog::Accepted && dlg.hasChosen()) {
        m_chosen = dlg.chosen();
        m_selectionName->setText(m_chosen.name);
    }
}

// Builds a page with one row for each of the four periods: a check box that copies the main
// dialog's state, and the stored short and long texts. The page is shown in a TUserDlg and read
// back afterwards.
void TMaakNotaDlg::editPeriodTexts()
{
    tpclsysteemvar& settings = m_session.systeem().systeemvar();
    const PaymentPeriods periods = PaymentPeriods::load(settings);
    TUserDlg dlg(this);
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    // The widgets get page as their parent; these arrays only keep pointers so the values can be
    // read back after the dialog closes.
    QCheckBox* checks[4];
    QLineEdit* shorts[4];
    QLineEdit* longs[4];
    grid->addWidget(new QLabel(QStringLiteral("Omschrijving (kort)"), page), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Omschrijving (lang)"), page), 0, 2);
    for (int p = 0; p < 4; ++p) {
        const QString name = periods.period(p + 1).name;
        const invoicerun::PeriodText t = invoicerun::periodText(settings, name);
        checks[p] = new QCheckBox(name, page);
        checks[p]->setChecked(m_periods[p]->isChecked());
        shorts[p] = new QLineEdit(t.shortText, page);
        shorts[p]->setObjectName(QStringLiteral("Kort%1").arg(p + 1));
        shorts[p]->setMaxLength(13);
        longs[p] = new QLineEdit(t.longText, page);
        longs[p]->setObjectName(QStringLiteral("Lang%1").arg(p + 1));
        longs[p]->setMaxLength(32);
        grid->addWidget(checks[p], p + 1, 0);
        grid->addWidget(shorts[p], p + 1, 1);
        grid->addWidget(longs[p], p + 1, 2);
    }
    const QString pageName = QStringLiteral("Omschrijvingen per periode");
    dlg.addPage(pageName, page);
    dlg.resize(600, 210);
    // When showPage returns false nothing is written back, so neither the check boxes nor the
    // stored texts change.
    if (!dlg.showPage(pageName))
        return;
    // Each check state is copied back first, and the toggled signal updates OK. Then the period's
    // texts are stored; a failure for one period is shown and the loop goes on with the next.
    for (int p = 0; p < 4; ++p) {
        m_periods[p]->setChecked(checks[p]->isChecked());
        if (const Status s = invoicerun::setPeriodText(settings, periods.period(p + 1).name,
                                                       {shorts[p]->text(), longs[p]->text()});
            !s)
            messages::show(s.error());
    }
}

bool TMaakNotaDlg::checkDate()
{
    // An invalid date is refused, and focus goes back to the field.
    const QDate d = m_date->waarde().toDate();
    if (!d.isValid()) {
        messages::show(QStringLiteral("DatumMoet"));
        m_date->setFocus();
        return false;
    }
    // The bookkeeping year setting is parsed as a number. If it is missing or not numeric, the
    // year check is skipped. Otherwise a date in another year, say year N+1 against a setting of
    // N, needs the user's confirmation.
    bool ok = false;
    const int year = m_session.systeem()
                         .systeemvar()
                         .getsysvar(QStringLiteral("Basis"), QStringLiteral("Boekjaar"))
                         .trimmed()
                         .toInt(&ok);
    if (ok && d.year() != year &&
        !messages::ask(QStringLiteral("Datum valt buiten het huidige boekjaar. Doorgaan"))) {
        m_date->setFocus();
        return false;
    }
    return true;
}

bool TMaakNotaDlg::runInvoices()
{
    Session& s = m_session;
    tpclsysteemvar& settings = s.systeem().systeemvar();
    Database& db = s.systeem().dbleden();
    TdmBoekhouding& dm = s.boekhouding();
    // The current tab decides which page's fields are read; pageChosen keeps the tab and the
    // visible page in step.
    const bool fixed = m_tabs->currentIndex() == 1;

    invoicerun::Options options;
    options.fixedAmount = fixed;
    // The date is checked before any other field, so a bad date is always reported first.
    if (!checkDate())
        return false;
    options.date = m_date->waarde().toDate();
    if (fixed) {
        const auto amount = Money::parse(m_fixedAmount->text().trimmed());
        // The fixed amount must parse and be above zero. Unparsable text gives FloatFout, and zero
        // or a negative amount gives Bedrag<=0; both return focus to the field.
        if (!amount || *amount <= Money()) {
            messages::show(amount ? QStringLiteral("Bedrag<=0") : QStringLiteral("FloatFout"),
                           m_fixedAmount->text());
            m_fixedAmount->setFocus();
            return false;
        }
        options.amount = *amount;
        options.detailText = m_detail->text();
        options.account = m_fixedAccount->account();
    } else {
        const PaymentPeriods periods = PaymentPeriods::load(settings);
        // The checked periods' letters are joined in period order. With periods 1 and 3 checked
        // and letters "J" and "K", options.periods becomes "JK".
        for (int p = 0; p < 4; ++p)
            if (m_periods[p]->isChecked())
                options.periods += periods.period(p + 1).letter.trimmed();
        // Unlike the fixed amount, the surcharge is not checked for its sign; it only has to
        // parse.
        const auto surcharge = Money::parse(m_surcharge->text().trimmed());
        if (!surcharge) {
            messages::show(QStringLiteral("FloatFout"), m_surcharge->text());
            m_surcharge->setFocus();
            return false;
        }
        options.parameters.surcharge = *surcharge;
        options.parameters.ageDate = m_ageDate->waarde().toDate();
        options.parameters.feeDate = m_feeDate->waarde().toDate();
        // An empty or invalid age or fee date falls back to today.
        if (!options.parameters.ageDate.isValid())
            options.parameters.ageDate = Clock::today();
        if (!options.parameters.feeDate.isValid())
            options.parameters.feeDate = Clock::today();
        options.account = m_contribAccount->account();
    }
    options.shortText = m_shortText->text();
    options.longText = m_longText->toPlainText().left(60);
    options.household = m_household->isChecked();
    options.processingList = m_list->isChecked();
    // value() with a default keeps VOLLENAAM when the combo has no current item (index -1).
    options.refField = m_refColumns.value(m_refField->currentIndex(), QStringLiteral("VOLLENAAM"));
    // The base member query is narrowed by the chosen selection only when one was chosen.
    options.selection = members::MaakLedenSelectSQL(db, true);
    if (!m_chosen.isEmpty())
        members::beperk(options.selection, m_chosen);
    options.selectionName = m_selectionName->text();

    // A missing debtors account gives only a message; the run still continues.
    if (dm.instellingen().bookkeeping && dm.instellingen().debtors.trimmed().isEmpty())
        messages::show(QStringLiteral("RekNrFout"), QStringLiteral("Debiteuren"));
    // A second run on the same day needs confirmation. The check compares against the formatted
    // date text that is written after every run below.
    if (settings.getsysvar(QStringLiteral("Nota"), QStringLiteral("LaatsteNotaAanmaak"))
                .trimmed() == formats::date(Clock::today()) &&
        !messages::ask(QStringLiteral("Er zijn vandaag al nota's aangemaakt, doorgaan")))
        return false;

    // The dialog stays disabled through the backup and the run. The scope guard enables it again
    // on every return path below.
    setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { setEnabled(true); });
    // When a backup is made, its path is shown before going on. Without one, the user must answer
    // yes to continue.
    auto backupPath = backup::makeAutomatic(s);
    if (backupPath) {
        messages::information(
            QStringLiteral("Tolvane"),
            QStringLiteral("Tolvane heeft de volgende backup aangemaakt: ") + *backupPath +
                QStringLiteral("\nAls bij de verdere verwerking fouten optreden dan kunt door het "
                               "terugzetten \nvan deze backup uw administratie herstellen tot op "
                               "dit punt."));
    } else if (!MessageService::instance().askYesNo(
                   QStringLiteral("Tolvane heeft geen backup aan kunnen maken.\nAls bij de verdere "
                                  "verwerking fouten optreden dan is geen\nherstel tot op dit "
                                  "punt mogelijk. Wilt U toch doorgaan?"))) {
        return false;
    }
    // Too little free space closes the dialog through reject. The false return keeps the OK
    // handler from also calling accept.
    if (const Status room = invoicerun::checkFreeSpace(db, options.selection); !room) {
        messages::show(room.error());
        reject();
        return false;
    }
    // The final confirmation uses the window title that pageChosen set as its question.
    if (!messages::ask(windowTitle()))
        return false;

    // With household grouping, a control run first finds mismatches, and each one is put to the
    // user in turn. Cancel stops before any invoice is made. Yes adopts the head's payment for
    // that case, and a failure there is only shown. No leaves the case unchanged.
    if (options.household) {
        ProgressWindow progress(this);
        auto mismatches = invoicerun::controlRun(db, options.selection, progress);
        if (!mismatches) {
            messages::show(mismatches.error());
            return false;
        }
        for (const invoicerun::Mismatch& m : *mismatches) {
            const auto answer = messages::askWithCancel(m.question());
            if (answer == MessageService::Answer::Cancel)
                return false;
            if (answer == MessageService::Answer::Yes)
                if (const Status st = invoicerun::adoptHeadPayment(db, m); !st)
                    messages::show(st.error());
        }
    }

    ProgressWindow progress(this);
    // The date of the last run is written, and the member list refreshed, before the outcome is
    // examined. This happens whether the run succeeded, failed or was cancelled.
    auto outcome = invoicerun::run(dm.ledger(), settings, options, progress);
    (void)settings.write(QStringLiteral("Nota"), QStringLiteral("LaatsteNotaAanmaak"),
                         formats::date(Clock::today()));
    if (TdmLeden* leden = TdmLeden::instance())
        (void)leden->refreshleden(); // the member list shows the new totals at its next read
    if (!outcome) {
        messages::showError(outcome.error());
        // After a run error, true is returned so the dialog closes. No totals, list or remembered
        // dates follow.
        return true;
    }
    m_made = outcome->invoices;
    // The contribution parameters are remembered only for a run that was not cancelled;
    // fixed-amount runs skip this step.
    if (!outcome->cancelled) {
        if (outcome->invoices == 0)
            messages::show(QStringLiteral("NotFound"));
        if (!fixed) {
            auto rules = contribution::loadRules(db, settings);
            if (rules)
                (void)contribution::rememberRun(settings, *rules, options.parameters,
                                                Clock::today()); // dates only; the run is made
        }
    }
    // Members for whom no invoice was made are listed in one error message, one "name: reason"
    // line each.
    if (!outcome->failed.isEmpty()) {
        QStringList lines;
        for (const invoicerun::Skipped& m : outcome->failed)
            lines << m.name + QStringLiteral(": ") + m.reason;
        messages::error(QStringLiteral("Geen nota gemaakt voor:\n") + lines.join(u'\n'));
    }
    if (outcome->invoices > 0) {
        QString text = invoicerun::summary(*outcome);
        // Carriage returns in the summary are turned into line feeds before it is shown.
        messages::applicationInformation(text.replace(u'\r', u'\n'));
        // The processing list is produced only when invoices were made and its check box is on. It
        // is printed on the program printer or shown in a preview.
        if (m_list->isChecked()) {
            auto doc = invoicerun::processingList(db, *outcome);
            if (!doc) {
                messages::show(doc.error());
            } else if (m_toPrinter->isChecked()) {
                if (const Status st =
                        reportprinter::print(*doc, reportprinter::programPrinter().name);
                    !st)
                    messages::show(st.error());
            } else {
                TMyPrevDlg preview(*doc, true, this);
                preview.exec();
            }
        }
    }
    // Getting here, with or without invoices made, lets the OK handler close the dialog.
    return true;
}
