#pragma once

#include "core/Progress.h"
#include "core/Result.h"
#include "reports/Layout.h"
#include "reports/PrintJob.h"
#include "reports/ReportDocument.h"

#include <QPointF>

class Database;
class ReportRecords;

// The label run: one label per record on the sheet the layout describes, lines centred in the
// label's height, the postal barcode drawn as bars on a line of its own.
class LabelRun
{
public:
    LabelRun(PrintJob job, const QList<reports::LayoutRow>& rows,
             Progress& progress = Progress::none());

    Status print(ReportRecords& records);
    ReportDocument finish() { return std::move(m_doc); }

    const reports::LabelSheet& sheet() const { return m_sheet; }
    double points() const { return m_points; }
    double lineHeight() const { return m_lineHeight; }
    int labelsPerSheet() const { return m_sheet.banen * m_sheet.rijen; }
    bool cancelled() const { return m_cancelled; }

    // The top left corner of label `index` (0-based, counted over all sheets) on its page.
    QPointF labelPosition(int index) const;

private:
    struct Veld
    {
        int letters = 0;
        reports::LayoutExpression inhoud;
        bool isbedrag = false;
        QChar type = u'C';
        QString attrib;
    };
    struct Regel
    {
        QList<Veld> fields;
        bool kix = false;
    };

    void label(ReportRecords& records, int row, int index);

    PrintJob m_job;
    Progress& m_progress;
    reports::LabelSheet m_sheet;
    QList<Regel> m_lines;
    double m_lineCount = 0; // a barcode line counts 1.5
    double m_points = 12;
    double m_lineHeight = 0.5;
    ReportDocument m_doc;
    bool m_cancelled = false;
};

namespace reports {

// A whole label job: the layout read, the records ordered, the sheets rendered. "Geen records
// gevonden" when there are no records.
Result<ReportDocument> renderLabels(Database& db, const PrintJob& job, ReportRecords& records,
                                    Progress& progress = Progress::none());

} // namespace reports
