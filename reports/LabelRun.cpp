/*
 * Turns label layout rows into a document. The constructor groups the rows into lines and picks a
 * font size and line height that fit one label; label places one record; print walks the records;
 * and renderLabels orders and filters the records around them. A run is built, printed once, then
 * finish moves the document out.
 */
#include "reports/LabelRun.h"

#include "reports/KixBarcode.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"

#include <cmath>

using reports::LayoutExpression;

namespace {

constexpr double kTextMargin = 0.2;
constexpr double kSmalLabel = 8.5; // narrower labels get a shorter barcode field

} // namespace

LabelRun::LabelRun(PrintJob job, const QList<reports::LayoutRow>& rows, Progress& progress)
    : m_job(std::move(job)), m_progress(progress)
{
    if (!rows.isEmpty())
        m_sheet = rows.first().sheet;
    m_job.llandscape = m_sheet.landscape;
    const bool smal = m_sheet.baanbreed < kSmalLabel;
    int regel = -1;
    for (const reports::LayoutRow& r : rows) {
        // A new line starts whenever the line number differs from the previous row's, so rows must
        // arrive grouped by line. A number seen again later makes another line.
        if (m_lines.isEmpty() || r.regel != regel) {
            m_lines << Regel();
            regel = r.regel;
        }
        Veld v;
        v.inhoud = LayoutExpression::parse(r.expressie);
        v.isbedrag = r.isbedrag;
        v.type =
            r.veldtype.trimmed().isEmpty() ? QChar(u'C') : r.veldtype.trimmed().at(0).toUpper();
        v.attrib = r.attrib;
        v.letters = r.letters;
        // A field with attribute K is the barcode. It is fixed at 13 letters on labels narrower
        // than 8.5 and at 20 otherwise, and it makes its whole line a barcode line.
        if (reports::hasAttribute(r.attrib, u'K')) {
            v.letters = smal ? 13 : 20;
            m_lines.last().kix = true;
        }
        m_lines.last().fields << v;
    }
    int widest = 0;
    for (const Regel& r : m_lines) {
        // Barcode lines take 1.5 line heights and are left out of the widest-line width. Four text
        // lines and one barcode line give 5.5.
        m_lineCount += r.kix ? 1.5 : 1.0;
        if (r.kix)
            continue;
        int sum = 0;
        for (const Veld& v : r.fields)
            sum += v.letters;
        widest = std::max(widest, sum);
    }
    const ReportFont twelve{reportfonts::arial(), 12};
    m_lineHeight = twelve.lineHeight();
    // If the lines at the 12-point height would need more than the label height less 0.2, they
    // share the full label height: a 2.5 high label with 5.5 lines gets about 0.45 each.
    if (m_lineCount > 0 && m_lineHeight * m_lineCount > m_sheet.rijhoogte - 0.2)
        m_lineHeight = m_sheet.rijhoogte / m_lineCount;
    m_points = 12;
    // Tries 12 down to 6 points and stops at the first size whose widest line fits the label width
    // and whose line height fits. The line is measured as that many '2' characters plus 0.22. If 6
    // fails too, 5 is used untested.
    while (m_points > 5) {
        const ReportFont f{reportfonts::arial(), m_points};
        if (f.width(QString(widest, u'2')) + 0.22 <= m_sheet.baanbreed &&
            f.lineHeight() <= m_lineHeight + 1e-9)
            break;
        m_points -= 1;
    }
    const QSizeF size = m_job.page.size(m_sheet.landscape);
    m_doc.title = m_job.title();
    m_doc.pageSize = size;
    m_doc.landscape = m_sheet.landscape;
}

QPointF LabelRun::labelPosition(int index) const
{
    // Labels fill a sheet row by row. With 3 columns, position 4 is column 1 of row 1, both
    // 0-based.
    const int perSheet = std::max(1, labelsPerSheet());
    const int pos = index % perSheet;
    const int banen = std::max(1, m_sheet.banen);
    return {m_sheet.leftmarge + (pos % banen) * (m_sheet.baanbreed + m_sheet.tussenhori),
            m_sheet.topmarge + (pos / banen) * (m_sheet.rijhoogte + m_sheet.tussenvert)};
}

void LabelRun::label(ReportRecords& records, int row, int index)
{
    const int perSheet = labelsPerSheet();
    // Every perSheet-th label, starting with index 0, opens a page, so indexes must come in order
    // from 0. print rejects a sheet with no labels before calling this.
    if (index % perSheet == 0)
        m_doc.pages.append(ReportPage());
    ReportPage& page = m_doc.pages.last();
    const QPointF corner = labelPosition(index);
    if (m_job.lvakjes) {
        PageItem frame;
        frame.kind = PageItem::Kind::Frame;
        frame.x = corner.x();
        frame.y = corner.y();
        frame.w = m_sheet.baanbreed;
        frame.h = m_sheet.rijhoogte;
        frame.pen = 0.01;
        page.items << frame;
    }
    double slotTop = corner.y() + (m_sheet.rijhoogte - m_lineHeight * m_lineCount) / 2;
    for (const Regel& r : m_lines) {
        const double slot = r.kix ? 1.5 * m_lineHeight : m_lineHeight;
        QString text;
        ReportFont font{reportfonts::arial(), m_points};
        for (const Veld& v : r.fields) {
            // Each field's text, given the 1-based label number, is cut to its letters. A V, O or
            // C attribute on any field makes the whole line bold, underlined or italic.
            text +=
                reports::valueText(v.inhoud, records, row, index + 1, v.letters, v.isbedrag, v.type)
                    .left(v.letters);
            font.bold = font.bold || reports::hasAttribute(v.attrib, u'V');
            font.underline = font.underline || reports::hasAttribute(v.attrib, u'O');
            font.italic = font.italic || reports::hasAttribute(v.attrib, u'C');
        }
        if (r.kix) {
            // A shortened barcode would send the mail elsewhere: it is narrowed within what a
            // sorter reads, or left out.
            const QString code = text.trimmed();
            const double room = m_sheet.baanbreed - 2 * kTextMargin;
            double pitch = kix::pitch;
            // A 20-character code has 80 bars and is 9.1745 wide. On a label 8.4 wide the room is
            // 8.0, so the pitch would fall to about 0.1007, which is below the minimum, and no
            // bars are drawn.
            if (kix::width(code) > room)
                pitch = kix::pitch * room / kix::width(code);
            if (!code.isEmpty() && pitch >= kix::minimumPitch) {
                const double width = kix::width(code) * pitch / kix::pitch;
                const double x = m_job.lcenter ? corner.x() + (m_sheet.baanbreed - width) / 2
                                               : corner.x() + kTextMargin;
                ReportDocument::addKixBars(page, x, slotTop + slot / 2, code, pitch,
                                           std::min(kix::fullHeight, slot * 0.9));
            }
        } else {
            while (text.endsWith(u' '))
                text.chop(1);
            // Centred text keeps the margin on both sides, while left-aligned text keeps it on the
            // left and 0.1 on the right. Text is cut one character at a time until it fits.
            const double room =
                m_sheet.baanbreed - (m_job.lcenter ? 2 * kTextMargin : kTextMargin + 0.1);
            while (!text.isEmpty() && font.width(text) > room)
                text.chop(1);
            if (!text.isEmpty()) {
                PageItem item;
                item.kind = PageItem::Kind::Text;
                item.font = qint16(m_doc.fontIndex(font));
                item.w = font.width(text);
                item.h = font.lineHeight();
                item.x = m_job.lcenter ? corner.x() + (m_sheet.baanbreed - item.w) / 2
                                       : corner.x() + kTextMargin;
                // The line is centred in its slot, and y is its top plus the ascent.
                item.y = slotTop + (slot - font.lineHeight()) / 2 + font.ascent();
                item.text = text;
                page.items << item;
            }
        }
        slotTop += slot;
    }
}

Status LabelRun::print(ReportRecords& records)
{
    const int perSheet = labelsPerSheet();
    if (perSheet <= 0 || m_sheet.baanbreed <= 0 || m_sheet.rijhoogte <= 0)
        return UserError(QStringLiteral("BaanRyFout"));
    int index = 0;
    for (int row = 0; row < records.count(); ++row) {
        // On cancel the labels made so far stay and success is still returned; cancelled() tells
        // the caller.
        if (m_progress.cancelled()) {
            m_cancelled = true;
            break;
        }
        // A proof page stops after one full sheet.
        if (m_job.lproefpag && index >= perSheet)
            break;
        label(records, row, index);
        ++index;
        m_progress.step(index, QStringLiteral("Teller %1").arg(index));
    }
    return {};
}

namespace reports {

Result<ReportDocument> renderLabels(Database& db, const PrintJob& job, ReportRecords& records,
                                    Progress& progress)
{
    auto rows = layoutRows(db, LayoutSource::Etiketten, job.ctitel);
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return UserError::text(
            QStringLiteral("Er is geen etiketindeling met de naam %1.").arg(job.ctitel));
    if (!job.cvolgorde.isEmpty())
        records.setOrder(job.cvolgorde);
    // The selection text filters only when the records are a dataset and the text is not blank.
    // The count below is taken after ordering and filtering.
    if (auto* d = dynamic_cast<DatasetRecords*>(&records); d && !job.cselexpr.trimmed().isEmpty())
        if (const Status s = d->setFilterText(job.cselexpr); !s)
            return s.error();
    if (records.count() == 0)
        return UserError::text(QStringLiteral("Geen records gevonden"));
    progress.start(job.nprintmode == PrintJob::Output::Printer ? QStringLiteral("Afdrukken")
                                                               : QStringLiteral("Samenstellen"),
                   records.count(), true);
    LabelRun run(job, *rows, progress);
    if (const Status s = run.print(records); !s)
        return s.error();
    progress.finish();
    return run.finish();
}

} // namespace reports
