// Opens windows of the program one after another over an installation and saves a picture of
// each, with a list of the texts that do not fit their widget. For looking at the windows under
// a virtual display:
//
//   Xvfb :5 -screen 0 1366x768x24 &
//   DISPLAY=:5 build/bin/window_tour --ini DEMO/Tolvane.ini --out /tmp/tour [COMMAND...]
//
// Without commands it opens every command of the menu that has a window. "COMMAND+BUTTON" clicks
// a button of the child window first (actLedenScherm+EditSpB shows the card in edit mode). A modal
// window is pictured while it is open and then cancelled; a child window after it opened, then
// closed.

#include "app/CommandManager.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TMainForm.h"
#include "core/ui/LayoutChecks.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

namespace {

// Unbuffered, so that what was seen survives a window that hangs.
QTextStream& out()
{
    static QTextStream s(stderr);
    return s;
}

QString safeName(QString s)
{
    s.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    return s;
}

void picture(const QString& folder, const QString& name, QWidget* w)
{
    const QString file = QDir(folder).filePath(safeName(name) + QStringLiteral(".png"));
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(file);
    out() << "== " << name << " [" << w->metaObject()->className() << "] \"" << w->windowTitle()
          << "\" " << w->width() << 'x' << w->height() << " -> " << file << Qt::endl;
    for (const QString& c : layoutchecks::cutTexts(w))
        out() << "   afgekapt: " << c << Qt::endl;
    for (const QString& d : layoutchecks::doubleAccelerators(w))
        out() << "   sneltoets dubbel: " << d << Qt::endl;
    for (const QString& t : layoutchecks::tabOrderJumps(w))
        out() << "   tab terug: " << t << Qt::endl;
}

QStringList menuCommands(const QList<QAction*>& actions)
{
    QStringList names;
    for (QAction* a : actions) {
        if (a->menu())
            names += menuCommands(a->menu()->actions());
        else if (!a->isSeparator() && !a->objectName().isEmpty())
            names << a->objectName();
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QString ini;
    QString folder = QStringLiteral("/tmp/tour");
    QStringList commands;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--ini" && i + 1 < args.size())
            ini = args[++i];
        else if (args[i] == u"--out" && i + 1 < args.size())
            folder = args[++i];
        else
            commands << args[i];
    }
    QDir().mkpath(folder);
    Session session;
    if (!session.start(ini)) {
        out() << "De installatie opent niet." << Qt::endl;
        return 1;
    }
    TdmToegang& toegang = session.toegang();
    if (!toegang.probeAccessControl())
        static_cast<void>(toegang.logIn(session.gebruikers(), QStringLiteral("beheerder"), {}));
    TMainForm window(session);
    window.setup();
    window.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    window.show();
    app.processEvents();
    if (commands.isEmpty())
        commands = menuCommands(window.menuBar()->actions());
    const QStringList skip = {QStringLiteral("actAfsluiten"), QStringLiteral("actExit"),
                              QStringLiteral("actBackup"), QStringLiteral("actRestore"),
                              // Ends the program, whatever its window answers.
                              QStringLiteral("CloseApplication")};

    CommandManager& manager = toegang.amMain();
    for (const QString& step : commands) {
        // "COMMAND+BUTTON" clicks the named button of the child window before the picture, to
        // see a window in another mode ("actLedenScherm+EditSpB").
        const QString command = step.section(u'+', 0, 0);
        const QString click = step.section(u'+', 1);
        if (skip.contains(command))
            continue;
        out() << "-> " << command << Qt::endl;
        // Modal windows (one inside the other too) are pictured and cancelled from a timer
        // while the command waits in their event loop.
        int depth = 0;
        QTimer watch;
        watch.setInterval(700);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w != &window && qobject_cast<QDialog*>(w))
                        modal = w;
            if (!modal)
                return;
            picture(folder, command + (depth ? QStringLiteral("-%1").arg(depth) : QString()),
                    modal);
            ++depth;
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                out() << "   melding: " << box->text().replace(u'\n', u' ') << Qt::endl;
                if (QAbstractButton* b = box->button(QMessageBox::No))
                    b->click();
                else if (QAbstractButton* c = box->button(QMessageBox::Cancel))
                    c->click();
                else
                    box->reject();
            } else if (auto* d = qobject_cast<QDialog*>(modal)) {
                d->reject();
            } else {
                modal->close();
            }
        });
        watch.start();
        if (!manager.execute(command))
            out() << "-- " << command << ": niet uitgevoerd" << Qt::endl;
        for (int i = 0; i < 10; ++i)
            app.processEvents();
        watch.stop();
        auto* mdi = window.findChild<QMdiArea*>();
        if (mdi && !mdi->subWindowList().isEmpty()) {
            // A local loop: quitting the application would close the main window and ask.
            QEventLoop settle;
            QTimer::singleShot(1200, &settle, &QEventLoop::quit);
            settle.exec();
            for (QMdiSubWindow* sub : mdi->subWindowList()) {
                if (!click.isEmpty())
                    if (auto* b = sub->findChild<QAbstractButton*>(click)) {
                        b->click();
                        for (int i = 0; i < 10; ++i)
                            app.processEvents();
                    }
                picture(folder, step, sub->widget() ? sub->widget() : sub);
                sub->close();
            }
            app.processEvents();
        }
    }
    // Leaving without the closing questions of the main window.
    out().flush();
    std::_Exit(0);
}
