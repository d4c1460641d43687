#pragma once

#include "reports/FieldCatalogue.h"
#include "reports/Layout.h"
#include "reports/PageMetrics.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTableView;
class TdmLeden;
class TdmReport;
class TSheetView;

// The layout dialog of member lists (ninstmode 0) and labels (ninstmode 1): the layouts
// (add, change, delete, copy), the columns or fields of one layout with the field catalogue,
// and for labels the sheet with its checks and a drawing of it.
class TInstRepDlg : public QDialog
{
    Q_OBJECT
public:
    TInstRepDlg(TdmReport& report, TdmLeden& leden, int ninstmode, QWidget* parent = nullptr);
    ~TInstRepDlg() override;

    bool labels() const { return m_labels; }
    QString currentLayout() const { return m_name; }
    int page() const; // 0 layouts, 1 rows, 2 sheet

    // Page 1
    void addLayout(const QString& naam);
    void openLayout(const QString& naam);
    void deleteLayout(const QString& naam);
    void copyLayout(const QString& van, const QString& naar);
    // Page 2
    void addRow();
    void editRow();
    void deleteRow();
    bool saveRow();
    // Back to page 1 (labels: after the barcode check); false when the dialog must stay.
    bool closeLayout();
    // Page 3
    void openSheet();
    bool saveSheet();

    void setPageMetrics(const PageMetrics& m) { m_page = m; }

protected:
    void reject() override;

private:
    void buildLayoutsPage();
    void buildRowsPage();
    void buildSheetPage();
    void fillNames(const QString& kies = {});
    void reloadRows();
    void entryChosen(int index);
    void setEditing(bool aan);
    void showRowInEditor();
    reports::LabelSheet sheet() const;
    reports::LabelSheet sheetFromEditor() const;
    void sheetToEditor(const reports::LabelSheet& v);
    QString askName(const QString& titel);

    TdmReport& m_report;
    TdmLeden& m_members;
    bool m_labels;
    reports::LayoutSource m_source;
    QString m_name;
    QList<reports::trveldinfo> m_catalogue;
    PageMetrics m_page;
    std::optional<reports::LabelSheet> m_sheet; // the sheet chosen before the layout has rows

    QStackedWidget* m_pages;
    // page 1
    QGroupBox* m_lijstenGB;
    QListWidget* m_names;
    // page 2
    QTableView* m_grid;
    QComboBox* m_veldCB;
    QSpinBox* m_lettersSE;
    QLineEdit* m_kopSLE;
    QLabel* m_kopFT;
    QSpinBox* m_volgnrSE;
    QLabel* m_volgnrFT;
    QSpinBox* m_regelSE;
    QLabel* m_regelFT;
    QCheckBox* m_totalCB;
    QLineEdit* m_tekstSLE;
    QLabel* m_tekstFT;
    QCheckBox* m_vetCB;
    QCheckBox* m_onderstreeptCB;
    QCheckBox* m_cursiefCB;
    QGroupBox* m_editorGB;
    QPushButton* m_rijToevoegen;
    QPushButton* m_rijWijzigen;
    QPushButton* m_rijVerwijderen;
    QPushButton* m_paginaPB;
    QPushButton* m_rijOk;
    QPushButton* m_rijAnnuleren;
    // page 3
    QSpinBox* m_banenME;
    QSpinBox* m_rijenME;
    QDoubleSpinBox* m_breedteME;
    QDoubleSpinBox* m_hoogteME;
    QDoubleSpinBox* m_hTussenME;
    QDoubleSpinBox* m_vTussenME;
    QDoubleSpinBox* m_bovenME;
    QDoubleSpinBox* m_linksME;
    QCheckBox* m_orientationCB;
    TSheetView* m_velView;
};
