#pragma once

#include "app/MemberDefaults.h"
#include "invoicing/PaymentPeriods.h"

#include <QDialog>

class QButtonGroup;
class QComboBox;
class TdmLeden;
class tpclsysteemvar;

// "Standaardwaarden": the amount code, payment method, payment period and category a new member
// starts with.
class TStandardDlg : public QDialog
{
    Q_OBJECT
public:
    static constexpr int helpContext = 526;

    TStandardDlg(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent = nullptr);

    void accept() override;

private:
    tpclsysteemvar& m_settings;
    PaymentPeriods m_periods;
    QComboBox* m_bedragcode;
    QComboBox* m_categorie;
    QButtonGroup* m_betaalwijze;
    QButtonGroup* m_betaalperiode;
};
