#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "reports/Layout.h"
#include "reports/PrintJob.h"
#include "reports/ReportDocument.h"

#include <QList>
#include <QString>

class Database;
class ReportRecords;

// What a closing section (PrintJob::prcslotsectie) may do after the last record of a list:
// look at the columns and their running totals and print lines under them.
class ListCanvas
{
public:
    virtual ~ListCanvas() = default;
    virtual int linesLeft() const = 0;
    virtual void newPage() = 0;
    virtual void lineFeed() = 0;
    virtual int columnCount() const = 0;
    // The width of a column in letters (a totalled column as widened).
    virtual int letters(int column) const = 0;
    // The running grand total of a column: cents for an amount column, else whole units.
    virtual qint64 total(int column) const = 0;
    virtual void printInColumn(int column, const QString& text, bool rightAligned) = 0;
};

// The list run. A job is records + a layout + options:
//
//     PrintJob job;                                   // prints to the printer unless told
//     job.ctitel = QStringLiteral("VERWERKINGSLIJST NOTA-AANMAAK");   // a system list
//     job.slteksten << QStringLiteral("Aantal nota's: 12|Totaalbedrag: 1.234,50");
//     job.llandscape = job.lvakjes = true;
//     job.nprintmode = PrintJob::Output::Screen;
//     TableRecords rows({QStringLiteral("Naam"), QStringLiteral("Bedrag"), ...});
//     rows.append({naam, QVariant::fromValue(bedrag), ...});
//     TPrintingDlg::printList(parent, job, rows);     // widgets: status, preview/printer/PDF
//
// Without windows (command line, tests), render and write the pages yourself:
//
//     auto doc = reports::renderList(db, job, rows);       // a ReportDocument, or NotFound
//     doc->writePdf(path);
//
// User lists take `oreporttable = LayoutSource::Lijsten`; records can also be a cached dataset
// (DatasetRecords), whose order and filter are given back afterwards. A closing section
// (`prcslotsectie`) prints under the totals of the last page, as the financial reports need.
// For a list in several parts (one per group or per ledger account), make a ListRun and call
// print() per part.
class ListRun : public ListCanvas
{
public:
    ListRun(PrintJob job, const QList<reports::LayoutRow>& rows,
            Progress& progress = Progress::none());

    // One part of a list: its records start a new page (or follow after an empty line), its
    // counter and totals start at 0 and it ends with the "Eindtotaal" line.
    struct Part
    {
        QString cselnaam;        // the selection line of this part; the job's when empty
        QStringList groupLines;  // description lines of a group ("label: value|...")
        QStringList headerLines; // header lines of this part after the job's own
        bool newPage = true;
    };
    Status print(ReportRecords& records, const Part& part);
    Status print(ReportRecords& records);
    // Runs the closing section and ends the last page.
    ReportDocument finish();

    bool cancelled() const { return m_cancelled; }
    double points() const { return m_points; }
    double lineHeight() const { return m_lineHeight; }
    double tableLeft() const { return m_left; }
    QList<double> columnWidths() const;

    // ListCanvas
    int linesLeft() const override;
    void newPage() override;
    void lineFeed() override;
    int columnCount() const override { return int(m_cols.size()); }
    int letters(int column) const override;
    qint64 total(int column) const override;
    void printInColumn(int column, const QString& text, bool rightAligned) override;

    // The size a list's body font gets: from 15 points down to 5, the largest at which the
    // columns fit between the margins; 5 when none does.
    static double fitPoints(const QList<int>& letters, double available);

private:
    struct trlayout // trlayout
    {
        QString ckoptekst;
        int nletters = 0;
        QChar ctype = u'C';
        bool rightAligned = false; // pjjustify
        double nbreedte = 0;       // cm
        reports::LayoutExpression inhoud;
        QString cattrib;
        bool ltotal = false;
        bool lisbedrag = false;
        qint64 ntotal = 0;
        qint64 nstotal = 0;
        double nboxmargin = 0;
        int fieldIndex = -1; // field index of a "tabel." expression in the current records
    };

    void startPage();
    void endPage();
    void header();
    void headings();
    void printRecord(int row);
    void totalsLine(const QString& label, bool groep);
    void cell(int column, const QString& text, const ReportFont& font);
    void boxes(double top, double height);
    void textAt(double x, const QString& text, const ReportFont& font);
    void headerLine(const QString& line, const ReportFont& font);
    void centered(const QString& text, const ReportFont& font);
    ReportFont bodyFont(const QString& attrib = {}) const;
    void line(double x1, double y1, double x2, double y2);
    QString orderLine() const;
    QString formatTotal(const trlayout& k, qint64 value) const;
    bool hasTotals() const { return m_hasTotals; }
    int reserve() const;

    PrintJob m_job;
    Progress& m_progress;
    QList<trlayout> m_cols;
    bool m_hasTotals = false;
    ReportDocument m_doc;
    QSizeF m_size;
    QMarginsF m_waste;
    double m_pageLength = 0;
    double m_bodyBottom = 0;
    double m_points = 10;
    double m_lineHeight = 0.4;
    double m_left = 0;
    double m_tableWidth = 0;
    double m_y = 0; // top of the next line
    bool m_pageOpen = false;
    int m_pageNo = 0;
    int m_counter = 0;
    bool m_cancelled = false;
    bool m_stop = false;    // proof page done
    bool m_partDone = true; // the part's "Eindtotaal" is printed
    ReportRecords* m_records = nullptr;
    int m_row = -1; // the record about to be printed
    Part m_part;
    QString m_breakField;
};

namespace reports {

// A whole list job: its layout read, the records ordered (and a dataset narrowed by
// `cselexpr`), the pages rendered. "NotFound" when no record is left.
Result<ReportDocument> renderList(Database& db, const PrintJob& job, ReportRecords& records,
                                  Progress& progress = Progress::none());

} // namespace reports
