#pragma once

#include <QDialog>

class Database;
class QLineEdit;
class QPushButton;
class QToolButton;

// The federation's return file: the file to read (the one in the export folder by default)
// and the run with its summary.
class TfrmKNLTBImport : public QDialog
{
    Q_OBJECT
public:
    TfrmKNLTBImport(Database& db, QString associationNumber, QString exportFolder,
                    QWidget* parent = nullptr);

    // Whether an import ran, so that members may have changed (the caller rereads its member
    // caches).
    bool membersChanged() const { return m_membersChanged; }

private:
    void fileChanged();
    void browseClicked();
    void btnImporterenClick();

    Database& m_db;
    QString m_associationNumber;
    QString m_exportFolder;
    QLineEdit* m_edtImportBestand;
    QToolButton* m_btnBrowse;
    QPushButton* m_btnImporteren;
    QPushButton* m_btnSluiten;
    bool m_membersChanged = false;
};
