#include "app/ui/CommandHandlers.h"

#include "app/CommandManager.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/ui/TGebruikersDlg.h"
#include "app/ui/THelpWindow.h"
#include "app/ui/TIntroDlg.h"
#include "app/ui/TMainForm.h"
#include "app/ui/TdlgOnOffAutoBackup.h"
#include "app/ui/TdlgOnOffIBANmessage.h"
#include "app/ui/TfrmBackup.h"
#include "app/ui/TfrmRestore.h"
#include "core/Messages.h"
#include "core/Selections.h"
#include "core/ui/TSelectieDlg.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "members/ui/TExtraVelden.h"
#include "core/TdmSysteem.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

void openRemoteSupport(TMainForm& window)
{
    const QString address = window.session().systeem().systeemvar().getsysvar(
        QStringLiteral("Help"), QStringLiteral("HulpOpAfstandAdres"));
    const QUrl url(address.trimmed());
    if (address.trimmed().isEmpty() || !url.isValid()) {
        messages::information(
            QStringLiteral("Tolvane"),
            QStringLiteral("Er is geen adres ingesteld voor het downloaden van "
                           "hulp op afstand (instelling Help/HulpOpAfstandAdres)."));
        return;
    }
    if (!QDesktopServices::openUrl(url))
        messages::information(QStringLiteral("Tolvane"),
                              QStringLiteral("De webbrowser kan niet worden geopend voor ") +
                                  address);
}

} // namespace

void registerCommandHandlers(TMainForm& window, CommandManager& commands)
{
    const auto on = [&commands](const char* name, CommandManager::Handler handler) {
        commands.setHandler(QString::fromLatin1(name), std::move(handler));
    };

    // Start and end
    on("CloseApplication", [&window] { window.close(); });
    on("ActLidKaartEindeApp", [&window] { window.close(); });
    on("CreateInfo", [&window] {
        TIntroDlg dlg(&window);
        THelpWindow::setContext(&dlg, 873);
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
    on("Action4", [&window] { openRemoteSupport(window); });

    // Saved selections
    on("CreateLedenSelecties", [&window] {
        Session& s = window.session();
        auto fields = members::selectieVelden(s.leden());
        if (!fields) {
            messages::show(fields.error());
            return;
        }
        TSelectieDlg dlg(s.systeem().dbleden(), selections::Mode::Leden, *fields,
                         s.systeem().systeemvar().readsysbool(QStringLiteral("Diversen"),
                                                              QStringLiteral("UseGroepen")),
                         &window);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        dlg.exec();
    });
    on("CreateNotaselecties", [&window] {
        Session& s = window.session();
        auto fields = selections::fieldsOfRelation(s.systeem().dbleden(), QStringLiteral("V_NOTA"));
        if (!fields) {
            messages::show(fields.error());
            return;
        }
        TSelectieDlg dlg(s.systeem().dbleden(), selections::Mode::Notas, *fields, false, &window);
        THelpWindow::setContext(&dlg, dlg.helpContext());
        dlg.exec();
    });

    // Member register
    on("actBeheerExtraVelden", [&window] {
        TExtraVelden dlg(window.session().leden(), &window);
        THelpWindow::setContext(&dlg, TExtraVelden::helpContext);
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
        TdlgOnOffIBANmessage dlg(window.session().config().iniPath, &window);
        dlg.exec();
    });
}
