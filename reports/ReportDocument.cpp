/*
 * Holds rendered pages of items measured in centimetres, with one shared font table that the items
 * refer to by index. paintPage draws one page on any QPainter, scaling by dotsPerCm; writePdf
 * opens a PDF writer on a QSaveFile and paints a page range through paintPage. texts gives the
 * text of a page, and addKixBars appends the bars of a KIX code as filled rectangles.
 */
#include "reports/ReportDocument.h"

#include "reports/KixBarcode.h"

#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

// Equal fonts share one slot, so items store a small index and the table holds each font once.
int ReportDocument::fontIndex(const ReportFont& font)
{
    const qsizetype i = m_fonts.indexOf(font);
    if (i >= 0)
        return int(i);
    m_fonts << font;
    return int(m_fonts.size() - 1);
}

void ReportDocument::paintPage(QPainter& painter, int index) const
{
    // An index outside the pages draws nothing.
    if (index < 0 || index >= pages.size())
        return;
    constexpr double k = reportfonts::dotsPerCm;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Converted to QFont once per call; a font is only set when it changes, and an item with an
    // invalid index keeps the previous font.
    QList<QFont> qfonts;
    qfonts.reserve(m_fonts.size());
    for (const ReportFont& f : m_fonts)
        qfonts << f.qfont();
    int currentFont = -1;
    for (const PageItem& item : pages[index].items) {
        switch (item.kind) {
        case PageItem::Kind::Text:
            if (item.font != currentFont && item.font >= 0 && item.font < qfonts.size()) {
                painter.setFont(qfonts[item.font]);
                currentFont = item.font;
            }
            painter.setPen(Qt::black);
            painter.drawText(QPointF(item.x * k, item.y * k), item.text);
            break;
        case PageItem::Kind::Line:
        case PageItem::Kind::Frame: {
            QPen pen(Qt::black);
            // The pen is never thinner than one device unit, so hairlines stay visible.
            pen.setWidthF(std::max(1.0, item.pen * k));
            pen.setStyle(item.dotted ? Qt::DotLine : Qt::SolidLine);
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            // For a line, w and h are offsets from the start point, not a size.
            if (item.kind == PageItem::Kind::Line)
                painter.drawLine(QPointF(item.x * k, item.y * k),
                                 QPointF((item.x + item.w) * k, (item.y + item.h) * k));
            else
                painter.drawRect(QRectF(item.x * k, item.y * k, item.w * k, item.h * k));
            break;
        }
        case PageItem::Kind::Fill:
            painter.fillRect(QRectF(item.x * k, item.y * k, item.w * k, item.h * k), Qt::black);
            break;
        }
    }
    painter.restore();
}

Status ReportDocument::writePdf(const QString& path, int from, int to) const
{
    const auto failed = [&path] {
        return UserError::text(
            QStringLiteral("Het PDF-bestand %1 kan niet worden geschreven.").arg(path));
    };
    // A document without pages returns "NotFound" and creates no file.
    if (pages.isEmpty())
        return UserError(QStringLiteral("NotFound"));
    // A "to" of 0 or past the end means the last page, and "from" is clamped into 1..to: from 0,
    // to 0 on five pages prints 1 to 5; from 7, to 3 prints page 3 only.
    if (to <= 0 || to > pageCount())
        to = pageCount();
    from = std::clamp(from, 1, to);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    {
        QPdfWriter writer(&file);
        writer.setResolution(int(reportfonts::dotsPerInch));
        writer.setCreator(QStringLiteral("Tolvane"));
        writer.setTitle(title);
        // The size is given upright with the orientation set apart; 21 by 29.7 cm, within 0.01,
        // becomes the standard A4 size.
        const QSizeF portrait = landscape ? pageSize.transposed() : pageSize;
        QPageSize size(QSizeF(portrait.width() * 10.0, portrait.height() * 10.0),
                       QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        if (std::abs(portrait.width() - 21.0) < 0.01 && std::abs(portrait.height() - 29.7) < 0.01)
            size = QPageSize(QPageSize::A4);
        writer.setPageLayout(QPageLayout(size,
                                         landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        QPainter painter;
        if (!painter.begin(&writer)) {
            // Cancelling leaves any existing file at the path as it was.
            file.cancelWriting();
            return failed();
        }
        for (int p = from; p <= to; ++p) {
            if (p > from)
                writer.newPage();
            paintPage(painter, p - 1);
        }
        painter.end();
    }
    if (!file.commit())
        return failed();
    return {};
}

QStringList ReportDocument::texts(int index) const
{
    QStringList result;
    if (index < 0 || index >= pages.size())
        return result;
    for (const PageItem& item : pages[index].items)
        if (item.kind == PageItem::Kind::Text)
            result << item.text;
    return result;
}

double ReportDocument::addKixBars(ReportPage& page, double x, double middle, const QString& code,
                                  double pitch, double fullHeight)
{
    const QList<kix::Bar> bars = kix::bars(code);
    if (bars.isEmpty())
        return 0;
    // Bars are centred on "middle": the tracker part is scaled to fullHeight, Full and Ascender
    // bars reach half the height above, Full and Descender half below; the bar width scales with
    // the pitch.
    const double scale = fullHeight / kix::fullHeight;
    const double tracker = kix::trackerHeight * scale;
    const double half = fullHeight / 2;
    const double barWidth = kix::barWidth * pitch / kix::pitch;
    for (int i = 0; i < bars.size(); ++i) {
        double top = middle - tracker / 2;
        double bottom = middle + tracker / 2;
        if (bars[i] == kix::Bar::Full || bars[i] == kix::Bar::Ascender)
            top = middle - half;
        if (bars[i] == kix::Bar::Full || bars[i] == kix::Bar::Descender)
            bottom = middle + half;
        PageItem item;
        item.kind = PageItem::Kind::Fill;
        item.x = x + i * pitch;
        item.y = top;
        item.w = barWidth;
        item.h = bottom - top;
        page.items << item;
    }
    // Returns the width from the first bar's left edge to the last bar's right edge: three bars at
    // pitch 0.1 give 0.2 plus one bar width; no bars give 0.
    return (bars.size() - 1) * pitch + barWidth;
}
