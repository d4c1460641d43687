#pragma once

#include "core/Selections.h"
#include "reports/MemberPrint.h"

#include <QDialog>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class ReportRecords;
class TdmLeden;
class tpclsysteemvar;

// The print dialog of member lists and labels: the member selection, the layout, boxes, proof
// page, orientation, order, output (screen, printer or PDF file) and the page break on the
// order's first field. OK prints and leaves the dialog open for another run; the label of the
// current member card prints on a printer of its own choice and closes the dialog.
class TPrintDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { MemberList = 0, Labels = 1, Changes = 2, Invoices = 3, Mandates = 4 };

    TPrintDlg(TdmLeden& leden, tpclsysteemvar& settings, Mode modus, QWidget* parent = nullptr);

    // The label of one member (the current member card) instead of a selection.
    void setSingleMember(qint32 recordId);
    // The records of the changes file (mode Wijzigingen).
    void setRecords(ReportRecords* records) { m_records = records; }
    void setSelection(const selections::Chosen& chosen);

    // What OK would print.
    reports::MemberPrintOptions options() const;
    Mode modus() const { return m_mode; }

    static QString displayName(const QString& layout);

private:
    void fillLayouts();
    void chooseSelection();
    void choosePdf();
    void refresh();
    void okPressed();
    QString fieldLabel(const QString& field) const;

    TdmLeden& m_members;
    tpclsysteemvar& m_settings;
    Mode m_mode;
    std::optional<qint32> m_singleMember;
    ReportRecords* m_records = nullptr;
    selections::Chosen m_selection;
    QStringList m_layouts;

    QGroupBox* m_selectieGB;
    QLabel* m_selectieFT;
    QPushButton* m_selectiePB;
    QComboBox* m_printerCB;
    QGroupBox* m_notaSelectieGB;
    QGroupBox* m_layoutGB;
    QComboBox* m_layoutCB;
    QCheckBox* m_vakjesCB;
    QCheckBox* m_proefCB;
    QCheckBox* m_orientationCB;
    QGroupBox* m_volgordeRBG;
    QList<QRadioButton*> m_volgorde;
    QGroupBox* m_uitvoerRBG;
    QRadioButton* m_scherm;
    QRadioButton* m_printer;
    QRadioButton* m_pdf;
    QLineEdit* m_pdfSLE;
    QPushButton* m_pdfPB;
    QCheckBox* m_paginaSprongCB;
    QLabel* m_paginaSprongFT;
    QPushButton* m_ok;
};
