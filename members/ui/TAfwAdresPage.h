#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class Ledenkaart;
class TUserDlg;

// The page "Afwijkende NAW gegevens" of the general dialog: the name and address that mail for
// the member's IBAN goes to.
class TAfwAdresPage : public QWidget
{
    Q_OBJECT
public:
    explicit TAfwAdresPage(Ledenkaart& kaart, QWidget* parent = nullptr);

    // Edits the deviating address of the card's member; true when it was stored.
    static bool bewerk(Ledenkaart& kaart, QWidget* parent);

    QLineEdit* veld(const QString& field) const;
    // OK: refuses a half address (the focus goes to the street).
    bool okCheck();
    // "&Verwijderen": asks, deletes on Yes; the dialog closes either way.
    void verwijder(TUserDlg& dlg);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void vul();
    void invoer(const QString& field, const QString& text);

    Ledenkaart& m_kaart;
    QLabel* m_iban;
    QList<QPair<QString, QLineEdit*>> m_velden;
    bool m_bijwerken = false;
};
