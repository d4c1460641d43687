#pragma once

#include <QDialog>
#include <QList>

class CachedDataset;
class QTableView;
class QToolButton;
class TdmSysteem;

// "Applicatie-instellingen": every row of the settings table, edited in place. A changed value
// is stored only after the user confirms it; closing the window after a row was added or changed
// ends the program, because the settings are read when it starts.
class TfrmAppInstellingen : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 516;

    explicit TfrmAppInstellingen(TdmSysteem& systeem, QWidget* parent = nullptr);
    ~TfrmAppInstellingen() override;

    QTableView* grid() const { return m_grid; }
    // A row was added or changed: the program must restart (the window told the user so when it
    // closed).
    bool restartRequired() const;

    void done(int result) override;

private:
    class Model;
    friend class Model;

    void valueChanged();
    void add();
    void remove();
    void updateButtons();
    void syncGrid();

    TdmSysteem& m_systeem;
    CachedDataset& m_cache;
    Model* m_model;
    QTableView* m_grid;
    QList<QToolButton*> m_navigator;
    QToolButton* m_add;
    QToolButton* m_del;
    bool m_asking = false;
};
