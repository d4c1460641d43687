#pragma once

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class tpclsysteemvar;

// The export to the federation: the folder the files go to, a warning when member numbers are
// too long for the federation, and the run with its summary. The folder is kept when the window
// closes.
class TfrmKNLTBExport : public QDialog
{
    Q_OBJECT
public:
    TfrmKNLTBExport(Database& db, tpclsysteemvar& settings, QString associationNumber,
                    const QString& exportFolder, QWidget* parent = nullptr);

    void done(int result) override;

private:
    void folderChanged();
    void browseClicked();
    void btnExporterenClick();

    Database& m_db;
    tpclsysteemvar& m_settings;
    QString m_associationNumber;
    QLineEdit* m_edtExportMap;
    QToolButton* m_btnBrowse;
    QLabel* m_lblWaarschuwing;
    QPushButton* m_btnExporteren;
    QPushButton* m_btnSluiten;
};
