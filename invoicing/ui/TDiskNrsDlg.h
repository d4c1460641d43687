#pragma once

#include <QDialog>
#include <memory>

class CachedDataset;
class Database;
class QTableView;
class TfraFind;
class Zoekframe;
class tpclsysteemvar;

// The register of processed bank statements ("Ingelezen bestandsnrs"): read only, in date
// order, on the last one, with the find frame of the other lists (date, statement, account).
class TDiskNrsDlg : public QDialog
{
    Q_OBJECT
public:
    TDiskNrsDlg(Database& db, tpclsysteemvar& settings, QWidget* parent = nullptr);
    ~TDiskNrsDlg() override;

    static void run(Database& db, tpclsysteemvar& settings, QWidget* parent);
    // Reads the register; false after telling why.
    bool load();

private:
    void move(int direction);

    std::unique_ptr<CachedDataset> m_register;
    std::unique_ptr<Zoekframe> m_finder;
    TfraFind* m_find;
    QTableView* m_grid;
};
