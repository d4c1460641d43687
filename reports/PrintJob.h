#pragma once

#include "reports/Layout.h"
#include "reports/PageMetrics.h"

#include <QString>
#include <QStringList>
#include <functional>

class ListCanvas;

// A print job: what to print (the layout, its title and options) and where to. The records
// travel beside it (ReportRecords). A new job prints to the printer, portrait, without boxes,
// without a proof page, with column headings and without extra header lines; callers change only
// what they need. See ListRun.h for how to start one.
struct PrintJob
{
    enum class Output { Screen = 0, Printer = 1, Pdf = 2 };

    QString ctitel;       // layout name; printed as the list's title
    QString printedTitle; // the printed title when it differs from the layout name
    reports::LayoutSource oreporttable = reports::LayoutSource::SysLijst;
    QString cvolgorde;   // order: field names separated by ";"
    bool buniek = false; // the order is a unique order
    int norder = 0;      // member order: 1 name, 2 postcode, 3 number, 4 own
    QString orderText;   // how the order line names the order fields
    QString cselnaam;    // selection name, printed in the header
    QString cselexpr;    // a condition on dataset records ("CHECKED<>0")
    bool bgroepselectie = false;
    bool lpaginasprong = false;   // new page when the first order field changes
    QStringList cexcludekolommen; // headings of columns to leave out
    bool lvakjes = false;         // boxes (lists) or label frames (labels)
    bool llandscape = false;
    bool lproefpag = false; // proof page: the first page (one sheet of labels)
    Output nprintmode = Output::Printer;
    QString pdfPath;         // the file of Output::Pdf
    QString printerName;     // this job's printer; empty: the program's
    bool lcenter = false;    // centre label lines
    bool lnoheaders = false; // no column headings
    QStringList slteksten;   // extra header lines; "|" parts: left, right, centre
    int ntekstenoffset = 0;
    int nmaxtextlines = 0;      // 0 = all
    double nfooterheight = 1.2; // cm kept free at the foot of the page
    double nvastepaglen = 0;    // fixed page length in cm; 0 = the paper's
    double ncorrverticaal = 0;  // vertical correction for forms, cm
    double nminleftmargin = 0;
    double nminrightmargin = 0;
    // Printed after the last record of the list, unless the job was cancelled.
    std::function<void(ListCanvas&)> prcslotsectie;
    QString clettertype = QStringLiteral("Courier New");

    // The association whose name heads every list; empty takes the running program's.
    QString association;
    PageMetrics page;

    QString title() const { return printedTitle.isEmpty() ? ctitel : printedTitle; }
};
