#pragma once

#include <QPointer>
#include <QWidget>

class CachedDataset;
class QLabel;
class QTableView;
class QToolButton;
class TdmLeden;
class TfraFind;
class tpclsysteemvar;
class LedenLijstModel;

// The member list: a grid over the member card's dataset with the columns the user chose, marking
// by double click and a spreadsheet copy of what it shows. A child window of the main window; at
// most one is open, and it moves with the card.
class TLedenBrowse : public QWidget
{
    Q_OBJECT
public:
    static constexpr int helpContext = 584;

    TLedenBrowse(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent = nullptr);
    ~TLedenBrowse() override;

    // The open list, if any.
    static TLedenBrowse* instance();

    // Rebuilds the grid columns from the column settings.
    void zetkolommen();
    QStringList kolommen() const;
    QTableView* grid() const { return m_grid; }
    TfraFind* zoekframe() const { return m_find; }

    // Writes what the list shows to a workbook (asks for the file).
    void exporteren();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void toonStand();
    void naarRij(int row);
    void merken();

    TdmLeden& m_dm;
    tpclsysteemvar& m_settings;
    CachedDataset& m_leden;
    LedenLijstModel* m_model;
    QTableView* m_grid;
    TfraFind* m_find;
    QLabel* m_recno;
    QLabel* m_leeg;
    QToolButton* m_merk;
    bool m_bijwerken = false;
};
