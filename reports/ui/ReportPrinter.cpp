/*
 * Chooses the printer for a print run and measures that printer's A4 paper and unprintable margins
 * in centimetres. It also drives a QPrinter through the pages of a ReportDocument. choose() falls
 * back from the wanted printer to the system default, then to the first installed one. print()
 * scales the document's drawing to the printer's resolution.
 */
#include "reports/ui/ReportPrinter.h"

#include "app/Session.h"
#include "core/TdmSysteem.h"
#include "reports/PrinterSetting.h"
#include "reports/ReportDocument.h"

#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace reportprinter {

QStringList printers()
{
    return QPrinterInfo::availablePrinterNames();
}

QString defaultPrinter()
{
    return QPrinterInfo::defaultPrinterName();
}

Choice choose(const QString& gewenst)
{
    const QStringList all = printers();
    Choice k;
    // The wanted printer is used only when it is installed here, and then no message is produced.
    if (!gewenst.isEmpty() && all.contains(gewenst)) {
        k.name = gewenst;
        return k;
    }
    // Fallback order is the system default, then the first installed printer. Example: wanted "A"
    // missing and default "B" present gives name "B" with a message naming both. With no printers
    // at all the name stays empty.
    k.name = defaultPrinter();
    if (k.name.isEmpty() && !all.isEmpty())
        k.name = all.first();
    if (!gewenst.isEmpty())
        k.message =
            k.name.isEmpty()
                ? QStringLiteral("De printer %1 is op deze werkplek niet aanwezig.").arg(gewenst)
                : QStringLiteral("De printer %1 is op deze werkplek niet aanwezig; Tolvane drukt "
                                 "af op %2.")
                      .arg(gewenst, k.name);
    return k;
}

Choice programPrinter()
{
    QString gewenst;
    if (Session* s = Session::instance())
        gewenst = reports::chosenPrinter(s->systeem().systeemvar(), s->config().iniPath);
    return choose(gewenst);
}

namespace {

double toCm(double value, QPageLayout::Unit unit)
{
    switch (unit) {
    case QPageLayout::Millimeter:
        return value / 10.0;
    case QPageLayout::Point:
        return value * 2.54 / 72.0;
    case QPageLayout::Inch:
        return value * 2.54;
    case QPageLayout::Pica:
        return value * 2.54 / 6.0;
    case QPageLayout::Didot:
        return value * 0.0376;
    case QPageLayout::Cicero:
        return value * 0.4512;
    }
    return value / 10.0;
}

} // namespace

PageMetrics pageMetrics(const QString& printer)
{
    PageMetrics m;
    // An empty or unknown printer name returns the default-constructed PageMetrics, with its
    // printerName left empty.
    if (printer.isEmpty())
        return m;
    const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
    if (info.isNull())
        return m;
    QPrinter p(info, QPrinter::HighResolution);
    // The paper is forced to A4, so only the margins depend on the printer.
    p.setPageSize(QPageSize(QPageSize::A4));
    const QPageLayout layout = p.pageLayout();
    const QSizeF mm = layout.pageSize().size(QPageSize::Millimeter);
    m.paper = QSizeF(mm.width() / 10.0, mm.height() / 10.0);
    const QMarginsF w = layout.minimumMargins();
    m.waste = QMarginsF(toCm(w.left(), layout.units()), toCm(w.top(), layout.units()),
                        toCm(w.right(), layout.units()), toCm(w.bottom(), layout.units()));
    m.printerName = printer;
    return m;
}

Status print(const ReportDocument& doc, const QString& printer, int from, int to)
{
    if (printer.isEmpty())
        return UserError::text(
            QStringLiteral("Er is op deze werkplek geen printer. Kies \"PDF-bestand\" "
                           "om de pagina's als PDF-bestand op te slaan."));
    if (doc.pageCount() == 0)
        return UserError(QStringLiteral("NotFound"));
    // A `to` of zero, negative or past the end means the last page, and `from` is then kept within
    // 1..to. Example: with 5 pages, from 7 and to 3 prints only page 3.
    if (to <= 0 || to > doc.pageCount())
        to = doc.pageCount();
    from = std::clamp(from, 1, to);
    QPrinter p(QPrinterInfo::printerInfo(printer), QPrinter::HighResolution);
    p.setDocName(doc.title);
    p.setFullPage(true);
    // The page size is given in portrait and the orientation is set separately. doc.pageSize is in
    // centimetres, so multiplying by ten gives millimetres.
    const QSizeF portrait = doc.landscape ? doc.pageSize.transposed() : doc.pageSize;
    p.setPageSize(QPageSize(QSizeF(portrait.width() * 10, portrait.height() * 10),
                            QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    p.setPageOrientation(doc.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&p))
        return UserError(QStringLiteral("PrintFout"));
    // The document paints in reportfonts::dotsPerInch units; scaling by the printer resolution
    // over that value maps them onto the device.
    const double scale = p.resolution() / reportfonts::dotsPerInch;
    painter.scale(scale, scale);
    for (int page = from; page <= to; ++page) {
        // Every page after the first starts with newPage, and paintPage takes a 0-based index.
        if (page > from)
            p.newPage();
        doc.paintPage(painter, page - 1);
    }
    if (!painter.end())
        return UserError(QStringLiteral("PrintFout"));
    return {};
}

} // namespace reportprinter
