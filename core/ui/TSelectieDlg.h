#pragma once

#include "core/Selections.h"

#include <QDialog>

class Database;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

// The editor of saved selections: a list page to rename, delete and add, and a condition page
// that builds a new selection part by part.
class TSelectieDlg : public QDialog
{
    Q_OBJECT
public:
    TSelectieDlg(Database& db, selections::Mode mode, QList<selections::Field> fields,
                 bool groupsInUse, QWidget* parent = nullptr);

    int helpContext() const;

private:
    void reload(int selectId = 0);
    void showCurrent();
    void startRename();
    void finishRename(bool ok);
    void deleteCurrent();
    void startAdd();
    void fieldChosen();
    void comparisonChosen();
    void refreshLine();
    // The part being built joins the line; false (with the message shown) when it is not usable.
    bool appendCurrentPart();
    void addConnector(selections::Connector next);
    void okPressed();
    void cancelCondition();
    const selections::Field* currentField() const;
    int currentComparison() const;
    void setListButtonsEnabled(bool on);

    Database& m_db;
    selections::Mode m_mode;
    QList<selections::Field> m_fields;
    bool m_groupsInUse;
    QList<selections::Selection> m_rows;

    QStackedWidget* m_pages;
    QListWidget* m_list;
    QPlainTextEdit* m_memo;
    QLineEdit* m_rename;
    QPushButton* m_renamePB;
    QPushButton* m_deletePB;
    QPushButton* m_addPB;
    QPushButton* m_closePB;
    QPushButton* m_renameOkPB;
    QPushButton* m_renameCancelPB;

    QListWidget* m_velden;
    QListWidget* m_tekens;
    QLineEdit* m_waarde;
    QListWidget* m_voorwaarden;
    QLineEdit* m_naam;
    QPushButton* m_enPB;
    QPushButton* m_ofPB;
    QPushButton* m_opnieuwPB;
    QPushButton* m_okPB;
    QPushButton* m_annulerenPB;
    QList<selections::Part> m_parts;
    selections::Connector m_connector = selections::Connector::None;
    bool m_askingName = false;
};
