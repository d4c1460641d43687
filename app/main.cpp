#include "app/Backup.h"
#include "app/Config.h"
#include "app/QtTranslations.h"
#include "app/Session.h"
#include "app/SingleInstance.h"
#include "app/TdmToegang.h"
#include "app/ui/TIntroDlg.h"
#include "app/ui/TLoginPages.h"
#include "app/ui/TMainForm.h"
#include "app/ui/WidgetMessageService.h"
#include "core/Messages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QTextStream>
#include <QTimer>

int main(int argc, char** argv)
{
    QElapsedTimer sinceLaunch;
    sinceLaunch.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));
    // Dates "dd-mm-yyyy", "." for thousands and "," for decimals in every widget, whatever the
    // desktop is set to.
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    installDutchQtTranslations();

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tolvane ledenadministratie"));
    parser.addHelpOption();
    const QCommandLineOption iniOption(QStringLiteral("ini"),
                                       QStringLiteral("Tolvane.ini die de database noemt."),
                                       QStringLiteral("bestand"));
    parser.addOption(iniOption);
    // For the start-up benchmark: report the time until the main window shows, then end.
    QCommandLineOption measureOption(QStringLiteral("exit-when-shown"));
    measureOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(measureOption);
    parser.process(app);
    const QString iniPath = config::locate(parser.value(iniOption));

    // One running copy: a second start brings the first to the front and ends.
    SingleInstance single(iniPath);
    if (single.anotherIsRunning())
        return 0;
    single.listen();

    WidgetMessageService messageBoxes;
    MessageService::setInstance(&messageBoxes);

    Session session;
    TIntroDlg splash;
    splash.show();
    QApplication::processEvents();

    const Status started = session.start(iniPath);
    if (!started) {
        splash.close();
        messages::error(messages::resolve(started.error()) +
                        (started.error().detail.isEmpty()
                             ? QString()
                             : QStringLiteral("\n\n") + started.error().detail));
        return 1;
    }
    // The login: silent as the administrator without access control, else the login page.
    // A failed or cancelled login ends the program after its messages, without the closing work.
    {
        TLoginPages pages;
        if (login::loginAtStartup(session.toegang(), session.gebruikers(), pages) ==
            login::Outcome::Ended)
            return 1;
    }
    session.toegang().amMain().refresh();

    TMainForm window(session);
    QObject::connect(&single, &SingleInstance::raiseRequested, &window, [&window] {
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.raise();
        window.activateWindow();
    });
    TMainForm::setAutomaticBackup([&session] { return backup::makeAtShutdown(session); });
    window.setup();
    splash.close();
    window.showMaximized();
    if (parser.isSet(measureOption))
        QTimer::singleShot(0, &window, [&] {
            QTextStream(stdout) << "opstarttijd_ms " << sinceLaunch.elapsed() << Qt::endl;
            window.bCloseWhenPossible = true;
            window.close();
        });
    return app.exec();
}
