/*
 * Binds each menu command name to the code that runs it, by handing lambdas to
 * CommandManager::setHandler. registerCommandHandlers is the entry point: it registers the general
 * commands itself and then calls one register function per area (members, federation, settings,
 * reports, ledger, bulk, payments). Every handler captures the main window by reference and asks
 * it for the Session only when the command runs, so the window must outlive the manager's
 * handlers. Most handlers build a modal dialog on the stack, run it, and then bring dependent
 * state up to date, such as the member caches, the menu or open child windows. Several commands
 * first check the open member card (TLedenScherm::instance()) and do nothing, or show a message,
 * while that card holds an unsaved edit.
 */
#include "app/ui/CommandHandlers.h"

#include "app/BookkeepingReset.h"
#include "app/CommandManager.h"
#include "app/InstallationFolders.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TBasicSettingsPage.h"
#include "app/ui/TDivInstDlg.h"
#include "app/ui/TGebruikersDlg.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TIntroDlg.h"
#include "app/ui/TMainForm.h"
#include "app/ui/TMultInstDlg.h"
#include "app/ui/TStandardDlg.h"
#include "app/ui/TdlgOnOffAutoBackup.h"
#include "app/ui/TdlgOnOffIBANmessage.h"
#include "app/ui/TfrmAppInstellingen.h"
#include "app/ui/TfrmBackup.h"
#include "app/ui/TfrmRestore.h"
#include "bookkeeping/LedgerExport.h"
#include "bookkeeping/TdmBoekhouding.h"
#include "bookkeeping/ui/LedgerDialogs.h"
#include "bookkeeping/ui/TBTWCodesDlg.h"
#include "bookkeeping/ui/TBoekStdDlg.h"
#include "bookkeeping/ui/TBoekhoudDlg.h"
#include "bookkeeping/ui/TConsistentieDlg.h"
#include "bookkeeping/ui/TNotaBrowse.h"
#include "core/MessageService.h"
#include "core/Messages.h"
#include "core/Selections.h"
#include "core/TdmSysteem.h"
#include "core/ui/TSelectieDlg.h"
#include "federation/FederationSettings.h"
#include "federation/ui/TdlgKNLTBControle.h"
#include "federation/ui/TfrmKNLTBExport.h"
#include "federation/ui/TfrmKNLTBImport.h"
#include "invoicing/ContributionOverview.h"
#include "invoicing/ui/TBetaalDlg.h"
#include "invoicing/ui/TMaakNotaDlg.h"
#include "invoicing/ui/TNotaOptDlg.h"
#include "invoicing/ui/TVerwNotaDlg.h"
#include "members/BulkActions.h"
#include "members/ChangedRecords.h"
#include "members/Groepen.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "members/Zoekframe.h"
#include "members/ui/TDelOpzegDlg.h"
#include "members/ui/TExtraVelden.h"
#include "members/ui/TGroepenDlg.h"
#include "members/ui/TInstColumns.h"
#include "members/ui/TKiesVolgordeDlg.h"
#include "members/ui/TLedenBrowse.h"
#include "members/ui/TLedenScherm.h"
#include "members/ui/TSelOptDlg.h"
#include "members/ui/TfrmBeheerGewijzigdeRecords.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"
#include "reports/ui/PrintOptionsPage.h"
#include "reports/ui/TCombiDlg.h"
#include "reports/ui/TInstRepDlg.h"
#include "reports/ui/TPrintDlg.h"
#include "reports/ui/TPrinterDlg.h"
#include "reports/ui/TPrintingDlg.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QUrl>

namespace {

// Reads the address from the system variable Help/HulpOpAfstandAdres and hands it to the desktop's
// URL handler. An empty or unparsable address gives only an information message, and no browser is
// started.
void openRemoteSupport(TMainForm& window)
{
    const QString address = window.session().systeem().systeemvar().getsysvar(
        QStringLiteral("Help"), QStringLiteral("HulpOpAfstandAdres"));
    // The URL is built from the trimmed text. The emptiness test also uses the trimmed text, so an
    // address made only of spaces counts as not set.
    const QUrl url(address.trimmed());
    if (address.trimmed().isEmpty() || !url.isValid()) {
        messages::information(
            QStringLiteral("Tolvane"),
            QStringLiteral("Er is geen adres ingesteld voor het downloaden van "
                           "hulp op afstand (instelling Help/HulpOpAfstandAdres)."));
        return;
    }
    // openUrl returns false when no application could take the URL. The message then shows the
    // address as it is stored, including any surrounding spaces.
    if (!QDesktopServices::openUrl(url))
        messages::information(QStringLiteral("Tolvane"),
                              QStringLiteral("De webbrowser kan niet worden geopend voor ") +
                                  address);
}

// Registers the member card, the member list, column and order settings, contribution groups,
// extra fields and the card's navigation commands.
void registerMemberHandlers(TMainForm& window, CommandManager& commands)
{
    // Shared helper: turns the Latin-1 command name into a QString and moves the handler into the
    // manager. The other register functions define the same helper.
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };
    // Yields the card window that is open when the command runs, or null when none is open. It is
    // evaluated per call, not at registration.
    const auto kaart = [] { return TLedenScherm::instance(); };

    // Brings the card to the front by its child-window name. The factory builds a card from the
    // session's member data, system variables and the bondsLid setting of the configuration.
    on("actLedenScherm", [&window] {
        window.bringChildWindowToFront(QStringLiteral("TLedenScherm"), [&window]() -> QWidget* {
            Session& s = window.session();
            return new TLedenScherm(s.leden(), s.systeem().systeemvar(), s.config().bondsLid);
        });
    });
    // Closes only the card's subwindow. When no card is open, nothing happens.
    on("actVensterSluiten", [&window] {
        if (QMdiSubWindow* sub = window.childWindow(QStringLiteral("TLedenScherm")))
            sub->close();
    });
    // The third lambda is the check given to toggleChildWindow. It returns false, after asking the
    // user to save first, while an open card is being edited. Otherwise it returns true, which
    // includes the case where no card is open at all.
    on("CreateVensterLijst", [&window] {
        window.toggleChildWindow(
            QStringLiteral("TLedenBrowse"),
            [&window]() -> QWidget* {
                Session& s = window.session();
                return new TLedenBrowse(s.leden(), s.systeem().systeemvar());
            },
            [] {
                if (TLedenScherm* k = TLedenScherm::instance(); k && k->kaart().bewerken()) {
                    messages::information(
                        QStringLiteral("Tolvane"),
                        QStringLiteral(
                            "Sla de huidige wijzigingen op voor u de ledenlijst opent."));
                    return false;
                }
                return true;
            });
    });
    // init must succeed with the list-screen column usage before the dialog is shown. On failure
    // only the error is reported.
    on("ActInstellenKolommen", [&window] {
        TInstColumns dlg(window.session().systeem().dbleden(), &window);
        if (const Status s = dlg.init(members::KolomGebruik::Lijst,
                                      QStringLiteral("Instellen kolommen in lijstscherm..."));
            !s) {
            messages::show(s.error());
            return;
        }
        dlg.exec();
    });
    on("actVrijeVolgordeWijzigen", [&window] {
        Session& s = window.session();
        TKiesVolgordeDlg dlg(s.leden(), s.systeem().systeemvar(), &window);
        dlg.exec();
    });
    on("CreateContributieGroepsbeheer", [&window] {
        Session& s = window.session();
        TGroepenDlg dlg(s.leden(), s.systeem().systeemvar(), &window);
        // beheer prepares the groups dialog. If it fails, the error is shown and the dialog is not
        // run.
        if (const Status st = dlg.beheer(); !st) {
            messages::show(st.error());
            return;
        }
        dlg.exec();
    });
    // After the extra-fields dialog closes, an open card rebuilds its extra fields and an open
    // list resets its columns, so both reflect the changed field set. Either window may be absent,
    // and then it is simply skipped.
    on("actBeheerExtraVelden", [&window, kaart] {
        TExtraVelden dlg(window.session().leden(), &window);
        THelpWindow::setContext(&dlg, TExtraVelden::helpContext);
        dlg.exec();
        if (TLedenScherm* k = kaart())
            k->bouwExtraVelden();
        if (TLedenBrowse* l = TLedenBrowse::instance())
            l->zetkolommen();
    });
    on("actCreateHistorieLedenSchermExecute", [kaart] {
        if (TLedenScherm* k = kaart())
            k->wisselHistorie();
    });
    // Maps card commands to TLedenScherm member functions. Note that both actLidkaartOpzeggen and
    // actHistorieVerwijderen call opzeggen.
    const struct
    {
        const char* command;
        void (TLedenScherm::*doe)();
    } kaartCommandos[] = {
        {"actLidkaartEersteLid", &TLedenScherm::eerste},
        {"actLidkaartVorigeLid", &TLedenScherm::vorige},
        {"actLidkaartVolgendLid", &TLedenScherm::volgende},
        {"actLidkaartLaatsteLid", &TLedenScherm::laatste},
        {"actLidkaartWijzigen", &TLedenScherm::wijzigen},
        {"actLidkaartToevoegen", &TLedenScherm::toevoegen},
        {"actLidkaartOpzeggen", &TLedenScherm::opzeggen},
        {"actHistorieVerwijderen", &TLedenScherm::opzeggen},
        {"actLidkaartMemo", &TLedenScherm::memo},
    };
    // Each entry gets its own lambda holding the kaart accessor and a copy of the member pointer.
    // The call is made only when a card is open and not in edit mode; otherwise the command does
    // nothing.
    for (const auto& c : kaartCommandos) {
        const auto doe = c.doe;
        on(c.command, [kaart, doe] {
            if (TLedenScherm* k = kaart(); k && !k->kaart().bewerken())
                (k->*doe)();
        });
    }
    // The array position is the order index passed to Zoekframe::kies; for example,
    // actOptieVolgordePostcode calls kies(2). The command is ignored while the search frame has no
    // dataset or its dataset is being edited.
    const char* volgorden[] = {"actOptieVolgordeNaam", "actOptieVolgordeLidnr",
                               "actOptieVolgordePostcode", "actOptieVolgordeEigen"};
    // The bound of 4 matches the four names in volgorden. Adding a name requires raising it.
    for (int i = 0; i < 4; ++i)
        on(volgorden[i], [&window, i] {
            Zoekframe& z = window.session().leden().ledenzoeker();
            if (z.dataset() && z.dataset()->isEditing())
                return;
            if (z.dataset())
                z.kies(i);
        });
}

// Registers the federation export, import and control commands. The association number and export
// folder are worked out again each time a command runs.
void registerFederationHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };
    // Combines the configured bondsNummer with the system variables. The result is read at call
    // time, so changed settings take effect at once.
    const auto associationNumber = [&window] {
        Session& s = window.session();
        return federation::associationNumber(s.config().bondsNummer, s.systeem().systeemvar());
    };
    // The export folder comes from the system variables, with the data root derived from the
    // configured database folder.
    const auto exportFolder = [&window] {
        Session& s = window.session();
        return federation::exportFolder(s.systeem().systeemvar(),
                                        folders::dataRoot(s.config().databaseMap));
    };

    on("actBondExport", [&window, associationNumber, exportFolder] {
        Session& s = window.session();
        TfrmKNLTBExport dlg(s.systeem().dbleden(), s.systeem().systeemvar(), associationNumber(),
                            exportFolder(), &window);
        dlg.exec();
    });
    on("actBondImport", [&window, associationNumber, exportFolder] {
        // The import rereads the member caches, which would throw away an edit on the card.
        if (TLedenScherm* k = TLedenScherm::instance(); k && k->kaart().bewerken()) {
            messages::information(
                QStringLiteral("Tolvane"),
                QStringLiteral(
                    "Sla de huidige wijzigingen op de ledenkaart op voor u importeert."));
            return;
        }
        Session& s = window.session();
        TfrmKNLTBImport dlg(s.systeem().dbleden(), associationNumber(), exportFolder(), &window);
        dlg.exec();
        // The member caches are reread only when the import reports changed members. A failed
        // reread is shown to the user.
        if (dlg.membersChanged())
            if (const Status st = s.leden().refreshleden(); !st)
                messages::show(st.error());
    });
    // Opens the control window as a child window. Its memberChosen signal moves an open,
    // non-editing card to the record with that RECORD_ID. The connection uses the control as its
    // context, so it ends when the control is destroyed.
    on("actBondControle", [&window, exportFolder] {
        window.bringChildWindowToFront(
            QStringLiteral("TdlgKNLTBControle"), [&window, exportFolder]() -> QWidget* {
                Session& s = window.session();
                auto* control = new TdlgKNLTBControle(s.systeem().dbleden(),
                                                      s.systeem().systeemvar(), exportFolder());
                QObject::connect(
                    control, &TdlgKNLTBControle::memberChosen, control, [](qint32 recordId) {
                        TLedenScherm* k = TLedenScherm::instance();
                        if (k && !k->kaart().bewerken())
                            k->kaart().leden().locate(QStringLiteral("RECORD_ID"), recordId);
                    });
                return control;
            });
    });
}

// Payments by reference: typed receipts and the bank's statement file.
void registerPaymentHandlers(TMainForm& window, CommandManager& commands)
{
    // Both payment commands open the same TBetaalDlg and differ only in the page it starts on.
    commands.setHandler(QStringLiteral("actNotaInvoerenOntvangsten"), [&window] {
        TBetaalDlg::run(window.session(), TBetaalDlg::Page::Receipts, &window);
    });
    commands.setHandler(QStringLiteral("actNotaBestandVerwerken"), [&window] {
        TBetaalDlg::run(window.session(), TBetaalDlg::Page::BankFile, &window);
    });
}

// Registers the bookkeeping dialogs, invoice creation and options, the invoice child window, year
// closing, the reset to zero, and the invoice-processing dialog.
void registerLedgerHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };
    on("CreateGrootboekrekeningen", [&window] {
        TBoekhoudDlg dlg(window.session().boekhouding(), &window);
        dlg.open();
        dlg.exec();
    });
    on("CreateBoekStd", [&window] {
        TBoekStdDlg dlg(window.session().boekhouding(), &window);
        dlg.open();
        dlg.exec();
    });
    on("CreateBTWCodes", [&window] {
        TBTWCodesDlg dlg(window.session().boekhouding(), &window);
        dlg.open();
        dlg.exec();
    });
    on("actConsistentiecontrole", [&window] {
        TConsistentieDlg dlg(window.session().boekhouding(), &window);
        dlg.open();
        dlg.exec();
    });
    on("actNotaAanmaken", [&window] {
        TMaakNotaDlg dlg(window.session(), &window);
        dlg.exec();
    });
    on("actNotaSelectieOpties", [&window] {
        TNotaOptDlg dlg(window.session(), &window);
        dlg.exec();
    });
    // The invoice window is tied to the member that is current in MutatieLeden at the moment of
    // opening. It also receives the history-mode flag.
    on("CreateVensterNotas", [&window] {
        window.toggleChildWindow(
            QStringLiteral("TNotaBrowse"),
            [&window]() -> QWidget* {
                Session& s = window.session();
                // A null RECORD_ID would become 0 here. The check lambda below prevents this by
                // refusing first.
                const qint32 member =
                    s.leden().MutatieLeden().value(QStringLiteral("RECORD_ID")).toInt();
                return new TNotaBrowse(s.boekhouding(), member, members::historieModus());
            },
            [&window] {
                const QVariant id =
                    window.session().leden().MutatieLeden().value(QStringLiteral("RECORD_ID"));
                // Refuses, with the EmptyTable message, when the member dataset is closed or has
                // no current record ID.
                if (!window.session().leden().MutatieLeden().isOpen() || id.isNull()) {
                    messages::show(QStringLiteral("EmptyTable"));
                    return false;
                }
                return true;
            });
    });
    // Closing the book year and resetting the bookkeeping to zero are handled entirely by
    // ledgerdialogs, using the session and this window as parent.
    on("CreateBoekjaarAfsluiten",
       [&window] { ledgerdialogs::afsluitenboekjaar(window.session(), &window); });
    on("CreateBoekhoudingOpNul",
       [&window] { ledgerdialogs::boekhoudingopnul(window.session(), &window); });
    on("actNotaAcceptGiroEtc", [&window] {
        TVerwNotaDlg dlg(window.session(), &window);
        THelpWindow::setContext(&dlg, TVerwNotaDlg::helpContext);
        dlg.exec();
    });
}

// Registers the basic, miscellaneous, table and default-value settings, the application settings,
// the contribution overview and the printer setup.
void registerSettingsHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };

    on("CreateBasisinstellingen", [&window] {
        Session& s = window.session();
        {
            // The page receives a callback that resets the bookkeeping when a switch requires it.
            // The inner scope destroys the page before the switches are reloaded.
            TBasicSettingsPage page(
                s.systeem().dbleden(), s.systeem().systeemvar(),
                [&s] { return resetBookkeepingForSwitch(s); }, &window);
            page.exec();
        }
        // Whether stored or not, the commands follow the switches as they are now.
        s.toegang().amMain().loadSwitches(s.systeem().systeemvar());
        // The menu is rebuilt only after the switches are loaded, so it shows the commands they
        // now allow.
        window.buildMenu();
    });

    // Shared by three dialog modes. Only an accepted dialog refreshes the association shown, the
    // menu and the period letters; a cancelled one changes nothing visible.
    const auto divInst = [&window](TDivInstDlg::Mode mode) {
        Session& s = window.session();
        TDivInstDlg dlg(s.systeem(), s.config(), mode, &window);
        if (dlg.exec() != QDialog::Accepted)
            return;
        window.showAssociation();
        window.buildMenu();
        s.leden().herleesperiodeletters();
    };
    on("CreateDiverseInstellingen", [divInst] { divInst(TDivInstDlg::Mode::Algemeen); });
    on("CreateWijzevanberekening",
       [divInst] { divInst(TDivInstDlg::Mode::Contributieberekening); });
    on("CreateBetaalperioden", [divInst] { divInst(TDivInstDlg::Mode::Betaalperioden); });

    // openTables must succeed before the table dialog is shown. Its error is reported otherwise.
    const auto multInst = [&window](TMultInstDlg::Mode mode) {
        TMultInstDlg dlg(window.session().leden(), mode, &window);
        if (const Status st = dlg.openTables(); !st) {
            messages::show(st.error());
            return;
        }
        dlg.exec();
    };
    on("CreateOnderhoudTabellen", [multInst] { multInst(TMultInstDlg::Mode::Algemeen); });
    on("CreateContributieBedragcodes", [multInst] { multInst(TMultInstDlg::Mode::Bedragcodes); });
    on("CreateContributieLeeftijdsgroepen",
       [multInst] { multInst(TMultInstDlg::Mode::Leeftijdsgroepen); });

    on("CreateStandaardWaarden", [&window] {
        Session& s = window.session();
        TStandardDlg dlg(s.leden(), s.systeem().systeemvar(), &window);
        dlg.exec();
    });
    on("ActOverigeInstellingen", [&window] {
        bool restart = false;
        {
            TfrmAppInstellingen dlg(window.session().systeem(), &window);
            dlg.exec();
            // The flag is read while the dialog still exists. The window is closed only after the
            // dialog has been destroyed at the end of the scope.
            restart = dlg.restartRequired();
        }
        // The settings are read at start-up: after a change the program ends, as it said.
        if (restart)
            window.close();
    });
    on("actContributiebedragen", [&window] {
        // The overview is computed before any dialog appears, so a database error is reported
        // without asking for print options.
        auto rows = contribution::overview(window.session().systeem().dbleden());
        if (!rows) {
            messages::show(rows.error());
            return;
        }
        PrintJob job;
        job.ctitel = QString::fromLatin1(contribution::kOverviewList);
        job.nprintmode = PrintJob::Output::Screen;
        // The print job starts with the overview's title and output to screen. The user may change
        // these, and cancelling the options dialog ends the command.
        if (!printoptions::ask(&window,
                               QStringLiteral("Afdrukken van overzicht contributiebedragen"), job))
            return;
        TableRecords records = contribution::overviewRecords(*rows);
        TPrintingDlg::printList(&window, job, records);
    });
}

// Registers the member lists and labels, the list and label layouts, the combination layouts, and
// the printer setup.
void registerReportHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };
    // With huidigLid set, the dialog is limited to the member on the open card. Without it, the
    // dialog covers the usual selection.
    const auto printDlg = [&window](TPrintDlg::Mode modus, bool huidigLid) {
        Session& s = window.session();
        std::optional<qint32> lid;
        if (huidigLid) {
            CachedDataset& kaart = s.leden().MutatieLeden();
            // Requires an open card window and an open, non-empty MutatieLeden. Otherwise the user
            // is told to open a card first and no dialog appears.
            if (!TLedenScherm::instance() || !kaart.isOpen() || kaart.recordCount() == 0) {
                messages::information(
                    QStringLiteral("Tolvane"),
                    QStringLiteral("Open eerst de lidkaart van het lid wiens etiket u "
                                   "wilt afdrukken."));
                return;
            }
            lid = kaart.value(QStringLiteral("RECORD_ID")).toInt();
        }
        TPrintDlg dlg(s.leden(), s.systeem().systeemvar(), modus, &window);
        // The help context is chosen by mode: labels get 567 and every other mode gets 869.
        THelpWindow::setContext(&dlg, modus == TPrintDlg::Mode::Labels ? 567 : 869);
        if (lid)
            dlg.setSingleMember(*lid);
        dlg.exec();
    };
    on("actLidAfdrukkenLijsten", [printDlg] { printDlg(TPrintDlg::Mode::MemberList, false); });
    on("actLidAfdrukkenEtiketten", [printDlg] { printDlg(TPrintDlg::Mode::Labels, false); });
    on("actEtiketHuidigeLidkaart", [printDlg] { printDlg(TPrintDlg::Mode::Labels, true); });
    // The mode = mode init-capture is needed because C++17 lambdas cannot capture structured
    // bindings directly. ActInstEtiketten passes 1 and gets help context 763, while ActInstLijsten
    // passes 0 and gets 755.
    for (const auto& [command, mode] :
         {std::pair{"ActInstLijsten", 0}, std::pair{"ActInstEtiketten", 1}})
        on(command, [&window, mode = mode] {
            Session& s = window.session();
            TInstRepDlg dlg(s.report(), s.leden(), mode, &window);
            THelpWindow::setContext(&dlg, mode == 1 ? 763 : 755);
            dlg.exec();
        });
    // Same init-capture pattern. cmfactuur gets help context 765, and cmnota and cmdonatie both
    // get 764.
    for (const auto& [command, mode] :
         {std::pair{"ActOlaVoorNota", reports::tcombimode::cmnota},
          std::pair{"ActOlaVoorDonatie", reports::tcombimode::cmdonatie},
          std::pair{"ActOlaNotaFacturen", reports::tcombimode::cmfactuur}})
        on(command, [&window, mode = mode] {
            TCombiDlg dlg(window.session().systeem().systeemvar(), mode, &window);
            THelpWindow::setContext(&dlg, mode == reports::tcombimode::cmfactuur ? 765 : 764);
            dlg.exec();
        });
    on("actInstPrinter", [&window] {
        Session& s = window.session();
        // The printer dialog is given the configuration's ini path along with the system
        // variables.
        TPrinterDlg dlg(s.systeem().systeemvar(), s.config().iniPath, &window);
        THelpWindow::setContext(&dlg, 754);
        dlg.exec();
    });
}

} // namespace

// The actions on many members at once, the exports and the changed-records exchange.
void registerBulkHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };
    // A bulk action rereads the member caches, which would throw away an edit on the card.
    const auto cardBusy = [] {
        // Returns true, after a message, while the open card holds an edit. Callers then return
        // without doing anything.
        if (TLedenScherm* k = TLedenScherm::instance(); k && k->kaart().bewerken()) {
            messages::information(
                QStringLiteral("Tolvane"),
                QStringLiteral("Sla de huidige wijzigingen op de ledenkaart eerst op."));
            return true;
        }
        return false;
    };
    // Runs the selection dialog in the given mode. The member caches are reread only when the
    // dialog is accepted, and a failed reread is shown.
    const auto bulk = [&window, cardBusy](TSelOptDlg::Mode mode) {
        if (cardBusy())
            return;
        Session& s = window.session();
        TSelOptDlg dlg(s.leden(), s.systeem().systeemvar(), mode, &window);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        if (dlg.exec() == QDialog::Accepted)
            if (const Status st = s.leden().refreshleden(); !st)
                messages::show(st.error());
    };
    on("ActMerken", [bulk] { bulk(TSelOptDlg::Mode::somerken); });
    on("ActTellen", [bulk] { bulk(TSelOptDlg::Mode::sotellen); });
    on("ActExporteren", [bulk] { bulk(TSelOptDlg::Mode::soexporteren); });
    on("ActOpzeggenOverzetten", [bulk] { bulk(TSelOptDlg::Mode::soopzeggenoverzetten); });
    on("ActCollectiefWijzigen", [bulk] { bulk(TSelOptDlg::Mode::socollectiefwijzigen); });
    on("ActGroepsSamenstelling", [&window, bulk] {
        // Refuses only when the query succeeded and found no groups. If the query itself fails,
        // the dialog still opens.
        auto groups = members::zijnErGroepen(window.session().leden().database());
        if (groups && !*groups) {
            messages::error(QStringLiteral("Er zijn geen groepen aanwezig."));
            return;
        }
        bulk(TSelOptDlg::Mode::sogroepssamenstelling);
    });
    on("actExportNotas", [bulk] { bulk(TSelOptDlg::Mode::soExportNotas); });
    on("ActImportLeden", [bulk] { bulk(TSelOptDlg::Mode::soimporteren); });
    // Removing cancellations follows the same pattern: refused while the card is busy, and the
    // member caches are reread after acceptance.
    on("actVerwijderOpzeggingen", [&window, cardBusy] {
        if (cardBusy())
            return;
        Session& s = window.session();
        TDelOpzegDlg dlg(s.leden(), &window);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        if (dlg.exec() == QDialog::Accepted)
            if (const Status st = s.leden().refreshleden(); !st)
                messages::show(st.error());
    });
    // The changed-records exchange is refused while the card is busy. No reread follows this
    // dialog.
    on("ActGewijzigdeRecords", [&window, cardBusy] {
        if (cardBusy())
            return;
        Session& s = window.session();
        TfrmBeheerGewijzigdeRecords dlg(s.leden(), s.systeem().systeemvar(), &window);
        dlg.exec();
    });
    on("ActActivateHistory", [&window, cardBusy] {
        if (cardBusy())
            return;
        // Nothing is changed unless the user confirms the reactivation of all history members.
        if (!MessageService::instance().askYesNo(
                QStringLiteral("Met deze actie worden alle leden uit de historie weer actief "
                               "gemaakt.\n\r\n\rWilt U dit inderdaad doen?")))
            return;
        Session& s = window.session();
        // Returns either a result or an error. On an error, the caches are not reread and no
        // success message appears.
        auto n = members::bulk::activateHistory(s.systeem().dbleden());
        if (!n) {
            messages::error(QStringLiteral("Fout bij activeren leden: ") +
                            messages::resolve(n.error()));
            return;
        }
        // The reread runs before the success message. If it fails, its error is shown and the
        // success message still follows.
        if (const Status st = s.leden().refreshleden(); !st)
            messages::show(st.error());
        messages::applicationInformation(
            QStringLiteral("Alle historische leden zijn weer actief gemaakt."));
    });
    // The bookkeeping exports: format and file (for the ledger mutations also the period and the
    // accounts) in the export window.
    const auto ledger = [&window](ledgerexport::Kind kind) {
        // Every bookkeeping export kind opens the selection dialog in export-bookkeeping mode,
        // with that kind passed in. The member caches are not reread afterwards.
        Session& s = window.session();
        TSelOptDlg dlg(s.leden(), s.systeem().systeemvar(), TSelOptDlg::Mode::soExportBoekhouding,
                       &window, kind);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        dlg.exec();
    };
    on("actExportBalans", [ledger] { ledger(ledgerexport::Kind::Balans); });
    on("actExportVerliesWinst", [ledger] { ledger(ledgerexport::Kind::VerliesWinst); });
    on("actExportGrootboekmutaties", [ledger] { ledger(ledgerexport::Kind::Grootboekmutaties); });
    on("actExportSaldilijst", [ledger] { ledger(ledgerexport::Kind::Saldilijst); });
    on("actExportVastegegevens", [ledger] { ledger(ledgerexport::Kind::Vastegegevens); });
    on("actExportAfschrijvingen", [ledger] { ledger(ledgerexport::Kind::Afschrijvingen); });
    on("actExportCrediteuren", [ledger] { ledger(ledgerexport::Kind::Crediteuren); });
}

// Entry point: registers the general commands and then calls each area's register function.
void registerCommandHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };

    // Start and end
    on("CloseApplication", [&window] { window.close(); });
    // Behaves exactly like CloseApplication and closes the main window.
    on("ActLidKaartEindeApp", [&window] { window.close(); });
    on("CreateInfo", [&window] {
        TIntroDlg dlg(&window);
        THelpWindow::setContext(&dlg, 873);
        // The information dialog shows the LaatstGebruikt value of the Basis system variables.
        dlg.showAsInformation(window.session().systeem().systeemvar().getsysvar(
            QStringLiteral("Basis"), QStringLiteral("LaatstGebruikt")));
    });

    // Users and rights
    on("CreateGebruikersBeheer", [&window] {
        TGebruikersDlg dlg(window.session().gebruikers(), &window);
        dlg.exec();
    });

    // Child windows
    on("VensterTrapsgewijs",
       [&window] { window.arrangeChildWindows(TMainForm::Arrangement::Cascade); });
    on("VensterNaastElkaar",
       [&window] { window.arrangeChildWindows(TMainForm::Arrangement::SideBySide); });
    on("VensterOnderElkaar",
       [&window] { window.arrangeChildWindows(TMainForm::Arrangement::OneAboveOther); });

    // Help: "Inhoud" is the contents page.
    on("ActHelp", [&window] { THelpWindow::showContext(0, &window); });
    on("actHelpInhoud", [&window] { THelpWindow::showContext(0, &window); });
    on("actHelpGebruikteTermen", [&window] { THelpWindow::showContext(0, &window); });
    // Action4 opens remote support through openRemoteSupport.
    on("Action4", [&window] { openRemoteSupport(window); });

    // Saved selections
    on("CreateLedenSelecties", [&window] {
        Session& s = window.session();
        // The selectable fields come from the member data. If collecting them fails, the error is
        // shown and no dialog opens.
        auto fields = members::selectieVelden(s.leden());
        if (!fields) {
            messages::show(fields.error());
            return;
        }
        // Group use in member selections follows the Diversen/UseGroepen switch. Invoice
        // selections below always pass false.
        TSelectieDlg dlg(s.systeem().dbleden(), selections::Mode::Leden, *fields,
                         s.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                              QStringLiteral("UseGroepen")),
                         &window);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        dlg.exec();
    });
    on("CreateNotaselecties", [&window] {
        Session& s = window.session();
        // Invoice selections take their fields from the V_NOTA relation.
        auto fields = selections::fieldsOfRelation(s.systeem().dbleden(), QStringLiteral("V_NOTA"));
        if (!fields) {
            messages::show(fields.error());
            return;
        }
        TSelectieDlg dlg(s.systeem().dbleden(), selections::Mode::Notas, *fields, false, &window);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        dlg.exec();
    });

    // Backup and restore
    on("actBackup", [&window] {
        TfrmBackup dlg(window.session(), &window);
        THelpWindow::setContext(&dlg, TfrmBackup::helpContext);
        dlg.exec();
    });
    on("actRestore", [&window] {
        TfrmRestore dlg(window.session(), &window);
        THelpWindow::setContext(&dlg, TfrmRestore::helpContext);
        dlg.exec();
    });
    on("ActOnOffAutobackup", [&window] {
        TdlgOnOffAutoBackup dlg(window.session(), &window);
        dlg.exec();
    });

    // Settings switches
    on("actOnOffIBANcheck", [&window] {
        // This switch dialog receives only the configuration's ini path, not the session.
        TdlgOnOffIBANmessage dlg(window.session().config().iniPath, &window);
        dlg.exec();
    });

    // The area registrations run after the general commands above.
    registerMemberHandlers(window, commands);
    registerFederationHandlers(window, commands);
    registerSettingsHandlers(window, commands);
    registerReportHandlers(window, commands);
    registerLedgerHandlers(window, commands);
    registerBulkHandlers(window, commands);
    registerPaymentHandlers(window, commands);
}
