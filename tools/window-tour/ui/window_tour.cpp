// Opens windows of the program one after another over an installation and saves a picture of
// each, with a list of the texts that do not fit their widget. For looking at the windows under
// a virtual display:
//
//   Xvfb :5 -screen 0 1366x768x24 &
//   DISPLAY=:5 build/bin/window_tour --ini DEMO/Tolvane.ini --out /tmp/tour [COMMAND...]
//
// Without commands it opens every command of the menu that has a window. A modal window is
// pictured while it is open and then cancelled; a child window after it opened, then closed.

#include "app/CommandManager.h"
#include "app/Session.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "app/ui/TMainForm.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTabBar>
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

// Texts whose widget is narrower or lower than the text needs.
QStringList cutTexts(QWidget* top)
{
    QStringList found;
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->width() <= 0)
            continue;
        QString text;
        QSize need;
        if (auto* l = qobject_cast<QLabel*>(w);
            l && !l->wordWrap() && !l->text().isEmpty() && l->pixmap().isNull()) {
            text = l->text();
            need = l->minimumSizeHint();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !b->text().isEmpty()) {
            text = b->text();
            need = b->minimumSizeHint();
        } else {
            continue;
        }
        if (w->width() + 1 < need.width() || w->height() + 1 < need.height())
            found << QStringLiteral("%1 \"%2\" %3x%4 < %5x%6")
                         .arg(QString::fromLatin1(w->metaObject()->className()), text)
                         .arg(w->width())
                         .arg(w->height())
                         .arg(need.width())
                         .arg(need.height());
    }
    for (QHeaderView* h : top->findChildren<QHeaderView*>()) {
        if (!h->isVisible() || h->orientation() != Qt::Horizontal || !h->model())
            continue;
        const QFontMetrics fm(h->font());
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i))
                continue;
            const QString t = h->model()->headerData(i, Qt::Horizontal).toString();
            if (!t.isEmpty() && h->sectionSize(i) < fm.horizontalAdvance(t) + 8)
                found << QStringLiteral("kolomkop \"%1\" %2 < %3")
                             .arg(t)
                             .arg(h->sectionSize(i))
                             .arg(fm.horizontalAdvance(t) + 8);
        }
    }
    return found;
}

// Accelerator letters ("&Opslaan") used more than once among the visible texts of a window.
QStringList doubleAccelerators(QWidget* top)
{
    QHash<QChar, QStringList> seen;
    auto note = [&seen](const QString& text) {
        const int at = text.indexOf(u'&');
        if (at >= 0 && at + 1 < text.size() && text[at + 1] != u'&')
            seen[text[at + 1].toLower()] << text;
    };
    for (QWidget* w : top->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(top))
            continue;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            note(b->text());
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            note(l->text());
        else if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i)
                note(t->tabText(i));
    }
    QStringList doubles;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value().size() > 1)
            doubles << it.value().join(QStringLiteral(" / "));
    return doubles;
}

void picture(const QString& folder, const QString& name, QWidget* w)
{
    const QString file = QDir(folder).filePath(safeName(name) + QStringLiteral(".png"));
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    screen->grabWindow(0).save(file);
    out() << "== " << name << " [" << w->metaObject()->className() << "] \"" << w->windowTitle()
          << "\" " << w->width() << 'x' << w->height() << " -> " << file << Qt::endl;
    for (const QString& c : cutTexts(w))
        out() << "   afgekapt: " << c << Qt::endl;
    for (const QString& d : doubleAccelerators(w))
        out() << "   sneltoets dubbel: " << d << Qt::endl;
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
                              QStringLiteral("actBackup"), QStringLiteral("actRestore")};

    CommandManager& manager = toegang.amMain();
    for (const QString& command : commands) {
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
            QTimer::singleShot(1200, &app, &QApplication::quit);
            app.exec();
            for (QMdiSubWindow* sub : mdi->subWindowList()) {
                picture(folder, command, sub->widget() ? sub->widget() : sub);
                sub->close();
            }
            app.processEvents();
        }
    }
    // Leaving without the closing questions of the main window.
    out().flush();
    std::_Exit(0);
}
