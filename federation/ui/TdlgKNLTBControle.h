#pragma once

#include "federation/Bondscontrole.h"

#include <QWidget>

class Database;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class TKNLTBControleModel;
class tpclsysteemvar;

// The control of the federation's member list: the list as the federation has it, each row
// coloured by its comparison with the register (green the same, yellow different with the
// differing cells marked, red unknown), and the comparison saved as a workbook with the same
// colours. A child window of the main window; at most one exists.
class TdlgKNLTBControle : public QWidget
{
    Q_OBJECT
public:
    TdlgKNLTBControle(Database& db, tpclsysteemvar& settings, QString exportmap,
                      QWidget* parent = nullptr);
    ~TdlgKNLTBControle() override;

    static TdlgKNLTBControle* instance();

    // Reads and compares the workbook in the file box.
    void controleren();
    void exporteerNaarExcel();
    const federation::Vergelijking& vergelijking() const { return m_vergelijking; }

signals:
    // A row of a known member was selected: an open member card goes to him.
    void lidGekozen(qint32 recordId);

private:
    void bladeren();
    void rijGekozen();

    Database& m_db;
    tpclsysteemvar& m_settings;
    QString m_exportmap;
    federation::Vergelijking m_vergelijking;
    TKNLTBControleModel* m_model;
    QTableView* m_grid;
    QLineEdit* m_edtOpTeHalen;
    QLineEdit* m_edtOpgehaald;
    QLineEdit* m_edtBestand;
    QToolButton* m_btnBladeren;
    QPushButton* m_btnControleren;
    QPushButton* m_btnExporteren;
    QPushButton* m_btnSluiten;
};
