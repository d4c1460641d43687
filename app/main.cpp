#include "app/Config.h"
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

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvane"));
    QApplication::setOrganizationName(QStringLiteral("Tolvane"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Tolvane ledenadministratie"));
    parser.addHelpOption();
    const QCommandLineOption iniOption(QStringLiteral("ini"),
                                       QStringLiteral("Tolvane.ini die de database noemt."),
                                       QStringLiteral("bestand"));
    parser.addOption(iniOption);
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
    window.setup();
    splash.close();
    window.showMaximized();
    return app.exec();
}
