/*
 * Declares the user-management dialog. It holds references to a TdmGebruikers and a CachedDataset
 * of users, and builds its three pages through the makeXPage helpers. Private handlers cover
 * adding, deleting, confirming, page switching, moving rights between the available and granted
 * lists, and navigation. It overrides closeEvent and reject, so every way of closing the window
 * passes through this class.
 */
#pragma once

#include <QDialog>

class CachedDataset;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class QWidget;
class TdmGebruikers;

// "Gebruikersbeheer": users, their rights and the failed-login log, on three pages.
class TGebruikersDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TGebruikersDlg(TdmGebruikers& gebruikers, QWidget* parent = nullptr);
    ~TGebruikersDlg() override;

    // Fixed help context number of this dialog, known at compile time.
    static constexpr int HelpContext = 468;

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* makeUsersPage();
    QWidget* makeRightsPage();
    QWidget* makeLogPage();

    void ToevoegenPBClick();
    void OkPBClick();
    void AnnulerenPBClick();
    void VerwijderenPBClick();
    void GebruikersDblClick();
    void PageChanged(int index);
    void RechtenOkPBClick();
    void moveRight(QListWidget* from, QListWidget* to);
    void LegenPBClick();
    void navigate(int how);

    void setAdding(bool adding);
    void updateControls();
    void reopenUsers();
    QString selectedUser() const;
    bool mayClose();

    // Held by reference, so the TdmGebruikers and the users dataset below must outlive the dialog.
    TdmGebruikers& m_dm;
    CachedDataset& m_users;
    QTabWidget* m_tabs;
    QLabel* m_navigatorCaption;
    // users page
    QTableView* m_usersView;
    QWidget* m_addPanel;
    QLineEdit* m_name;
    QPushButton* m_add;
    QPushButton* m_delete;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    // Plain flag that starts false, as m_closeAsked does, through its default member initialiser.
    bool m_adding = false;
    // rights page
    QString m_rightsUser;
    QListWidget* m_available;
    QListWidget* m_granted;
    // log page
    QTableView* m_logView;
    bool m_closeAsked = false;
};
