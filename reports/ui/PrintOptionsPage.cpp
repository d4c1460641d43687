/*
 * Builds the "Afdrukken" page on the general dialog and fills every control from the PrintJob it
 * is given. The choices are copied back into that same job only when the user confirms. Output is
 * one of three radio buttons in the "Uitvoer" group, and the three check boxes map one to one onto
 * lvakjes, lproefpag and llandscape.
 */
#include "reports/ui/PrintOptionsPage.h"

#include "app/ui/TUserDlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace printoptions {

bool ask(QWidget* parent, const QString& caption, PrintJob& job, Fixed vast)
{
    // The page widget and all its children are created here and handed to the dialog by addPage
    // below.
    TUserDlg dlg(parent);
    auto* page = new QWidget;
    auto* uitvoer = new QGroupBox(QStringLiteral("Uitvoer"), page);
    uitvoer->setObjectName(QStringLiteral("UitvoerRBG"));
    auto* scherm = new QRadioButton(QStringLiteral("&Scherm"), uitvoer);
    auto* printer = new QRadioButton(QStringLiteral("&Printer"), uitvoer);
    auto* pdf = new QRadioButton(QStringLiteral("P&DF-bestand"), uitvoer);
    scherm->setObjectName(QStringLiteral("SchermRB"));
    printer->setObjectName(QStringLiteral("PrinterRB"));
    pdf->setObjectName(QStringLiteral("PdfRB"));
    auto* ul = new QVBoxLayout(uitvoer);
    ul->addWidget(scherm);
    ul->addWidget(printer);
    // The radio button to check is picked from the job's current output; any value other than
    // Screen or Printer checks the PDF button.
    ul->addWidget(pdf);
    (job.nprintmode == PrintJob::Output::Screen    ? scherm
     : job.nprintmode == PrintJob::Output::Printer ? printer
                                                   : pdf)
        ->setChecked(true);
    auto* vakjes = new QCheckBox(QStringLiteral("Met &vakjes"), page);
    auto* proef = new QCheckBox(QStringLiteral("P&roefpagina"), page);
    auto* landscape = new QCheckBox(QStringLiteral("&Landscape"), page);
    vakjes->setObjectName(QStringLiteral("VakjesCB"));
    proef->setObjectName(QStringLiteral("ProefCB"));
    landscape->setObjectName(QStringLiteral("OrientationCB"));
    vakjes->setChecked(job.lvakjes);
    proef->setChecked(job.lproefpag);
    landscape->setChecked(job.llandscape);
    // A fixed option still shows the job's value, but its box is disabled, so the value read back
    // below stays the same.
    proef->setEnabled(!vast.proofPage);
    landscape->setEnabled(!vast.landscape);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(uitvoer);
    layout->addWidget(vakjes);
    layout->addWidget(proef);
    layout->addWidget(landscape);
    layout->addStretch();
    const QString name = QStringLiteral("Afdrukken");
    dlg.addPage(name, page);
    // On cancel the job is left exactly as it came in.
    if (!dlg.showPage(name, caption))
        return false;
    // PDF is the fallback when neither Screen nor Printer is checked, as in the initial choice
    // above.
    job.nprintmode = scherm->isChecked()    ? PrintJob::Output::Screen
                     : printer->isChecked() ? PrintJob::Output::Printer
                                            : PrintJob::Output::Pdf;
    job.lvakjes = vakjes->isChecked();
    job.lproefpag = proef->isChecked();
    job.llandscape = landscape->isChecked();
    return true;
}

} // namespace printoptions
