/*
 * Lays a tabular list out on the pages of a ReportDocument. The constructor turns the layout rows
 * into column records (trlayout), dropping excluded headings, and picks the largest font size at
 * which all columns fit across the page. print walks the records of one Part. It starts pages with
 * a header and headings, breaks pages when the first sort field changes or the body is full, and
 * keeps a grand total and a group total for each totalled column. Pages are tracked by m_y (the
 * current top of line), m_pageOpen, m_partDone, m_stop and m_cancelled. A run is constructed, then
 * print is called once per part, and finish is called once at the end to close the last page and
 * hand over the document.
 */
#include "reports/ListRun.h"

#include "core/Clock.h"
#include "core/Database.h"
#include "core/Formats.h"
#include "core/Money.h"
#include "core/TdmSysteem.h"
#include "reports/KixBarcode.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"

#include <cmath>

using reports::LayoutExpression;
using reports::LayoutRow;

namespace {

constexpr double kBoxMargin = 0.1;
constexpr double kPen = 0.02;

ReportFont arial(double points)
{
    return ReportFont{reportfonts::arial(), points};
}

QString associationName(const PrintJob& job)
{
    if (!job.association.isEmpty())
        return job.association;
    if (TdmSysteem* sys = TdmSysteem::instance())
        return sys->licentie(TdmSysteem::Licentie::Naam);
    return {};
}

} // namespace

// Tries sizes from 15 points down to 6, measuring each column as the width of letters + 1 spaces
// in Courier, rounded up. The first size whose total fits is used. If none fits, 5 is used.
double ListRun::fitPoints(const QList<int>& letters, double available)
{
    for (int points = 15; points > 5; --points) {
        const ReportFont font{reportfonts::courier(), double(points)};
        double sum = 0;
        for (int n : letters)
            sum += reports::ceilToHundredth(font.width(QString(n + 1, u' ')));
        if (sum <= available + 1e-9)
            return points;
    }
    return 5;
}

ListRun::ListRun(PrintJob job, const QList<LayoutRow>& rows, Progress& progress)
    : m_job(std::move(job)), m_progress(progress)
{
    m_size = m_job.page.size(m_job.llandscape);
    m_waste = m_job.page.wasteFor(m_job.llandscape);
    // A fixed page length, when set, replaces the paper height. The body ends above whichever is
    // larger, the footer or the unprintable bottom strip.
    m_pageLength = m_job.nvastepaglen > 0 ? m_job.nvastepaglen : m_size.height();
    m_bodyBottom = m_pageLength - std::max(m_job.nfooterheight, m_waste.bottom());

    QStringList excluded;
    for (const QString& e : m_job.cexcludekolommen)
        excluded << e.trimmed().toUpper();
    for (const LayoutRow& r : rows) {
        // Columns are excluded by matching their heading after trimming, ignoring case.
        if (excluded.contains(r.kop.trimmed().toUpper()))
            continue;
        trlayout k;
        k.ckoptekst = r.kop.trimmed();
        k.ltotal = r.total;
        k.lisbedrag = r.isbedrag;
        // A totalled column is widened to hold its total. Every column keeps at least one letter.
        k.nletters = std::max(1, k.ltotal ? reports::widenedLetters(r.letters) : r.letters);
        k.ctype =
            r.veldtype.trimmed().isEmpty() ? QChar(u'C') : r.veldtype.trimmed().at(0).toUpper();
        k.rightAligned = k.ctype == u'N';
        k.inhoud = LayoutExpression::parse(r.expressie);
        k.cattrib = r.attrib.trimmed();
        // Right-aligned numeric columns always keep an inner margin, so their digits do not touch
        // the column edge.
        k.nboxmargin = (m_job.lvakjes || k.rightAligned) ? kBoxMargin : 0.0;
        m_hasTotals = m_hasTotals || k.ltotal;
        m_cols << k;
    }

    QList<int> letters;
    for (const trlayout& k : m_cols)
        letters << k.nletters;
    const double available = m_size.width() - std::max(m_job.nminleftmargin, m_waste.left()) -
                             std::max(m_job.nminrightmargin, m_waste.right());
    m_points = fitPoints(letters, available);
    const ReportFont font = bodyFont();
    m_tableWidth = 0;
    for (trlayout& k : m_cols) {
        k.nbreedte = reports::ceilToHundredth(font.width(QString(k.nletters + 1, u' ')));
        m_tableWidth += k.nbreedte;
    }
    // Centres the table on the page, but never starts it left of the paper edge.
    m_left = std::max(0.0, (m_size.width() - m_tableWidth) / 2);
    m_lineHeight = font.lineHeight();

    m_doc.title = m_job.title();
    m_doc.pageSize = m_size;
    m_doc.landscape = m_job.llandscape;
}

ReportFont ListRun::bodyFont(const QString& attrib) const
{
    ReportFont f{m_job.clettertype, m_points};
    f.bold = reports::hasAttribute(attrib, u'V');
    f.underline = reports::hasAttribute(attrib, u'O');
    f.italic = reports::hasAttribute(attrib, u'C');
    return f;
}

QList<double> ListRun::columnWidths() const
{
    QList<double> w;
    for (const trlayout& k : m_cols)
        w << k.nbreedte;
    return w;
}

int ListRun::letters(int column) const
{
    return column >= 0 && column < m_cols.size() ? m_cols[column].nletters : 0;
}

qint64 ListRun::total(int column) const
{
    return column >= 0 && column < m_cols.size() ? m_cols[column].ntotal : 0;
}

// Counts the whole lines between the current position and the body bottom, with the small bias
// letting an exact fit count. Example: a bottom of 28, y at 26 and lines of 0.5 give 4.
int ListRun::linesLeft() const
{
    return int(std::floor((m_bodyBottom - m_y) / m_lineHeight + 1e-6));
}

// Lines kept free at the bottom for the subtotal lines that endPage prints. Example: with totals
// and page breaks by group this is 3.
int ListRun::reserve() const
{
    return 1 + (m_hasTotals ? 1 : 0) + (m_hasTotals && m_job.lpaginasprong ? 1 : 0);
}

void ListRun::lineFeed()
{
    m_y += m_lineHeight;
}

void ListRun::newPage()
{
    endPage();
    startPage();
}

// y is the top of the line, and the item is placed on its baseline by adding the ascent. Empty
// texts, or calls made before any page exists, add nothing.
void ListRun::textAt(double x, const QString& text, const ReportFont& font)
{
    if (text.isEmpty() || m_doc.pages.isEmpty())
        return;
    PageItem item;
    item.kind = PageItem::Kind::Text;
    item.font = qint16(m_doc.fontIndex(font));
    item.x = x;
    item.y = m_y + font.ascent();
    item.w = font.width(text);
    item.h = font.lineHeight();
    item.text = text;
    m_doc.pages.last().items << item;
}

// pages.last() needs an open page, which every caller gets from startPage.
void ListRun::line(double x1, double y1, double x2, double y2)
{
    PageItem item;
    item.kind = PageItem::Kind::Line;
    item.x = x1;
    item.y = y1;
    item.w = x2 - x1;
    item.h = y2 - y1;
    item.pen = kPen;
    m_doc.pages.last().items << item;
}

void ListRun::centered(const QString& text, const ReportFont& font)
{
    if (!text.trimmed().isEmpty())
        textAt((m_size.width() - font.width(text)) / 2, text, font);
    m_y += font.lineHeight();
}

// Splits the line on '|' into a left part at 2 cm, a part right-aligned 2 cm from the right edge,
// and a centred part. Each one moves down a line when it would come too close to the text already
// on that line.
void ListRun::headerLine(const QString& line, const ReportFont& font)
{
    const QStringList parts = line.split(u'|');
    const double left = 2.0;
    const double right = m_size.width() - 2.0;
    const QString a = parts.value(0).trimmed();
    const QString b = parts.value(1).trimmed();
    const QString c = parts.value(2).trimmed();
    textAt(left, a, font);
    double usedLeft = left + font.width(a);
    const double wb = font.width(b);
    if (!b.isEmpty()) {
        if (right - wb < usedLeft + 0.5) {
            m_y += font.lineHeight();
            usedLeft = left;
        }
        textAt(right - wb, b, font);
    }
    if (!c.isEmpty()) {
        const double wc = font.width(c);
        const double x = (m_size.width() - wc) / 2;
        if (x < usedLeft + 0.3 || x + wc > right - wb - 0.3)
            m_y += font.lineHeight();
        textAt(x, c, font);
    }
    m_y += font.lineHeight();
}

// An order containing both GROEPSCODE and NAAM prints a fixed text. GROEPSCODE alone prints the
// order as given. Otherwise the job's order text is used, or else each field's label, falling back
// to its name. Example: "POSTCODE;X" gives the POSTCODE label followed by ";X" when X has no
// label.
QString ListRun::orderLine() const
{
    if (m_job.cvolgorde.trimmed().isEmpty())
        return {};
    QStringList fields;
    for (const QString& f : m_job.cvolgorde.split(u';', Qt::SkipEmptyParts))
        fields << f.trimmed().toUpper();
    if (fields.contains(QStringLiteral("GROEPSCODE")) && fields.contains(QStringLiteral("NAAM")))
        return QStringLiteral("MemberOrder : NAAM");
    if (fields.contains(QStringLiteral("GROEPSCODE")))
        return QStringLiteral("MemberOrder: ") + m_job.cvolgorde;
    QString text = m_job.orderText;
    if (text.isEmpty()) {
        QStringList labels;
        for (const QString& f : fields) {
            const int i = m_records ? m_records->fieldIndex(f) : -1;
            const QString label = i >= 0 ? m_records->fieldDef(i).label : QString();
            labels << (label.isEmpty() ? f : label);
        }
        text = labels.join(u';');
    }
    if (text.compare(QLatin1String("SORTEERNAAM"), Qt::CaseInsensitive) == 0)
        text = QStringLiteral("(Sorteer)Naam");
    return QStringLiteral("MemberOrder: ") + text +
           (m_job.buniek ? QStringLiteral(" (uniek)") : QString());
}

void ListRun::header()
{
    m_y = m_waste.top() + 0.5 + m_job.ncorrverticaal;
    centered(associationName(m_job), arial(24));
    centered(m_job.title(), arial(12));
    const ReportFont small = arial(10);
    if (const QString order = orderLine(); !order.isEmpty())
        headerLine(order, small);
    // The group code comes from the current row, clamped to row 0 while no record has been
    // reached.
    if (m_job.ctitel.compare(QLatin1String("SALDILIJST"), Qt::CaseInsensitive) == 0 && m_records &&
        m_records->hasField(QStringLiteral("GROEPSCD")))
        headerLine(QStringLiteral("Rekeningen met groepscode: ") +
                       m_records->value(std::max(0, m_row), QStringLiteral("GROEPSCD")).toString(),
                   small);
    for (const QString& g : m_part.groupLines)
        headerLine(g, small);
    // A selection name set on the part replaces the job's name.
    const QString sel = m_part.cselnaam.isEmpty() ? m_job.cselnaam : m_part.cselnaam;
    if (!sel.isEmpty())
        headerLine(QStringLiteral("Selectie: ") + sel, small);
    // The job's text lines start at ntekstenoffset and are limited to nmaxtextlines when that is
    // positive. The part's own lines are added after them.
    QStringList lines = m_job.slteksten.mid(std::max(0, m_job.ntekstenoffset));
    if (m_job.nmaxtextlines > 0)
        lines = lines.mid(0, m_job.nmaxtextlines);
    lines += m_part.headerLines;
    for (const QString& l : lines)
        headerLine(l, small);
    m_y += m_lineHeight / 2;
    headings();
}

void ListRun::headings()
{
    if (m_job.lnoheaders || m_cols.isEmpty())
        return;
    // The number of heading lines is the largest count of '|' parts in any heading, capped at 255.
    // Only the last line is underlined, and only when no boxes are drawn.
    int count = 1;
    for (const trlayout& k : m_cols)
        count = std::max<int>(count, int(std::min<qsizetype>(255, k.ckoptekst.split(u'|').size())));
    const double top = m_y;
    for (int i = 0; i < count; ++i) {
        ReportFont font = bodyFont();
        font.underline = !m_job.lvakjes && i == count - 1;
        for (int c = 0; c < m_cols.size(); ++c) {
            const QString part = m_cols[c].ckoptekst.split(u'|').value(i).trimmed();
            cell(c, part.left(m_cols[c].nletters), font);
        }
        m_y += m_lineHeight;
    }
    if (m_job.lvakjes) {
        line(m_left, top, m_left + m_tableWidth, top);
        boxes(top, m_y - top);
    }
}

// Draws a vertical line at the left edge and after each column, plus a bottom line. The top line
// of the table is drawn only in headings, so each row relies on the bottom line of the row above
// it.
void ListRun::boxes(double top, double height)
{
    double x = m_left;
    line(x, top, x, top + height);
    for (const trlayout& k : m_cols) {
        x += k.nbreedte;
        line(x, top, x, top + height);
    }
    line(m_left, top + height, m_left + m_tableWidth, top + height);
}

void ListRun::cell(int column, const QString& text, const ReportFont& font)
{
    if (column < 0 || column >= m_cols.size() || text.isEmpty())
        return;
    const trlayout& k = m_cols[column];
    double x0 = m_left;
    for (int c = 0; c < column; ++c)
        x0 += m_cols[c].nbreedte;
    // A column with attribute K whose text yields barcode bars prints bars instead of text. The
    // pitch shrinks to fit the column. Below 80% of the minimum pitch nothing is drawn, and the
    // cell still returns without printing text.
    if (reports::hasAttribute(k.cattrib, u'K') && !kix::bars(text.trimmed()).isEmpty()) {
        const QString code = text.trimmed();
        double pitch = kix::pitch;
        const double room = k.nbreedte - 2 * k.nboxmargin;
        if (kix::width(code) > room)
            pitch = kix::pitch * room / kix::width(code);
        if (pitch >= kix::minimumPitch * 0.8)
            ReportDocument::addKixBars(m_doc.pages.last(), x0 + k.nboxmargin,
                                       m_y + m_lineHeight / 2, code, pitch,
                                       std::min(kix::fullHeight, m_lineHeight * 0.9));
        return;
    }
    if (k.rightAligned)
        textAt(x0 + k.nbreedte - k.nboxmargin - font.width(text), text, font);
    else
        textAt(x0 + k.nboxmargin, text, font);
}

// Amount totals are kept in cents. Other totals are whole numbers.
QString ListRun::formatTotal(const trlayout& k, qint64 value) const
{
    return k.lisbedrag ? Money::fromCents(value).toString() : QString::number(value);
}

void ListRun::printRecord(int row)
{
    // The counter rises before the columns are filled, so the first record prints counter 1.
    ++m_counter;
    m_progress.step(m_counter, QStringLiteral("Teller %1").arg(m_counter));
    const double top = m_y;
    for (int c = 0; c < m_cols.size(); ++c) {
        trlayout& k = m_cols[c];
        QString text = reports::valueText(k.inhoud, *m_records, row, m_counter, k.nletters,
                                          k.lisbedrag, k.ctype);
        if (text.size() > k.nletters)
            // An amount cut short would show a wrong figure; mark the overflow instead.
            text = k.rightAligned ? QString(k.nletters, u'#') : text.left(k.nletters);
        // Right-aligned values lose spaces on both sides. Left-aligned values lose only trailing
        // spaces, so any leading indent is kept.
        if (k.rightAligned)
            text = text.trimmed();
        else
            while (text.endsWith(u' '))
                text.chop(1);
        cell(c, text, bodyFont(k.cattrib));
        // Only columns bound to a field are totalled. An amount that cannot be read adds 0, and
        // other values are rounded to the nearest whole number. Every addition goes to both the
        // grand total and the group total.
        if (k.ltotal && k.fieldIndex >= 0) {
            const QVariant v = m_records->value(row, k.fieldIndex);
            qint64 add = 0;
            if (k.lisbedrag)
                add = Money::fromVariant(v).value_or(Money()).cents();
            else
                add = std::llround(v.toDouble());
            k.ntotal += add;
            k.nstotal += add;
        }
    }
    if (m_job.lvakjes)
        boxes(top, m_lineHeight);
    m_y += m_lineHeight;
}

void ListRun::totalsLine(const QString& label, bool groep)
{
    const double top = m_y;
    const ReportFont font = bodyFont();
    for (int c = 0; c < m_cols.size(); ++c) {
        const trlayout& k = m_cols[c];
        // The label goes into the first column that has no total and is wide enough for it. If
        // there is no such column, the label is left out.
        if (!k.ltotal && k.nletters >= label.size()) {
            cell(c, label, font);
            break;
        }
    }
    for (int c = 0; c < m_cols.size(); ++c) {
        const trlayout& k = m_cols[c];
        if (!k.ltotal)
            continue;
        QString text = formatTotal(k, groep ? k.nstotal : k.ntotal);
        // A total too wide for its column is filled with '#', the same as an overflowing amount in
        // printRecord.
        if (text.size() > k.nletters)
            text = QString(k.nletters, u'#');
        cell(c, text, font);
    }
    if (m_job.lvakjes)
        boxes(top, m_lineHeight);
    m_y += m_lineHeight;
}

void ListRun::startPage()
{
    m_doc.pages.append(ReportPage());
    ++m_pageNo;
    m_pageOpen = true;
    m_progress.step(m_counter, QStringLiteral("Pagina %1").arg(m_pageNo));
    header();
}

void ListRun::endPage()
{
    if (!m_pageOpen)
        return;
    // Subtotals are printed only in the middle of a part. While a part is being placed or has just
    // ended, m_partDone is true, so its totals are not printed twice.
    if (m_hasTotals && !m_partDone && !m_cancelled) {
        if (m_job.lpaginasprong)
            totalsLine(QStringLiteral("Subtotaal"), true);
        totalsLine(QStringLiteral("Subtotaal"), false);
    }
    const ReportFont font = arial(8);
    // The footer always sits just below the body bottom, whatever m_y was. It is kept inside both
    // the table width and the printable area.
    m_y = m_bodyBottom + 0.2;
    const double left = std::max(m_left, m_waste.left());
    const double right = std::min(m_left + m_tableWidth, m_size.width() - m_waste.right());
    textAt(left, QStringLiteral("Pagina: %1").arg(m_pageNo), font);
    const QString datum = QStringLiteral("Datum: ") + formats::date(Clock::today());
    textAt(right - font.width(datum), datum, font);
    m_pageOpen = false;
    // A trial page stops the run after its first page. Callers check m_stop after each endPage.
    if (m_job.lproefpag)
        m_stop = true;
}

Status ListRun::print(ReportRecords& records)
{
    return print(records, Part());
}

// Every part starts with its counter at zero, its totals cleared and its field indexes looked up
// again, because the records of each part may differ.
Status ListRun::print(ReportRecords& records, const Part& part)
{
    if (m_stop || m_cancelled)
        return {};
    m_records = &records;
    m_part = part;
    m_counter = 0;
    for (trlayout& k : m_cols) {
        k.ntotal = k.nstotal = 0;
        k.fieldIndex =
            k.inhoud.kind == LayoutExpression::Kind::Field ? records.fieldIndex(k.inhoud.parm) : -1;
    }
    m_breakField.clear();
    // Page breaks by group follow the first field of the sort order.
    if (m_job.lpaginasprong)
        m_breakField = m_job.cvolgorde.section(u';', 0, 0).trimmed();
    const int breakIndex = m_breakField.isEmpty() ? -1 : records.fieldIndex(m_breakField);

    m_row = 0;
    m_partDone = true;
    if (!m_pageOpen) {
        startPage();
    } else if (part.newPage) {
        endPage();
        if (m_stop)
            return {};
        startPage();
    } else {
        // To continue on the current page, the part needs room for its heading block, its own
        // lines and the reserved total lines. Otherwise a new page is started.
        const int needed = 6 + int(part.groupLines.size() + part.headerLines.size()) + reserve();
        if (linesLeft() < needed) {
            endPage();
            if (m_stop)
                return {};
            startPage();
        } else {
            m_y += m_lineHeight;
            const ReportFont small = arial(10);
            for (const QString& g : part.groupLines)
                headerLine(g, small);
            if (!part.cselnaam.isEmpty())
                headerLine(QStringLiteral("Selectie: ") + part.cselnaam, small);
            for (const QString& t : part.headerLines)
                headerLine(t, small);
            m_y += m_lineHeight / 2;
            headings();
        }
    }
    m_partDone = false;

    QVariant previous;
    for (int row = 0; row < records.count(); ++row) {
        if (m_progress.cancelled()) {
            m_cancelled = true;
            break;
        }
        m_row = row;
        if (breakIndex >= 0) {
            const QVariant v = records.value(row, breakIndex);
            // When the group changes, the page is ended first, so the old group's subtotal is
            // printed before the group total is cleared.
            if (row > 0 && compareFieldValues(v, previous) != 0) {
                endPage();
                for (trlayout& k : m_cols)
                    k.nstotal = 0;
                if (m_stop)
                    break;
                startPage();
            }
            previous = v;
        }
        // Starts a new page when the lines left would not hold this record and the reserved total
        // lines.
        if (linesLeft() <= reserve()) {
            endPage();
            if (m_stop)
                break;
            startPage();
        }
        printRecord(row);
    }
    // A run stopped after a trial page has no open page here, so nothing more is printed.
    if (!m_pageOpen)
        return {};
    if (m_cancelled) {
        textAt(m_left, QStringLiteral("Afdruk afgebroken ....."), bodyFont());
        m_y += m_lineHeight;
    } else if (m_hasTotals) {
        if (m_job.lpaginasprong)
            totalsLine(QStringLiteral("Subtotaal"), true);
        totalsLine(QStringLiteral("Eindtotaal"), false);
    }
    m_partDone = true;
    return {};
}

// Changes the column's alignment only for this one call. The text is printed at the current
// position and m_y does not move.
void ListRun::printInColumn(int column, const QString& text, bool rightAligned)
{
    if (column < 0 || column >= m_cols.size())
        return;
    trlayout& k = m_cols[column];
    const bool old = k.rightAligned;
    k.rightAligned = rightAligned;
    cell(column, text, bodyFont());
    k.rightAligned = old;
}

// The closing-section hook runs on the last open page, but only when the run was neither cancelled
// nor stopped. The document is moved out, so finish can be called only once.
ReportDocument ListRun::finish()
{
    if (m_pageOpen) {
        if (m_job.prcslotsectie && !m_cancelled && !m_stop)
            m_job.prcslotsectie(*this);
        endPage();
    }
    return std::move(m_doc);
}

namespace reports {

// The order is applied before the filter. A filter text is used only when the records are a
// DatasetRecords. An empty result after both gives "NotFound".
Result<ReportDocument> renderList(Database& db, const PrintJob& job, ReportRecords& records,
                                  Progress& progress)
{
    auto rows = layoutRows(db, job.oreporttable, job.ctitel);
    if (!rows)
        return rows.error();
    if (rows->isEmpty())
        return UserError::text(
            QStringLiteral("Er is geen lijstindeling met de naam %1.").arg(job.ctitel));
    if (!job.cvolgorde.isEmpty())
        records.setOrder(job.cvolgorde);
    if (auto* d = dynamic_cast<DatasetRecords*>(&records); d && !job.cselexpr.trimmed().isEmpty())
        if (const Status s = d->setFilterText(job.cselexpr); !s)
            return s.error();
    if (records.count() == 0)
        return UserError(QStringLiteral("NotFound"));
    progress.start(job.nprintmode == PrintJob::Output::Printer ? QStringLiteral("Afdrukken")
                                                               : QStringLiteral("Samenstellen"),
                   records.count(), true);
    ListRun run(job, *rows, progress);
    if (const Status s = run.print(records); !s)
        return s.error();
    ReportDocument doc = run.finish();
    progress.finish();
    return doc;
}

} // namespace reports
