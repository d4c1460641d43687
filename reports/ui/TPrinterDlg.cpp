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
      m_werkplek(new QCheckBox(QStringLiteral("Alleen voor &deze werkplek"), this))
{
    setObjectName(QStringLiteral("TPrinterDlg"));
    setWindowTitle(QStringLiteral("Printer"));
    m_printers->setObjectName(QStringLiteral("PrinterCB"));
    m_werkplek->setObjectName(QStringLiteral("WerkplekCB"));
    m_werkplek->setToolTip(QStringLiteral("De keuze geldt alleen op deze computer (Tolvane.ini)"));
    m_printers->addItem(QStringLiteral("Standaardprinter van het systeem"), QString());
    for (const QString& p : reportprinter::printers())
        m_printers->addItem(p, p);
    const QString huidig = reports::gekozenPrinter(settings, m_iniPath);
    int index = m_printers->findData(huidig);
    if (index < 0 && !huidig.isEmpty()) {
        m_printers->addItem(huidig + QStringLiteral(" (niet aanwezig op deze werkplek)"), huidig);
        index = m_printers->count() - 1;
    }
    m_printers->setCurrentIndex(std::max(0, index));
    m_werkplek->setChecked(!reports::werkplekPrinter(m_iniPath).isEmpty());
    m_werkplek->setEnabled(!m_iniPath.isEmpty());

    auto* label = new QLabel(QStringLiteral("&Printer:"), this);
    label->setBuddy(m_printers);
    auto* form = new QFormLayout;
    form->addRow(label, m_printers);
    form->addRow(QString(), m_werkplek);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Annuleren"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (bewaar())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(420);
}

bool TPrinterDlg::bewaar()
{
    if (const Status s = reports::bewaarPrinter(
            m_settings, m_iniPath, m_printers->currentData().toString(), m_werkplek->isChecked());
        !s) {
        messages::show(s.error());
        return false;
    }
    return true;
}
