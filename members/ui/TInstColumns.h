#pragma once

#include "members/KolomInstellingen.h"

#include <QDialog>

class Database;
class QPushButton;
class QTableView;
class QToolButton;
class KolomModel;

// "Instellen kolommen": which member fields the member list, the printed member form or the
// export use, and in which order.
class TInstColumns : public QDialog
{
    Q_OBJECT
public:
    TInstColumns(Database& db, QWidget* parent = nullptr);
    ~TInstColumns() override;

    // Prepares the dialog for a use (0 list, 1 form, 2 export) under a title.
    Status init(members::KolomGebruik gebruik, const QString& title);
    members::KolomInstellingen& instellingen() { return m_instellingen; }
    QTableView* grid() const { return m_grid; }

private:
    void wissel();
    void verplaats(int richting);
    void standaard();
    void opslaan();
    void toonKnoppen();
    int rij() const;

    Database& m_db;
    members::KolomInstellingen m_instellingen;
    KolomModel* m_model;
    QTableView* m_grid;
    QToolButton* m_vink;
    QToolButton* m_op;
    QToolButton* m_neer;
    QPushButton* m_standaard;
};
