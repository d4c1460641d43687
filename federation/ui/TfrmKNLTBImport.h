#pragma once

#include <QDialog>
#include <functional>

class Database;
class QLineEdit;
class QPushButton;
class QToolButton;

// The federation's return file: the file to read (the one in the export folder by default)
// and the run with its summary. The member caches are refreshed afterwards.
class TfrmKNLTBImport : public QDialog
{
    Q_OBJECT
public:
    TfrmKNLTBImport(Database& db, QString verenigingsnummer, QString exportmap,
                    QWidget* parent = nullptr);

    // Run after an import that changed members (the program rereads its member caches).
    std::function<void()> naImport;

private:
    void bestandGewijzigd();
    void btnBladerenClick();
    void btnImporterenClick();

    Database& m_db;
    QString m_verenigingsnummer;
    QString m_exportmap;
    QLineEdit* m_edtImportBestand;
    QToolButton* m_btnBladeren;
    QPushButton* m_btnImporteren;
    QPushButton* m_btnSluiten;
};
