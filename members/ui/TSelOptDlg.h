#pragma once

#include "bookkeeping/LedgerExport.h"
#include "core/Selections.h"
#include "members/BulkActions.h"

#include <QDialog>
#include <optional>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLayout;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QVBoxLayout;
class TDatumEdit;
class TdmLeden;
class tpclsysteemvar;

// The bulk window: one page per action on the members of the chosen selection (marking,
// counting, cancelling or moving to history, exporting members or their invoices, a
// collective change of one field, the group composition) and the import of members from a
// workbook.
class TSelOptDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Mode {
        somerken,
        sotellen,
        soexporteren,
        soopzeggenoverzetten,
        socollectiefwijzigen,
        sogroepssamenstelling,
        soExportNotas,
        soimporteren,
        // A bookkeeping export: format and file; for the ledger mutations also the period and
        // the account range.
        soExportBoekhouding,
    };

    // `ledgerKind` only counts for soExportBoekhouding.
    TSelOptDlg(TdmLeden& leden, tpclsysteemvar& settings, Mode mode, QWidget* parent = nullptr,
               ledgerexport::Kind ledgerKind = ledgerexport::Kind::Balans);

    Mode mode() const { return m_mode; }
    int helpContext() const;
    const selections::Chosen& selection() const { return m_selection; }
    // The selection dialog over the members; nothing when it was cancelled or failed (told).
    static std::optional<selections::Chosen> askMemberSelection(TdmLeden& leden, QWidget* parent);
    void setSelection(const selections::Chosen& chosen);
    void setInvoiceSelection(const selections::Chosen& chosen);

private:
    QWidget* buildMarkPage();
    QWidget* buildCancelPage();
    QWidget* buildExportPage(bool invoices);
    QWidget* buildChangePage();
    QWidget* buildImportPage();
    QWidget* buildGroupsPage();
    QWidget* buildLedgerPage();
    QLayout* buildFormatAndFile(QWidget* page);
    void chooseSelection();
    void chooseInvoiceSelection();
    void chooseExportFile();
    void chooseImportFile();
    void formatChanged();
    void moveFields(QListWidget* from, QListWidget* to, bool all);
    void changeFieldChosen();
    void updateOk();
    void okPressed();

    bool runMark();
    bool runCount();
    bool runCancel();
    bool runExport();
    bool runChange();
    bool runImport();
    bool runGroups();
    bool runLedgerExport();

    TdmLeden& m_leden;
    tpclsysteemvar& m_settings;
    Mode m_mode;
    ledgerexport::Kind m_ledgerKind;
    selections::Chosen m_selection;
    selections::Chosen m_invoiceSelection;
    QList<members::bulk::ChangeField> m_changeFields;

    QLabel* m_selectieLabel = nullptr;
    QPushButton* m_selectieKnop = nullptr;
    QStackedWidget* m_pages = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_annuleren = nullptr;
    // Marking.
    QButtonGroup* m_merktekens = nullptr;
    // Cancelling.
    TDatumEdit* m_opzegdatum = nullptr;
    QRadioButton* m_opzeggen = nullptr;
    QRadioButton* m_naarHistorie = nullptr;
    // Exporting.
    QButtonGroup* m_formaat = nullptr;
    QLineEdit* m_exportBestand = nullptr;
    QListWidget* m_beschikbaar = nullptr;
    QListWidget* m_exportvelden = nullptr;
    QPushButton* m_naar = nullptr;
    QPushButton* m_terug = nullptr;
    QPushButton* m_allesNaar = nullptr;
    QPushButton* m_allesTerug = nullptr;
    QLabel* m_notaselectieLabel = nullptr;
    // Collective change.
    QListWidget* m_velden = nullptr;
    QLineEdit* m_waardeTekst = nullptr;
    QComboBox* m_waardeLijst = nullptr;
    QWidget* m_waardeKeuze = nullptr;
    QButtonGroup* m_waardeKnoppen = nullptr;
    QVBoxLayout* m_waardeKeuzeLayout = nullptr;
    // Importing.
    QLineEdit* m_importBestand = nullptr;
    // The ledger mutations: period and accounts.
    TDatumEdit* m_vanDatum = nullptr;
    TDatumEdit* m_totDatum = nullptr;
    QComboBox* m_vanRekening = nullptr;
    QComboBox* m_totRekening = nullptr;
    // Group composition.
    QComboBox* m_groepen = nullptr;
    QButtonGroup* m_groepsactie = nullptr;
};
