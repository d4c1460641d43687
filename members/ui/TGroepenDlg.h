#pragma once

#include "core/Result.h"
#include "members/Groepen.h"

#include <QDialog>

class CachedDataset;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableView;
class QTableWidget;
class QToolButton;
class QWidget;
class TdmLeden;
class tpclsysteemvar;

// The groups window: keeping the groups ("Beheer van groepen"), the details of one group
// ("Groepsgegevens") and the groups of one member ("Groepstoewijzing").
class TGroepenDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 478;
    static constexpr int detailsHelpContext = 482;

    TGroepenDlg(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent = nullptr);
    ~TGroepenDlg() override;

    // Opens on the page that keeps the groups.
    Status beheer();
    // Opens on the groups of one member; the ticks are written by the caller after OK.
    Status toewijzing(qint32 recordId, const QString& naam);
    // Shows one group read-only; false when it does not exist.
    bool details(const QString& code);

    members::Groepstoewijzing& toewijzingen() { return m_toewijzing; }
    // A tick was toggled.
    bool gewijzigd() const { return m_toewijzing.gewijzigd(); }

    // Closing writes Diversen/UseGroepen.
    void done(int result) override;

private:
    enum class Pagina { Beheer, Gegevens, Toewijzing };
    void toonPagina(Pagina p);
    void browse();
    void codeInvoer();
    void okClick();
    void cancelClick();
    void toevoegen();
    void wijzigen();
    void verwijderen();
    void detailsClick();
    void gegevensOk();
    void gegevensAnnuleren();
    void toonGegevens(bool alleenLezen);
    void vinkWissel();
    void vulToewijzing();
    QWidget* maakBeheer();
    QWidget* maakGegevens();
    QWidget* maakToewijzing();

    TdmLeden& m_dm;
    tpclsysteemvar& m_settings;
    CachedDataset& m_groepen;
    members::Groepstoewijzing m_toewijzing;
    Pagina m_pagina = Pagina::Beheer;
    bool m_codeInvoer = false;

    QStackedWidget* m_pages = nullptr;
    QToolButton* m_check = nullptr;
    QLabel* m_naam = nullptr;
    QTableView* m_beheerGrid = nullptr;
    QWidget* m_codePanel = nullptr;
    QLineEdit* m_code = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
    QPushButton* m_details = nullptr;
    QLabel* m_groepFT = nullptr;
    QList<QLineEdit*> m_velden;
    QPushButton* m_wyzigOk = nullptr;
    QPushButton* m_wyzigCancel = nullptr;
    QPushButton* m_wyzigSluit = nullptr;
    QTableWidget* m_toewijsGrid = nullptr;
    QList<QToolButton*> m_navigator;
};
