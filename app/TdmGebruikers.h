#pragma once

#include "core/CachedDataset.h"
#include "core/Database.h"
#include "core/Result.h"

#include <QObject>
#include <QStringList>
#include <memory>

// Users, their rights and the failed-login log: the lists the user-management window shows and
// every change to them. The window and tolvane-cli both go through here. User names are kept in
// upper case; the administrator "BEHEERDER" is never removed and its rights never change.
class TdmGebruikers : public QObject
{
    Q_OBJECT
public:
    // Outcome of a password check.
    enum Code { UnknownUser = -2, WrongPassword = -1, NoPassword = 0, Correct = 1 };

    TdmGebruikers(Database& main, Database& access, QObject* parent = nullptr);
    ~TdmGebruikers() override;

    static TdmGebruikers* instance();
    static QString administrator() { return QStringLiteral("BEHEERDER"); }
    static bool isAdministrator(const QString& name);
    // The longest user name the table holds.
    static constexpr int MaxNameLength = 10;
    // The longest name or password the login page takes.
    static constexpr int MaxLoginLength = 24;

    CachedDataset& Gebruikers() { return *m_gebruikers; }
    CachedDataset& Rechten() { return *m_rechten; }
    CachedDataset& LogLogin() { return *m_logLogin; }

    // The password check: the name without regard to case. A plain password of an older version
    // that matches is replaced by its hash. Errors (the database, an unreadable stored hash)
    // come back as errors.
    Result<int> wachtwoordcontrole(const QString& name, const QString& password);
    // Records a failed login under the name that was tried; a failure here is ignored.
    Status recordFailedLogin(const QString& name);

    // Every right that exists (LaadRechten) and the rights of one user (LaadGebrRechten).
    Result<QStringList> laadRechten();
    Result<QStringList> laadGebrRechten(const QString& name);
    Result<QStringList> userNames();
    Result<bool> userExists(const QString& name);

    // A new user without password, with every right that exists now.
    Status addUser(const QString& name);
    Status deleteUser(const QString& name);
    // Removes the password; the user chooses a new one at the next login.
    Status clearPassword(const QString& name);
    // Stores the hash of the password (cost 12) and no plain password.
    Status setPassword(const QString& name, const QString& password);
    // Replaces the user's rights by these, in this order.
    Status setRights(const QString& name, const QStringList& rights);
    Status grantRight(const QString& name, const QString& right);
    Status revokeRight(const QString& name, const QString& right);
    Status clearLog();

    // Switches the login on or off for every start, whatever the number of users (the setting
    // Toegang/Aanmelden). Off is refused while the administrator has a password: the silent
    // start as the administrator would then fail.
    Status setAccessControl(bool on);

    // The right of that description as stored (found without regard to case); empty if none.
    Result<QString> findRight(const QString& description);

private:
    Status changeRight(const QString& name, const QString& right, bool grant);
    Status call(const QString& procedure, const QStringList& values);

    Database& m_main;
    Database& m_access;
    std::unique_ptr<CachedDataset> m_gebruikers;
    std::unique_ptr<CachedDataset> m_rechten;
    std::unique_ptr<CachedDataset> m_logLogin;
};
