#pragma once

#include "core/Result.h"
#include "reports/ReportFont.h"

#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QPainter;

// One drawing operation of a printed page, in centimetres from the paper's top left corner.
struct PageItem
{
    enum class Kind : quint8 { Text, Line, Frame, Fill };
    Kind kind = Kind::Text;
    bool dotted = false;
    qint16 font = -1; // Text: index into the document's fonts
    // Text: x and the baseline y, w its width and h the line height. Line: from (x, y) by
    // (w, h). Frame and Fill: the rectangle.
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;
    double pen = 0; // line width
    QString text;
};

struct ReportPage
{
    QList<PageItem> items;
};

// The pages of a print job as a stream of drawing operations. The same pages go to the
// preview (at any zoom), the printer and a PDF file; text stays text throughout.
class ReportDocument
{
public:
    QString title;
    QSizeF pageSize{21.0, 29.7}; // centimetres as the paper lies (landscape: wider than high)
    bool landscape = false;
    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    int fontIndex(const ReportFont& font);
    const QList<ReportFont>& fonts() const { return m_fonts; }

    // Draws one page (0-based) with the painter's unit being one dot (1/1200 inch) and its origin
    // at the paper's top left corner.
    void paintPage(QPainter& painter, int index) const;

    // Writes pages `from` to `to` (1-based, inclusive; 0 = to the last) as a PDF with the fonts
    // embedded, through a temporary file that replaces `path` only when complete.
    Status writePdf(const QString& path, int from = 1, int to = 0) const;

    // The texts of a page in drawing order, for checks.
    QStringList texts(int index) const;

    // Adds the bars of a postal barcode to a page: the first bar's left edge at x, the middle
    // of the bars at `middle`, a full bar `fullHeight` high (the other bars in proportion).
    // Gives the width drawn; nothing is drawn for an invalid code.
    static double addKixBars(ReportPage& page, double x, double middle, const QString& code,
                             double pitch, double fullHeight);

private:
    QList<ReportFont> m_fonts;
};
