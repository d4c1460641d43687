#pragma once

#include "core/Selections.h"

#include <QDialog>

class Database;
class QComboBox;
class QLabel;
class QLineEdit;

// The chooser: pick a saved selection, fill in its open values, and leave the chosen name,
// condition and group code for the caller.
class TGetSelDlg : public QDialog
{
    Q_OBJECT
public:
    TGetSelDlg(Database& db, selections::Mode mode, QList<selections::Field> fields,
               bool groupsInUse, QWidget* parent = nullptr);

    const selections::Chosen& chosen() const { return m_chosen; }
    bool hasChosen() const { return m_hasChosen; }
    int helpContext() const { return m_mode == selections::Mode::Leden ? 88 : 89; }

private:
    void reload();
    void selectionChosen();
    void okPressed();
    void manage();
    bool eventFilter(QObject* watched, QEvent* event) override;

    Database& m_db;
    selections::Mode m_mode;
    QList<selections::Field> m_fields;
    bool m_groupsInUse;
    QList<selections::Selection> m_rows;
    QList<selections::Prompt> m_prompts;
    QStringList m_groupCodes;
    QString m_lastName;

    QComboBox* m_names;
    QList<QLabel*> m_labels;
    QList<QLineEdit*> m_boxes;
    QList<QComboBox*> m_groups;
    selections::Chosen m_chosen;
    bool m_hasChosen = false;
};
