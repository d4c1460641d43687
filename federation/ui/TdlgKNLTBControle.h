#pragma once

#include "federation/FederationControl.h"

#include <QWidget>

class Database;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class FederationControlModel;
class tpclsysteemvar;

// The control of the federation's member list: the list as the federation has it, each row
// coloured by its comparison with the register (green the same, yellow different with the
// differing cells marked, red unknown), and the comparison saved as a workbook with the same
// colours. A child window of the main window; at most one exists.
class TdlgKNLTBControle : public QWidget
{
    Q_OBJECT
public:
    TdlgKNLTBControle(Database& db, tpclsysteemvar& settings, QString exportFolder,
                      QWidget* parent = nullptr);
    ~TdlgKNLTBControle() override;

    static TdlgKNLTBControle* instance();

    // Reads and compares the workbook in the file box.
    void check();
    void exportToExcel();
    const federation::Comparison& comparison() const { return m_comparison; }

signals:
    // A row of a known member was selected: an open member card goes to him.
    void memberChosen(qint32 recordId);

private:
    void browse();
    void rowChosen();

    Database& m_db;
    tpclsysteemvar& m_settings;
    QString m_exportFolder;
    federation::Comparison m_comparison;
    FederationControlModel* m_model;
    QTableView* m_grid;
    QLineEdit* m_edtRowsInSheet;
    QLineEdit* m_edtRowsRead;
    QLineEdit* m_edtWorkbook;
    QToolButton* m_btnBrowse;
    QPushButton* m_btnControleren;
    QPushButton* m_btnExporteren;
    QPushButton* m_btnSluiten;
};
