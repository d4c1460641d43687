#pragma once

#include <QDialog>

class QCheckBox;
class QListWidget;
class QPushButton;
class TdmLeden;
class tpclsysteemvar;

// "Vrije volgorde": the user's own order of members for labels and lists, made of member fields
// in the order they are chosen.
class TKiesVolgordeDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 752;

    TKiesVolgordeDlg(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent = nullptr);

    QListWidget* beschikbaar() const { return m_beschikbaar; }
    QListWidget* volgorde() const { return m_volgorde; }

private:
    void herstel();
    void verplaats(QListWidget* van, QListWidget* naar);
    void toonKnoppen();
    void ok();

    TdmLeden& m_dm;
    tpclsysteemvar& m_settings;
    QCheckBox* m_uniek;
    QListWidget* m_beschikbaar;
    QListWidget* m_volgorde;
    QPushButton* m_in;
    QPushButton* m_uit;
    QPushButton* m_herstel;
    QPushButton* m_ok;
};
