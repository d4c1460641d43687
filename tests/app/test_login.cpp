/*
 * Tests the startup login without windows: ScriptedPrompts answers the login page and the retype
 * page from lists, and ScriptedMessageService answers questions and records notices. Each case
 * then reads the GEBRUIKERS row back through stored(), for the plain password WACHTWOORD and the
 * hash PHASH, and reads the failed-login log through failedLogins(). loginAtStartup is
 * data-driven: each row gives the setup, the access setting, what is typed, the expected outcome,
 * the messages, the log entries and the state of the password afterwards. The other tests call
 * TdmGebruikers and TdmToegang directly for the access-control rule, adding, protecting, granting
 * and revoking, passwords and the log.
 */
#include "app/Login.h"
#include "app/Session.h"
#include "app/TBCrypt.h"
#include "app/TdmGebruikers.h"
#include "app/TdmToegang.h"
#include "core/MessageService.h"
#include "core/Procedures.h"
#include "core/TdmSysteem.h"
#include "tests/support/ScratchDatabase.h"

#include <QTest>

using testsupport::ScratchDatabase;

namespace {

// Answers the login pages from a script. "<cancel>" cancels a page.
class ScriptedPrompts : public login::Prompts
{
public:
    // value() gives an empty string for a missing entry, so a list with fewer than two items
    // answers with empty name and password.
    QStringList loginAnswer; // name, password; or {"<cancel>"}
    QStringList retypes;
    int loginShown = 0;
    // Count how often each page was asked for; loginAtStartup checks that the login page was shown
    // once or not at all.
    int retypeShown = 0;

    std::optional<Entered> logingebruiker() override
    {
        ++loginShown;
        if (loginAnswer.value(0) == u"<cancel>")
            return std::nullopt;
        return Entered{loginAnswer.value(0), loginAnswer.value(1)};
    }
    std::optional<QString> nieuwwachtwoord() override
    {
        ++retypeShown;
        // Answers are used in order; once they run out, every further retype counts as a cancel.
        const QString next = retypes.isEmpty() ? QStringLiteral("<cancel>") : retypes.takeFirst();
        if (next == u"<cancel>")
            return std::nullopt;
        return next;
    }
};

// exists is set only when the row was found; a failed query and a missing user both leave every
// field empty or false.
struct Stored
{
    QString plain;
    QString hash;
    bool exists = false;
};

Stored stored(Database& db, const QString& name)
{
    Stored s;
    auto row = db.selectFirst({"select WACHTWOORD, PHASH from GEBRUIKERS where NAAM = ?", {name}});
    if (row.ok() && row->has_value()) {
        s.exists = true;
        s.plain = (*row)->value(0).toString();
        s.hash = (*row)->value(1).toString();
    }
    return s;
}

// LOGIN_ID breaks ties between entries with the same date and time. A failed query gives an empty
// list.
QStringList failedLogins(Database& db)
{
    QStringList names;
    auto rows = db.select({"select GEBRUIKER from V_LOGIN order by DATUM, TIJD, LOGIN_ID"});
    if (rows.ok())
        for (const QSqlRecord& r : *rows)
            names << r.value(0).toString();
    return names;
}

} // namespace

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void loginAtStartup_data();
    void loginAtStartup();
    void convertedPasswordWorksNextTime();
    void accessControlRule();
    void addedUserGetsEveryRight();
    void administratorIsProtected();
    void duplicateUser();
    void grantRevokeAndClear();
    void failedLoginLog();
};

// Each row adds one startup case to loginAtStartup. The login column is left empty for cases where
// the login page must not be shown.
void TestLogin::loginAtStartup_data()
{
    QTest::addColumn<QString>("setup");     // PIET's password: none, hash, plain, garbage
    QTest::addColumn<int>("access");        // Toegang/Aanmelden: 1 on, 0 off, -1 not set
    QTest::addColumn<QStringList>("login"); // typed name and password, or "<cancel>"
    QTest::addColumn<QStringList>("retypes");
    QTest::addColumn<bool>("saveAnswer");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("currentUser");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("failed"); // names in the failed-login log
    QTest::addColumn<QString>(
        "afterwards"); // PIET's password afterwards: none, hash, plain, as before

    const QStringList none;
    const QString wrongPass = QStringLiteral("Het wachtwoord is onjuist.");
    QTest::newRow("no access control")
        << "none" << -1 << none << none << false << true << "beheerder" << none << none << "none";
    QTest::newRow("right password") << "hash" << 1 << QStringList{"PIET", "GEHEIM"} << none << false
                                    << true << "PIET" << none << none << "hash";
    // The current user keeps the case as typed, "piet".
    QTest::newRow("name without regard to case")
        << "hash" << 1 << QStringList{"piet", "GEHEIM"} << none << false << true << "piet" << none
        << none << "hash";
    QTest::newRow("name and password trimmed")
        << "hash" << 1 << QStringList{" PIET ", " GEHEIM "} << none << false << true << "PIET"
        << none << none << "hash";
    QTest::newRow("wrong password")
        << "hash" << 1 << QStringList{"PIET", "FOUT"} << none << false << false << QString()
        << QStringList{wrongPass} << QStringList{"PIET"} << "hash";
    QTest::newRow("unknown user") << "hash" << 1 << QStringList{"KLAAS", "X"} << none << false
                                  << false << QString()
                                  << QStringList{"De gebruiker KLAAS is onbekend."}
                                  << QStringList{"KLAAS"} << "hash";
    // A name of 24 characters, the length of the login name box, is logged as unknown in full.
    QTest::newRow("name longer than any user")
        << "hash" << 1 << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWX", "X"} << none << false << false
        << QString() << QStringList{"De gebruiker ABCDEFGHIJKLMNOPQRSTUVWX is onbekend."}
        << QStringList{"ABCDEFGHIJKLMNOPQRSTUVWX"} << "hash";
    QTest::newRow("login cancelled") << "hash" << 1 << QStringList{"<cancel>"} << none << false
                                     << false << QString() << none << none << "hash";
    QTest::newRow("no password, none typed") << "none" << 1 << QStringList{"PIET", ""} << none
                                             << false << true << "PIET" << none << none << "none";
    QTest::newRow("no password, chooses one")
        << "none" << 1 << QStringList{"PIET", "NIEUW"} << QStringList{"NIEUW"} << true << true
        << "PIET" << none << none << "hash";
    // The first two retypes differ from NIEUW and each show the wrong-password message; the third
    // matches.
    QTest::newRow("new password repeated wrongly twice")
        << "none" << 1 << QStringList{"PIET", "NIEUW"} << QStringList{"NIEW", "NIEUWW", "NIEUW"}
        << true << true << "PIET" << QStringList{wrongPass, wrongPass} << none << "hash";
    // A cancelled retype still shows one wrong-password message, and no password is stored.
    QTest::newRow("new password page cancelled")
        << "none" << 1 << QStringList{"PIET", "NIEUW"} << QStringList{"<cancel>"} << false << false
        << QString() << QStringList{wrongPass} << none << "none";
    // Declining the question whether to save the new password ends the startup without login and
    // stores nothing.
    QTest::newRow("saving the new password declined")
        << "none" << 1 << QStringList{"PIET", "NIEUW"} << QStringList{"NIEUW"} << false << false
        << QString() << none << none << "none";
    QTest::newRow("plain password converted") << "plain" << 1 << QStringList{"PIET", "OUD"} << none
                                              << false << true << "PIET" << none << none << "hash";
    // A stored plain "oud" does not match the typed "OUD": the comparison respects case, and the
    // plain password stays.
    QTest::newRow("plain password differs in case")
        << "plainlower" << 1 << QStringList{"PIET", "OUD"} << none << false << false << QString()
        << QStringList{wrongPass} << QStringList{"PIET"} << "plain";
    // An unreadable hash gives a connection error rather than a wrong-password message, and no
    // failed-login entry.
    QTest::newRow("unreadable stored hash")
        << "garbage" << 1 << QStringList{"PIET", "GEHEIM"} << none << false << false << QString()
        << QStringList{"Fout bij aanmaken van de connectie met de database."} << none << "garbage";
    // Login is switched off, yet the administrator has a password; the case expects no login and a
    // failed-login entry for beheerder.
    QTest::newRow("no access control, administrator has a password")
        << "adminpw" << 0 << none << none << false << false << QString() << none
        << QStringList{"beheerder"} << "none";
    QTest::newRow("no administrator") << "noadmin" << 0 << none << none << false << false
                                      << QString() << none << QStringList{"beheerder"} << "none";
}

void TestLogin::loginAtStartup()
{
    QFETCH(QString, setup);
    QFETCH(int, access);
    QFETCH(QStringList, login);
    QFETCH(QStringList, retypes);
    QFETCH(bool, saveAnswer);
    QFETCH(bool, loggedIn);
    QFETCH(QString, currentUser);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, failed);
    QFETCH(QString, afterwards);

    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    Database& main = session.systeem().dbleden();
    TdmGebruikers& users = session.gebruikers();
    QVERIFY(users.addUser(QStringLiteral("PIET")));
    // Hashed with a second argument of 4, so a hash the login writes later, starting $2a$12$,
    // differs from it.
    const QString geheimHash = *TBCrypt::HashPassword(QStringLiteral("GEHEIM"), 4);
    if (setup == u"hash" || setup == u"garbage")
        QVERIFY(main.execute({"update GEBRUIKERS set PHASH = ? where NAAM = 'PIET'",
                              {setup == u"hash" ? geheimHash : QStringLiteral("geen-hash")}}));
    if (setup == u"plain" || setup == u"plainlower")
        QVERIFY(
            main.execute({"update GEBRUIKERS set WACHTWOORD = ? where NAAM = 'PIET'",
                          {setup == u"plain" ? QStringLiteral("OUD") : QStringLiteral("oud")}}));
    if (setup == u"adminpw")
        QVERIFY(users.setPassword(QStringLiteral("BEHEERDER"), QStringLiteral("X")));
    if (setup == u"noadmin")
        QVERIFY(main.execute({"delete from GEBRUIKERS where NAAM = 'BEHEERDER'"}));
    // Access -1 leaves the setting untouched. For adminpw, switching login off is refused because
    // the administrator has a password, which the || accepts.
    if (access >= 0)
        QVERIFY(users.setAccessControl(access == 1) || setup == u"adminpw");
    // Bypasses that refusal by writing Aanmelden as "0" straight into the settings.
    if (setup == u"adminpw")
        QVERIFY(session.systeem().systeemvar().write(
            QStringLiteral("Toegang"), QStringLiteral("Aanmelden"), QStringLiteral("0")));
    // PIET is removed again, so only the administrator exists, without a password.
    if (setup == u"none" && access < 0)
        QVERIFY(main.execute({"delete from GEBRUIKERS where NAAM = 'PIET'"}));
    const Stored before = stored(main, QStringLiteral("PIET"));

    ScriptedMessageService shown;
    // The single answer is for the question whether to store a newly chosen password.
    shown.setNextAnswer(saveAnswer ? MessageService::Answer::Yes : MessageService::Answer::No);
    ScriptedPrompts prompts;
    prompts.loginAnswer = login;
    prompts.retypes = retypes;
    const login::Outcome outcome = login::loginAtStartup(session.toegang(), users, prompts);

    QCOMPARE(outcome == login::Outcome::LoggedIn, loggedIn);
    QCOMPARE(prompts.loginShown, login.isEmpty() ? 0 : 1);
    if (loggedIn) {
        QVERIFY(session.toegang().currentuser.has_value());
        QCOMPARE(session.toegang().currentuser->username, currentUser);
    }
    QStringList texts;
    // Questions are filtered out, so only notices and errors are compared with the expected
    // messages.
    for (const auto& s : shown.shown())
        if (s.kind != MessageService::Kind::Question)
            texts << s.text;
    QCOMPARE(texts, messages);
    QCOMPARE(failedLogins(main), failed);

    const Stored after = stored(main, QStringLiteral("PIET"));
    if (afterwards == u"none") {
        QVERIFY(after.plain.isEmpty());
        QVERIFY(after.hash.isEmpty());
    } else if (afterwards == u"hash") {
        QVERIFY(after.plain.isEmpty());
        QCOMPARE(after.hash.size(), 60);
        // An unchanged hash means the stored one was kept; only a changed one was written by this
        // login.
        if (after.hash != before.hash) {
            // A hash the login wrote: cost 12 of the typed password.
            QVERIFY(after.hash.startsWith(QStringLiteral("$2a$12$")));
            QVERIFY(*TBCrypt::CheckPassword(login.value(1).trimmed(), after.hash));
        }
    } else if (afterwards == u"plain") {
        // The plain branch compares only WACHTWOORD; the else branch, used for garbage, compares
        // only PHASH.
        QCOMPARE(after.plain, before.plain);
    } else {
        QCOMPARE(after.hash, before.hash);
    }
}

void TestLogin::convertedPasswordWorksNextTime()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    QVERIFY(users.addUser(QStringLiteral("PIET")));
    QVERIFY(session.systeem().dbleden().execute(
        {"update GEBRUIKERS set WACHTWOORD = 'OUD' where NAAM = 'PIET'"}));
    // The first successful check with plain OUD returns 1 and replaces it with a cost-12 hash.
    QCOMPARE(*users.wachtwoordcontrole(QStringLiteral("PIET"), QStringLiteral("OUD")), 1);
    const Stored first = stored(session.systeem().dbleden(), QStringLiteral("PIET"));
    QVERIFY(first.hash.startsWith(QStringLiteral("$2a$12$")));
    // The name is matched without regard to case; the password is not, so "oud" gives -1.
    QCOMPARE(*users.wachtwoordcontrole(QStringLiteral("piet"), QStringLiteral("OUD")), 1);
    QCOMPARE(*users.wachtwoordcontrole(QStringLiteral("PIET"), QStringLiteral("oud")), -1);
    // A second successful check leaves the hash as written the first time.
    QCOMPARE(stored(session.systeem().dbleden(), QStringLiteral("PIET")).hash, first.hash);
}

// With only an administrator without a password, nobody needs to log in; a second user makes login
// required. The Aanmelden setting then decides either way. Once it is cleared and PIET is deleted,
// login is not required again.
void TestLogin::accessControlRule()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmToegang& toegang = session.toegang();
    TdmGebruikers& users = session.gebruikers();
    // One user without password: nobody needs to log in.
    QVERIFY(!toegang.probeAccessControl());
    QVERIFY(users.addUser(QStringLiteral("PIET")));
    QVERIFY(toegang.probeAccessControl());
    QVERIFY(users.setAccessControl(false));
    QVERIFY(!toegang.probeAccessControl());
    QVERIFY(users.setAccessControl(true));
    QVERIFY(toegang.probeAccessControl());
    // Cleared with an empty string so that deleting PIET alone decides the next probe.
    QVERIFY(session.systeem().systeemvar().write(QStringLiteral("Toegang"),
                                                 QStringLiteral("Aanmelden"), QString()));
    QVERIFY(users.deleteUser(QStringLiteral("PIET")));
    QVERIFY(!toegang.probeAccessControl());
    // An administrator with a password always gets the login page...
    QVERIFY(users.setPassword(QStringLiteral("BEHEERDER"), QStringLiteral("X")));
    QVERIFY(toegang.probeAccessControl());
    // ...and then the login cannot be switched off.
    const Status off = users.setAccessControl(false);
    QVERIFY(!off);
    QVERIFY(off.error().messageId.contains(QStringLiteral("beheerder")));
    QVERIFY(toegang.probeAccessControl());
}

// Every right comes from laadRechten, 22 in all. A new user gets all of them. " jan " is trimmed
// and upper-cased to JAN.
void TestLogin::addedUserGetsEveryRight()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    const QStringList all = *users.laadRechten();
    QCOMPARE(all.size(), 22);
    QVERIFY(all.contains(QStringLiteral("Bond")));
    QVERIFY(all.contains(QStringLiteral("Nota's")));
    QVERIFY(users.addUser(QStringLiteral(" jan ")));
    QCOMPARE(*users.userNames(), (QStringList{"BEHEERDER", "JAN"}));
    QCOMPARE(*users.laadGebrRechten(QStringLiteral("JAN")), all);
    QCOMPARE(*users.laadGebrRechten(QStringLiteral("BEHEERDER")), all);
    // An empty name is refused, and so is this 11-character one.
    QVERIFY(!users.addUser(QString()));
    QVERIFY(!users.addUser(QStringLiteral("ELFTEKENSXX")));
}

void TestLogin::administratorIsProtected()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    // Lower case with a trailing space still names the administrator and is refused.
    const Status del = users.deleteUser(QStringLiteral("beheerder "));
    QVERIFY(!del);
    QCOMPARE(del.error().messageId, QStringLiteral("De beheerder kan niet verwijderd worden."));
    QVERIFY(!users.setRights(QStringLiteral("BEHEERDER"), {}));
    QVERIFY(!users.revokeRight(QStringLiteral("Beheerder"), QStringLiteral("Bond")));
    // Not even through the procedures directly.
    QVERIFY(procedures::callText(session.systeem().dbleden(), QStringLiteral("SP_GEBRUIKERS_DEL"),
                                 {QStringLiteral("BEHEERDER")}));
    QVERIFY(procedures::callText(session.systeem().dbleden(),
                                 QStringLiteral("SP_GEBR_RECHTEN_CLEAR"),
                                 {QStringLiteral("beheerder")}));
    QCOMPARE(*users.userNames(), QStringList{QStringLiteral("BEHEERDER")});
    QCOMPARE(users.laadGebrRechten(QStringLiteral("BEHEERDER"))->size(), 22);
}

void TestLogin::duplicateUser()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    QVERIFY(users.addUser(QStringLiteral("JAN")));
    // The name is matched without regard to case, so "jan" is refused with BestaatAl.
    const Status again = users.addUser(QStringLiteral("jan"));
    QVERIFY(!again);
    QCOMPARE(again.error().messageId, QStringLiteral("BestaatAl"));
    // The failed add changed nothing.
    QCOMPARE(users.laadGebrRechten(QStringLiteral("JAN"))->size(), 22);
}

void TestLogin::grantRevokeAndClear()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    QVERIFY(users.addUser(QStringLiteral("JAN")));
    QVERIFY(users.setRights(QStringLiteral("JAN"), {QStringLiteral("Help")}));
    QCOMPARE(*users.laadGebrRechten(QStringLiteral("JAN")), QStringList{QStringLiteral("Help")});
    // Both the user name and the right name are matched without regard to case; the right is
    // stored in its listed spelling, "Database Backup".
    QVERIFY(users.grantRight(QStringLiteral("jan"), QStringLiteral("database backup")));
    QVERIFY(users.grantRight(QStringLiteral("JAN"), QStringLiteral("Help")));
    // Granting Help again adds no duplicate; the list comes back as Database Backup before Help,
    // not in the order granted.
    QCOMPARE(*users.laadGebrRechten(QStringLiteral("JAN")),
             (QStringList{"Database Backup", "Help"}));
    QVERIFY(users.revokeRight(QStringLiteral("JAN"), QStringLiteral("HELP")));
    QCOMPARE(*users.laadGebrRechten(QStringLiteral("JAN")), QStringList{"Database Backup"});
    // A right that does not exist is refused, and an unknown user gives WrongUser.
    QVERIFY(!users.grantRight(QStringLiteral("JAN"), QStringLiteral("Vliegen")));
    const Status unknown = users.grantRight(QStringLiteral("KLAAS"), QStringLiteral("Help"));
    QVERIFY(!unknown);
    QCOMPARE(unknown.error().messageId, QStringLiteral("WrongUser"));

    QVERIFY(users.setPassword(QStringLiteral("JAN"), QStringLiteral("WELKOM")));
    Stored s = stored(session.systeem().dbleden(), QStringLiteral("JAN"));
    // setPassword stores only a hash and leaves the plain column empty.
    QVERIFY(s.plain.isEmpty());
    QVERIFY(*TBCrypt::CheckPassword(QStringLiteral("WELKOM"), s.hash));
    QVERIFY(users.clearPassword(QStringLiteral("JAN")));
    s = stored(session.systeem().dbleden(), QStringLiteral("JAN"));
    QVERIFY(s.plain.isEmpty() && s.hash.isEmpty());
    // Setting a password for a user who does not exist fails.
    QVERIFY(!users.setPassword(QStringLiteral("KLAAS"), QStringLiteral("X")));

    // Deleting a user takes its rights along.
    QVERIFY(users.deleteUser(QStringLiteral("JAN")));
    QCOMPARE(*users.userExists(QStringLiteral("JAN")), false);
    QCOMPARE(*session.systeem().dbleden().selectValue(
                 {"select count(*) from GEBRUIKERRECHTEN where NAAM = 'JAN'"}),
             QVariant(0));
}

void TestLogin::failedLoginLog()
{
    ScratchDatabase db;
    REQUIRE_SCRATCH(db);
    Session session;
    QVERIFY(session.start(db.writeIni()));
    TdmGebruikers& users = session.gebruikers();
    QVERIFY(users.recordFailedLogin(QStringLiteral("KLAAS")));
    // A 30-character name is stored cut to its first 24 characters.
    QVERIFY(users.recordFailedLogin(QString(30, u'X')));
    Database& main = session.systeem().dbleden();
    QCOMPARE(failedLogins(main), (QStringList{"KLAAS", QString(24, u'X')}));
    // Opened only to read the column order and the count, then closed before clearLog empties the
    // log.
    QVERIFY(users.LogLogin().open());
    QCOMPARE(users.LogLogin().fields().value(0).name, QStringLiteral("DATUM"));
    QCOMPARE(users.LogLogin().fields().value(1).name, QStringLiteral("TIJD"));
    QCOMPARE(users.LogLogin().recordCount(), 2);
    users.LogLogin().close();
    QVERIFY(users.clearLog());
    QVERIFY(failedLogins(main).isEmpty());
}

QTEST_GUILESS_MAIN(TestLogin)
#include "test_login.moc"
