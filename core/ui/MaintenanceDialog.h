#pragma once

#include "core/Result.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>
#include <initializer_list>

class CachedDataset;
class QButtonGroup;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QToolButton;

// The one pattern of the maintenance screens (ledger accounts, VAT codes, creditors, ...): a tool
// bar with a navigator and edit, add, delete and stop buttons; pages chosen by tabs; fields
// read-only while browsing; "&Opslaan", "&Herstel" and "&Annuleren" while editing, with the tool
// bar, navigator and tabs disabled until the record is saved or the edit cancelled. Each field
// is checked when it is left (not towards Herstel or Annuleren); Ctrl+S saves and Esc cancels.
// The four record-navigator buttons (first, previous, next, last) added to `bar`; `move` gets
// -2 for first, -1 previous, 1 next, 2 last.
QList<QToolButton*> addNavigatorButtons(QWidget* owner, QHBoxLayout* bar,
                                        std::function<void(int)> move);

// The parts the form and list pages of these screens are made of.
// A text box of a form page: its component name and the most characters it takes.
QLineEdit* maintenanceField(QWidget* page, const char* name, int maxLength);
struct RadioChoice
{
    QRadioButton** button;
    const char* name;
    QString caption;
};
// A titled group of radio buttons, one above the other, exclusive through `group`.
QGroupBox* maintenanceRadioGroup(QWidget* page, const char* name, const QString& title,
                                 QButtonGroup* group, std::initializer_list<RadioChoice> choices);
// A read-only grid of one row per record that follows the dataset's current record, and makes
// the chosen row current while the record is not being edited.
QTableView* maintenanceGrid(QWidget* page, const char* name, CachedDataset& dataset);

class MaintenanceDialog : public QDialog
{
    Q_OBJECT
public:
    MaintenanceDialog(CachedDataset& dataset, QWidget* parent = nullptr);
    ~MaintenanceDialog() override;

    bool isEditing() const { return m_editing; }
    bool isAdding() const { return m_adding; }
    QTabWidget* tabs() const { return m_tabs; }

    void reject() override;

protected:
    CachedDataset& dataset() const { return m_dataset; }
    void addPage(QWidget* page, const QString& caption);
    // The tool bar row, for screens that add something of their own (a find frame).
    QHBoxLayout* toolBar() const { return m_bar; }
    QToolButton* editButton() const { return m_edit; }
    QToolButton* addButton() const { return m_add; }
    QToolButton* deleteButton() const { return m_delete; }
    void setEditHint(const QString& hint);

    // A field with its check when it is left while editing; the check may rewrite the field.
    void addCheckedField(QWidget* field, std::function<Status()> check);
    // Changing a field of an existing record enables "&Herstel".
    void markModified();

    // The screen's own parts.
    virtual void showRecord() = 0;
    virtual void setFieldsEditable(bool editing, bool adding) = 0;
    // Puts the widgets' values in the dataset's edit buffer and posts; false keeps editing.
    virtual bool saveRecord() = 0;
    virtual void deleteRecord() = 0;
    virtual bool deleteAllowed() const { return true; }
    virtual void updateCaption() {}
    // The first field to get the focus when editing starts.
    virtual QWidget* firstField(bool adding) const = 0;

    // Runs every field check in order; the first failure keeps its field focused.
    bool checkAllFields();
    void updateButtons();
    void startEdit(bool adding);
    void cancelEdit();
    void save();

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void restore();
    void move(int direction);

    CachedDataset& m_dataset;
    QHBoxLayout* m_bar;
    QTabWidget* m_tabs;
    QList<QToolButton*> m_navigator;
    QToolButton* m_edit;
    QToolButton* m_add;
    QToolButton* m_delete;
    QToolButton* m_stop;
    QPushButton* m_save;
    QPushButton* m_restore;
    QPushButton* m_cancel;
    QList<std::pair<QWidget*, std::function<Status()>>> m_checks;
    bool m_editing = false;
    bool m_adding = false;
    bool m_modified = false;
    bool m_checking = false;
};
