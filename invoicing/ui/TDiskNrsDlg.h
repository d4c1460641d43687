#pragma once

#include <QDialog>

class Database;
class QTableWidget;

// The register of processed bank statements ("Ingelezen bestandsnrs"): read only, in date
// order, on the last one.
class TDiskNrsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TDiskNrsDlg(Database& db, QWidget* parent = nullptr);

    static void run(Database& db, QWidget* parent);
    // Reads the register; false after telling why.
    bool load();

private:
    void move(int direction);

    Database& m_db;
    QTableWidget* m_grid;
};
