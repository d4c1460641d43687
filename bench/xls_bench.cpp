// Writes or reads a workbook of 100,000 rows of 10 columns and reports time and peak memory.
//   bench_xls write FILE [ROWS]
//   bench_xls read FILE
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <sys/resource.h>

namespace {

// ru_maxrss is the largest resident set the process has had so far. Linux reports it in kilobytes,
// and the callers divide by 1024 to show MB.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Row 0 holds the bold headers and is marked as the repeated row, so data starts at row 1. The
// timer covers both building the sheet and saving it.
int write(const QString& path, int rows)
{
    QElapsedTimer timer;
    timer.start();
    XlsWriter writer;
    XlsWriter::Sheet& sheet = writer.addSheet(QStringLiteral("Leden"));
    sheet.setRepeatedRows(1);
    const QStringList headers = {"Nummer", "Naam", "Adres",     "Geboren", "Contributie",
                                 "Factor", "Code", "Lid sinds", "Korting", "Dag"};
    for (int c = 0; c < headers.size(); ++c)
        sheet.setText(0, c, headers[c], {.bold = true});
    const QDate born(1950, 1, 1), since(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const int r = i + 1;
        sheet.setNumber(r, 0, i + 1);
        // Names repeat every 5000 rows and codes every 100, so these text columns hold many
        // duplicate strings beside the unique addresses.
        sheet.setText(r, 1, QStringLiteral("Lid %1").arg(i % 5000));
        sheet.setText(r, 2, QStringLiteral("Dorpsstraat %1").arg(i));
        sheet.setDate(r, 3, born.addDays(i % 20000));
        // Using qint64 keeps i * 37 from overflowing int at large row counts. For example, i =
        // 100,000 gives 3,700,000 % 100,000 = 0 cents.
        sheet.setMoney(r, 4, Money::fromCents(qint64(i) * 37 % 100000));
        sheet.setNumber(r, 5, i * 0.25);
        sheet.setText(r, 6, QStringLiteral("AB%1").arg(i % 100));
        sheet.setDate(r, 7, since.addDays(i % 366));
        sheet.setMoney(r, 8, Money::fromCents(i % 5000));
        sheet.setNumber(r, 9, i % 7);
    }
    const Status s = writer.save(path);
    if (!s) {
        std::fprintf(stderr, "%s\n", qPrintable(s.error().messageId + u' ' + s.error().detail));
        return 1;
    }
    std::printf("tolvane write %d rows: %.2f s, peak %.0f MB (%s)\n", rows,
                double(timer.elapsed()) / 1000, double(peakKilobytes()) / 1024,
                qPrintable(writer.sheetNames().join(QStringLiteral(", "))));
    return 0;
}

// Visits every cell of every sheet by index and reads its value, so the time includes access to
// the values as well as parsing.
int read(const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    const auto book = XlsReader::read(path);
    if (!book) {
        std::fprintf(stderr, "%s\n", qPrintable(book.error().detail));
        return 1;
    }
    qint64 cells = 0, texts = 0;
    for (const XlsSheet& sheet : book->sheets) {
        for (int i = 0; i < sheet.cellCount(); ++i) {
            const XlsValue v = sheet.valueAt(i);
            ++cells;
            texts += v.type() == XlsValue::Type::Text ? 1 : 0;
        }
    }
    std::printf("tolvane read %lld cells (%lld texts): %.2f s, peak %.0f MB\n", cells, texts,
                double(timer.elapsed()) / 1000, double(peakKilobytes()) / 1024);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // write accepts any arguments after ROWS, while read needs exactly one path. A ROWS that is
    // not a number makes toInt return 0, so only the header row is written.
    if (args.size() >= 2 && args[0] == u"write")
        return write(args[1], args.size() > 2 ? args[2].toInt() : 100000);
    if (args.size() == 2 && args[0] == u"read")
        return read(args[1]);
    std::fprintf(stderr, "usage: bench_xls write FILE [ROWS] | read FILE\n");
    return 2;
}
