/*
 * Puts two pages into one TUserDlg that it owns: a login form with name and password, and a page
 * to type a new password a second time. Each prompt method shows its page and returns what was
 * typed, or nullopt when showPage reports false.
 */
#include "app/ui/TLoginPages.h"

#include "app/TdmGebruikers.h"
#include "app/ui/TUpperLineEdit.h"
#include "app/ui/TUserDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

TLoginPages::TLoginPages(QWidget* parent) : m_dlg(std::make_unique<TUserDlg>(parent))
{
    auto* login = new QWidget;
    login->setObjectName(QStringLiteral("AanmeldenPage"));
    // Name, password and retype boxes all accept at most TdmGebruikers::MaxLoginLength characters.
    m_userName = new TUpperLineEdit(TdmGebruikers::MaxLoginLength, login);
    m_userName->setObjectName(QStringLiteral("UserNameSLE"));
    m_password = new TUpperLineEdit(TdmGebruikers::MaxLoginLength, login);
    m_password->setObjectName(QStringLiteral("WachtwoordSLE"));
    m_password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout(login);
    form->addRow(QStringLiteral("Naam van de gebruiker"), m_userName);
    form->addRow(QStringLiteral("Wachtwoord"), m_password);
    m_dlg->addPage(loginPage(), login);

    auto* retype = new QWidget;
    retype->setObjectName(QStringLiteral("NieuwWachtwoordPage"));
    auto* text = new QLabel(
        QStringLiteral("U heeft een nieuw wachtwoord opgegeven. Voer dit nogmaals in ter controle"),
        retype);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    m_retype = new TUpperLineEdit(TdmGebruikers::MaxLoginLength, retype);
    m_retype->setObjectName(QStringLiteral("RetypeWachtWoordSLE"));
    m_retype->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(retype);
    layout->addWidget(text);
    layout->addWidget(m_retype);
    m_dlg->addPage(newPasswordPage(), retype);
}

TLoginPages::~TLoginPages() = default;

std::optional<login::Prompts::Entered> TLoginPages::logingebruiker()
{
    m_userName->setFocus();
    // When showPage reports false, nullopt tells the caller that the prompt was abandoned.
    if (!m_dlg->showPage(loginPage()))
        return std::nullopt;
    // The boxes are not cleared here, so a later prompt shows the previous name and password
    // again.
    return Entered{m_userName->text(), m_password->text()};
}

std::optional<QString> TLoginPages::nieuwwachtwoord()
{
    // Cleared on every call, so an earlier entry can never count as the confirmation.
    m_retype->clear();
    m_retype->setFocus();
    if (!m_dlg->showPage(newPasswordPage()))
        return std::nullopt;
    return m_retype->text();
}
