#pragma once

#include "reports/CombiLayout.h"

#include <QDialog>

class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class TCombiPreview;
class tpclsysteemvar;

// The page layout of combined invoice and payment-form pages (invoices, donation requests,
// invoice pages): which parts print and where, with a drawing of the page.
class TCombiDlg : public QDialog
{
    Q_OBJECT
public:
    TCombiDlg(tpclsysteemvar& settings, reports::tcombimode mode, QWidget* parent = nullptr);

    reports::trpageinfo page() const;
    // OK: checks, corrects and saves; false (and the dialog stays) when a check failed.
    bool save();

private:
    void display(const reports::trpageinfo& p);
    void refresh();

    tpclsysteemvar& m_settings;
    reports::tcombimode m_mode;
    reports::trpageinfo m_stored;
    bool m_reference = false;
    QCheckBox* m_printTitel;
    QCheckBox* m_printTekst;
    QDoubleSpinBox* m_tekstTop;
    QDoubleSpinBox* m_tekstHeight;
    QCheckBox* m_printNaw;
    QDoubleSpinBox* m_nawTop;
    QDoubleSpinBox* m_nawLeft;
    QCheckBox* m_printKenmerk;
    QDoubleSpinBox* m_kenmerkTop;
    QLabel* m_detail;
    TCombiPreview* m_preview;
};
