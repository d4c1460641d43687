#pragma once

#include "app/Login.h"

#include <memory>

class QLineEdit;
class QWidget;
class TUserDlg;

// The two login pages of the general dialog: "Aanmelden gebruiker" (name and password) and
// "Nieuw wachtwoord" (the new password typed again).
class TLoginPages : public login::Prompts
{
public:
    explicit TLoginPages(QWidget* parent = nullptr);
    ~TLoginPages() override;

    static QString loginPage() { return QStringLiteral("Aanmelden gebruiker"); }
    static QString newPasswordPage() { return QStringLiteral("Nieuw wachtwoord"); }

    // logingebruiker
    std::optional<Entered> logingebruiker() override;
    // nieuwwachtwoord
    std::optional<QString> nieuwwachtwoord() override;

    TUserDlg& dialog() { return *m_dlg; }

private:
    std::unique_ptr<TUserDlg> m_dlg;
    QLineEdit* m_userName;
    QLineEdit* m_password;
    QLineEdit* m_retype;
};
