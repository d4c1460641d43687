#pragma once

#include "members/CodeTables.h"

#include <QDialog>
#include <QList>

class CachedDataset;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QTableView;
class QToolButton;
class TdmLeden;
class TExitChecks;

// The code-table dialog: a grid per table with an edit panel below it that shows while a row is
// added or changed. In its general mode it shows titles, categories, postcode ranges, BIC codes
// and country codes on tabs; opened for the amount codes or the age groups it shows that page
// alone.
class TMultInstDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Algemeen, Bedragcodes, Leeftijdsgroepen };
    static int helpContext(Mode mode);

    TMultInstDlg(TdmLeden& leden, Mode mode, QWidget* parent = nullptr);
    ~TMultInstDlg() override;

    // Opens the caches of the pages; a failure is the dialog's to show.
    Status openTables();

    bool editing() const { return m_editing; }
    // The page shown (its table).
    codetables::Table currentTable() const;
    void showTable(codetables::Table table);

    void reject() override;

private:
    struct Page
    {
        const codetables::Definition* definition = nullptr;
        CachedDataset* cache = nullptr;
        QWidget* widget = nullptr;
        QTableView* grid = nullptr;
        QWidget* panel = nullptr;
        QList<QLineEdit*> edits;
    };

    QWidget* buildPage(Page& page);
    Page& current();
    void pageChanged();
    void updateButtons();
    void beginEdit(bool adding);
    void endEdit();
    void okClick();
    void cancelClick();
    void deleteClick();
    void fillEdits();
    void syncGrid(Page& page);

    TdmLeden& m_leden;
    Mode m_mode;
    QList<Page> m_pages;
    int m_current = 0;
    bool m_editing = false;
    TExitChecks* m_checks;

    QTabBar* m_tabs = nullptr;
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_edit = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_del = nullptr;
    QList<QToolButton*> m_navigator;
};
