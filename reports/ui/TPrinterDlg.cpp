/*
 * Shows a dialog that chooses the printer used by every print run. The choice is stored either in
 * the association's settings or in this workstation's ini file. The constructor fills the combo
 * and selects the current choice. OK calls save, which writes through reports::savePrinter and
 * keeps the dialog open if that fails.
 */
#include "reports/ui/TPrinterDlg.h"

#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "reports/PrinterSetting.h"
#include "reports/ui/ReportPrinter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TPrinterDlg::TPrinterDlg(tpclsysteemvar& settings, QString iniPath, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_iniPath(std::move(iniPath)),
      m_printers(new QComboBox(this)),
      m_workstationOnly(new QCheckBox(QStringLiteral("Alleen voor &deze werkplek"), this))
{
    setObjectName(QStringLiteral("TPrinterDlg"));
    setWindowTitle(QStringLiteral("Printer"));
    m_printers->setObjectName(QStringLiteral("PrinterCB"));
    m_workstationOnly->setObjectName(QStringLiteral("WerkplekCB"));
    m_workstationOnly->setToolTip(
        QStringLiteral("De keuze geldt alleen op deze computer (Tolvane.ini)"));
    // The first entry carries an empty name, shown as the system's default printer; each installed
    // printer carries its own name as its data.
    m_printers->addItem(QStringLiteral("Standaardprinter van het systeem"), QString());
    for (const QString& p : reportprinter::printers())
        m_printers->addItem(p, p);
    const QString huidig = reports::chosenPrinter(settings, m_iniPath);
    int index = m_printers->findData(huidig);
    // A saved printer that is not installed here is still listed, marked as absent. That way, OK
    // without a change keeps it instead of switching to the default.
    if (index < 0 && !huidig.isEmpty()) {
        m_printers->addItem(huidig + QStringLiteral(" (niet aanwezig op deze werkplek)"), huidig);
        index = m_printers->count() - 1;
    }
    m_printers->setCurrentIndex(std::max(0, index));
    // The box is checked when the ini file already holds a workstation printer. Without an ini
    // path it is disabled, because there is nowhere to store a workstation choice.
    m_workstationOnly->setChecked(!reports::workstationPrinter(m_iniPath).isEmpty());
    m_workstationOnly->setEnabled(!m_iniPath.isEmpty());

    auto* label = new QLabel(QStringLiteral("&Printer:"), this);
    label->setBuddy(m_printers);
    auto* form = new QFormLayout;
    form->addRow(label, m_printers);
    form->addRow(QString(), m_workstationOnly);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Annuleren"));
    // The dialog closes only when save succeeds.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

// Writes the chosen entry's data (empty for the system default) together with the workstation
// flag. On failure it shows the error and returns false.
bool TPrinterDlg::save()
{
    if (const Status s =
            reports::savePrinter(m_settings, m_iniPath, m_printers->currentData().toString(),
                                 m_workstationOnly->isChecked());
        !s) {
        messages::show(s.error());
        return false;
    }
    return true;
}
