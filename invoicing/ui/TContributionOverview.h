#pragma once

#include "invoicing/ContributionOverview.h"

#include <QDialog>

class QTableWidget;

// The overview of contribution amounts on screen: every amount code, age band and group with its
// yearly amount and entry fee.
class TContributionOverview : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 485;

    TContributionOverview(const QList<contribution::OverviewRow>& rows, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }

private:
    QList<contribution::OverviewRow> m_rows;
    QTableWidget* m_table;
};
