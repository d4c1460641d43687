/*
 * Builds BIFF8 workbook streams byte by byte, wraps them in a compound file, and checks that
 * XlsReader reads each stored form of a cell to the expected value. It also checks that the reader
 * refuses each damaged file with the right message. Small helpers write little-endian numbers,
 * records and strings, and workbookStream wraps sheet records in minimal globals. ownWorkbook,
 * streamOf, findRecord and patch take a file from our own writer and overwrite chosen bytes.
 * outcomeOf turns a result into ok, not valid or encrypted, and stops the whole run on any other
 * message.
 */
#include "spreadsheet/CompoundFile.h"
#include "spreadsheet/XlsReader.h"
#include "spreadsheet/XlsWriter.h"

#include <QRandomGenerator>
#include <QTest>
#include <cstring>

// The reader on records made by hand: the stored forms other programs write, and damaged or
// hostile files, which must be refused as "not a valid Excel file" and never crash.
class TestXlsReader : public QObject
{
    Q_OBJECT
private slots:
    void storedForms_data();
    void storedForms();
    void brokenFiles_data();
    void brokenFiles();
    void brokenContainers_data();
    void brokenContainers();
    void randomDamage();
    void missingAndOversizedFiles();
};

namespace {

enum class Outcome { Ok, NotValid, Encrypted };

// Gives two bytes, low byte first, using only the low 16 bits of v. A negative value cast to
// quint32 therefore keeps its two's-complement low half.
QByteArray u16(quint32 v)
{
    const char b[2] = {char(v & 0xFF), char((v >> 8) & 0xFF)};
    return QByteArray(b, 2);
}
QByteArray u32(quint32 v)
{
    return u16(v & 0xFFFF) + u16(v >> 16);
}
// Writes the IEEE bits of v as eight little-endian bytes, low 32 bits first.
QByteArray f64(double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    return u32(quint32(bits)) + u32(quint32(bits >> 32));
}
// A record is its type, the body's length in two bytes, and then the body.
QByteArray record(quint16 type, const QByteArray& body)
{
    return u16(type) + u16(quint32(body.size())) + body;
}
// A string with a 16-bit length, in one or two bytes per character.
QByteArray string16(const QString& s, bool wide)
{
    // The option byte is 1 for two bytes per character. The narrow form keeps only each
    // character's low byte, so it is used only for Latin-1 text.
    QByteArray b = u16(quint32(s.size())) + QByteArray(1, wide ? 1 : 0);
    for (QChar c : s)
        b += wide ? u16(c.unicode()) : QByteArray(1, char(c.unicode()));
    return b;
}
QByteArray cell(int row, int column, int xf)
{
    return u16(row) + u16(column) + u16(xf);
}
// Writes version 0x0600 and the substream kind, then 12 zero bytes. The kind is 0x0005 for the
// globals, 0x0010 for a sheet and 0x0020 in the chart row below.
QByteArray bof(quint16 kind)
{
    return record(0x0809, u16(0x0600) + u16(kind) + QByteArray(12, '\0'));
}

// A workbook stream: globals with a date format (cell format 16), the given string table
// records, one sheet "Blad" with the given records.
QByteArray workbookStream(const QByteArray& globals, const QByteArray& strings,
                          const QByteArray& sheet)
{
    QByteArray g = bof(0x0005) + globals;
    g += record(0x041E, u16(164) + string16("dd-mm-yyyy", false));
    // Writes seventeen cell-format records, numbered 0 to 16. Records 0 to 14 get 0xFFF5 in their
    // third field, and 15 and 16 get 1. Only 16 points at format 164, so cells that name 16 read
    // as dates.
    for (int i = 0; i < 17; ++i) {
        const int format = i == 16 ? 164 : 0;
        g += record(0x00E0, u16(0) + u16(format) + u16(i < 15 ? 0xFFF5 : 1) + QByteArray(14, '\0'));
    }
    // The sheet record's offset field starts right after its 4-byte header. It is written as 0 and
    // filled in once the length of the globals is known.
    const qsizetype offsetAt = g.size() + 4;
    g +=
        record(0x0085, u32(0) + QByteArray(2, '\0') + QByteArray(1, 4) + QByteArray(1, 0) + "Blad");
    g += strings;
    g += record(0x000A, {});
    // The sheet starts right after the globals' end record, so its offset equals the length of the
    // globals so far.
    const QByteArray position = u32(quint32(g.size()));
    g.replace(offsetAt, 4, position);
    return g + bof(0x0010) + sheet + record(0x000A, {});
}

QByteArray sst(const QList<QByteArray>& strings, quint32 unique)
{
    QByteArray body = u32(quint32(strings.size())) + u32(unique);
    for (const QByteArray& s : strings)
        body += s;
    return record(0x00FC, body);
}

QByteArray file(const QByteArray& stream, const QString& name = QStringLiteral("Workbook"))
{
    // Short streams are padded with zeros to 4096 bytes, the compound file format's size below
    // which a stream would go to the mini stream. The zeros come after the sheet's end record.
    QByteArray padded = stream;
    if (padded.size() < 4096)
        padded.append(QByteArray(4096 - padded.size(), '\0'));
    return *compoundfile::writeSingleStream(name, padded, nullptr);
}

Outcome outcomeOf(const Result<XlsWorkbook>& result)
{
    if (result.ok())
        return Outcome::Ok;
    if (result.error().messageId == XlsReader::encryptedMessage())
        return Outcome::Encrypted;
    if (result.error().messageId == XlsReader::notValidMessage())
        return Outcome::NotValid;
    qFatal("unexpected failure: %s", qPrintable(result.error().messageId));
}

// A small workbook from our own writer, and where its parts are.
QByteArray ownWorkbook()
{
    XlsWriter writer;
    XlsWriter::Sheet& s = writer.addSheet("Leden");
    s.setText(0, 0, "Naam");
    s.setText(1, 0, "Zoë");
    s.setMoney(1, 1, Money::fromCents(1250));
    s.setDate(1, 2, QDate(2024, 1, 31));
    writer.addSheet("Tweede").setText(0, 0, "Naam");
    return *writer.toBytes();
}

QByteArray streamOf(const QByteArray& container)
{
    return compoundfile::readStream(container, {QStringLiteral("Workbook")}, nullptr)->data;
}

// The position of the n-th record of a type in a workbook stream.
qsizetype findRecord(const QByteArray& stream, quint16 type, int n = 0)
{
    // Each record is 4 header bytes of type and length, followed by the body. n counts matches of
    // the type, so n = 1 finds the second match. A type that is not there stops the run with
    // qFatal.
    qsizetype at = 0;
    while (at + 4 <= stream.size()) {
        const quint16 t = quint16(uchar(stream[at]) | (uchar(stream[at + 1]) << 8));
        const int length = uchar(stream[at + 2]) | (uchar(stream[at + 3]) << 8);
        if (t == type && n-- == 0)
            return at;
        at += 4 + length;
    }
    qFatal("record %x not found", type);
}

void patch(QByteArray& bytes, qsizetype at, const QByteArray& with)
{
    // Overwrites with.size() bytes starting at at, so the stream keeps its length and later
    // offsets stay correct.
    bytes.replace(at, with.size(), with);
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

void TestXlsReader::storedForms_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<XlsValue>("expected");

    // An RK value holds a 30-bit integer or the top bits of a double in bits 2 to 31. Bit 1 marks
    // an integer, and bit 0 means the value is divided by 100. Here -42 is shifted left twice with
    // bit 1 set, and it reads as -42.
    QTest::newRow("rk integer")
        << workbookStream({}, {}, record(0x027E, cell(0, 0, 15) + u32((quint32(-42) << 2) | 2)))
        << XlsValue::number(-42);
    // With both bits set, 1234 is an integer divided by 100, which gives 12.34.
    QTest::newRow("rk hundredths")
        << workbookStream({}, {}, record(0x027E, cell(0, 0, 15) + u32((1234u << 2) | 3)))
        << XlsValue::number(12.34);
    // With neither bit set, 0x3FF80000 is the high 32 bits of the double 1.5, whose low 32 bits
    // are zero.
    QTest::newRow("rk float") << workbookStream({}, {},
                                                record(0x027E, cell(0, 0, 15) + u32(0x3FF80000)))
                              << XlsValue::number(1.5);
    // The body is row 0 and first column 0, then a format and an RK value for each cell, then the
    // last column, 1. Cell (0,0) is the double 1.0 and (0,1) the integer 7.
    QTest::newRow("mulrk") << workbookStream({}, {},
                                             record(0x00BD, u16(0) + u16(0) + u16(15) +
                                                                u32(0x3FF00000) + u16(15) +
                                                                u32((7u << 2) | 2) + u16(1)))
                           << XlsValue::number(1);
    QTest::newRow("number as date")
        << workbookStream({}, {}, record(0x0203, cell(0, 0, 16) + f64(45322)))
        << XlsValue::date(QDate(2024, 1, 31));
    // Value 1 in the record of type 0x0022 in the globals switches to 1904 day numbers, so day 0
    // reads as 1-1-1904.
    QTest::newRow("1904 dates") << workbookStream(record(0x0022, u16(1)), {},
                                                  record(0x0203, cell(0, 0, 16) + f64(0)))
                                << XlsValue::date(QDate(1904, 1, 1));
    QTest::newRow("inline text") << workbookStream(
                                        {}, {},
                                        record(0x0204, cell(0, 0, 15) + string16("Één", true)))
                                 << XlsValue::text("Één");
    QTest::newRow("rich text cell")
        << workbookStream(
               {}, {},
               record(0x00D6, cell(0, 0, 15) + string16("vet", false) + u16(1) + u16(0) + u16(5)))
        << XlsValue::text("vet");
    const QByteArray formula = cell(0, 0, 15);
    const QByteArray rest = u16(0) + u32(0) + u16(0); // flags, cache, empty formula
    // When a formula's 8-byte result ends in 0xFFFF, it is not a double and its first byte gives
    // the kind. Kind 1 is a boolean and kind 2 an error, each with its value in the third byte.
    // Kind 3 is an empty text, and kind 0 means the text is in the record that follows.
    QTest::newRow("formula number")
        << workbookStream({}, {}, record(0x0006, formula + f64(2.5) + rest))
        << XlsValue::number(2.5);
    QTest::newRow("formula boolean")
        << workbookStream(
               {}, {}, record(0x0006, formula + QByteArray("\x01\0\x01\0\0\0\xFF\xFF", 8) + rest))
        << XlsValue::boolean(true);
    QTest::newRow("formula error")
        << workbookStream(
               {}, {}, record(0x0006, formula + QByteArray("\x02\0\x2A\0\0\0\xFF\xFF", 8) + rest))
        << XlsValue::error(0x2A);
    QTest::newRow("formula empty text")
        << workbookStream({}, {},
                          record(0x0006, formula + QByteArray("\x03\0\0\0\0\0\xFF\xFF", 8) + rest))
        << XlsValue();
    // A long formula result goes on in a CONTINUE record that repeats the character width.
    const QString longResult = QString(8000, u'a') + QString(3000, QChar(0x4E2D));
    // The result has 11000 characters. The 0x0207 record holds the length and 8000 one-byte a's.
    // The CONTINUE record starts with option byte 1, so the 3000 characters U+4E2D that follow
    // take two bytes each.
    QByteArray first = u16(quint32(longResult.size())) + QByteArray(1, 0) + QByteArray(8000, 'a');
    QByteArray second = QByteArray(1, 1);
    for (int i = 0; i < 3000; ++i)
        second += u16(0x4E2D);
    QTest::newRow("formula text over continue")
        << workbookStream({}, {},
                          record(0x0006, formula + QByteArray("\0\0\0\0\0\0\xFF\xFF", 8) + rest) +
                              record(0x0207, first) + record(0x003C, second))
        << XlsValue::text(longResult);
    // Rich text runs and phonetic data around a string split over the table's records.
    QByteArray rich = u16(6) + QByteArray(1, 0x0C) + u16(1) + u32(3) + "abc";
    QByteArray richRest = QByteArray(1, 1) + u16('d') + u16('e') + u16(0x20AC) + u32(0) + "xyz";
    QTest::newRow("shared string with runs, split")
        << workbookStream({}, record(0x00FC, u32(1) + u32(1) + rich) + record(0x003C, richRest),
                          record(0x00FD, cell(0, 0, 15) + u32(0)))
        << XlsValue::text(QStringLiteral("abcde€"));
    // An inner substream holds its own 99 at (0,0) and its own end record. The expected 1 shows
    // that the sheet goes on past the inner end record and that the inner value does not remain.
    QTest::newRow("chart inside the sheet")
        << workbookStream({}, {},
                          bof(0x0020) + record(0x0203, cell(0, 0, 15) + f64(99)) +
                              record(0x000A, {}) + record(0x0203, cell(0, 0, 15) + f64(1)))
        << XlsValue::number(1);
}

void TestXlsReader::storedForms()
{
    QFETCH(QByteArray, stream);
    QFETCH(XlsValue, expected);
    const auto book = XlsReader::readBytes(file(stream), "hand.xls");
    QVERIFY2(book.ok(), qPrintable(book ? QString() : book.error().detail));
    QCOMPARE(book->sheets.size(), 1);
    QCOMPARE(book->sheets.first().value(0, 0), expected);
}

void TestXlsReader::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Outcome>("outcome");

    // Every patched case starts from our own writer's file. That file must read correctly on its
    // own first, so any failure below comes from the patch.
    const QByteArray own = ownWorkbook();
    const QByteArray stream = streamOf(own);
    QVERIFY(XlsReader::readBytes(own, "eigen.xls").ok());

    QTest::newRow("empty") << QByteArray() << Outcome::NotValid;
    QByteArray signature = own;
    signature[0] = 'X';
    QTest::newRow("wrong signature") << signature << Outcome::NotValid;
    QTest::newRow("xlsx") << QByteArray("PK\x03\x04\x14\0\0\0", 8) + QByteArray(600, 'z')
                          << Outcome::NotValid;
    QTest::newRow("html") << QByteArray("<html><table><tr><td>1</td></tr></table></html>")
                          << Outcome::NotValid;
    QTest::newRow("truncated in the header") << own.left(100) << Outcome::NotValid;
    QTest::newRow("truncated halfway") << own.left(own.size() / 2) << Outcome::NotValid;
    QTest::newRow("last sector missing") << own.left(own.size() - 512) << Outcome::NotValid;

    QByteArray s = stream;
    // A record's length sits 2 bytes into its header. Setting it to 0xFFFF in the first 0x003D
    // record makes that record reach past the end of the stream.
    patch(s, findRecord(stream, 0x003D) + 2, u16(0xFFFF));
    QTest::newRow("record length past the end") << file(s) << Outcome::NotValid;
    s = stream;
    // In the string table the total count sits at +4, the unique count at +8 and the first
    // string's length at +12.
    patch(s, findRecord(stream, 0x00FC) + 8, u32(1000));
    QTest::newRow("string count that lies") << file(s) << Outcome::NotValid;
    s = stream;
    patch(s, findRecord(stream, 0x00FC) + 8, u32(0xFFFFFFFF));
    QTest::newRow("string count beyond memory") << file(s) << Outcome::NotValid;
    s = stream;
    patch(s, findRecord(stream, 0x00FC) + 12, u16(60000));
    QTest::newRow("string longer than its table") << file(s) << Outcome::NotValid;
    s = stream;
    // The string index comes after the header and the row, column and format fields, at +10.
    patch(s, findRecord(stream, 0x00FD) + 10, u32(99));
    QTest::newRow("cell names a missing string") << file(s) << Outcome::NotValid;
    s = stream;
    patch(s, findRecord(stream, 0x0085) + 4, u32(0x7FFFFFF0));
    QTest::newRow("sheet beyond the stream") << file(s) << Outcome::NotValid;
    s = stream;
    patch(s, findRecord(stream, 0x0085) + 4, u32(quint32(findRecord(stream, 0x00FC))));
    QTest::newRow("sheet offset into the globals") << file(s) << Outcome::NotValid;
    s = stream;
    patch(s, findRecord(stream, 0x0085, 1) + 4, s.mid(findRecord(stream, 0x0085) + 4, 4));
    QTest::newRow("two sheets on one place") << file(s) << Outcome::NotValid;
    s = stream;
    // Setting the type to 0 in the third end record, counting the globals' own, leaves one sheet
    // without its end.
    patch(s, findRecord(stream, 0x000A, 2), u16(0));
    QTest::newRow("sheet without end") << file(s) << Outcome::NotValid;
    s = stream.left(findRecord(stream, 0x000A));
    QTest::newRow("globals without end") << file(s) << Outcome::NotValid;
    s = stream;
    // The version field of the globals' first record sits at +4 and is written as 0x0600.
    patch(s, 4, u16(0x0500));
    QTest::newRow("excel 5 version") << file(s) << Outcome::NotValid;
    QTest::newRow("excel 5 stream") << file(stream, "Book") << Outcome::NotValid;
    QTest::newRow("no workbook stream") << file(stream, "Andere") << Outcome::NotValid;
    // A record of type 0x002F in the globals must give the encrypted message, not the not-valid
    // one.
    QTest::newRow("encrypted") << file(workbookStream(record(0x002F, u16(1) + QByteArray(52, '\0')),
                                                      {}, {}))
                               << Outcome::Encrypted;
    QTest::newRow("column beyond 256")
        << file(workbookStream({}, {}, record(0x0203, cell(0, 300, 15) + f64(1))))
        << Outcome::NotValid;
    QTest::newRow("mulrk past column 256")
        << file(workbookStream(
               {}, {},
               record(0x00BD, u16(0) + u16(255) + u16(15) + u32(2) + u16(15) + u32(2) + u16(256))))
        << Outcome::NotValid;
    QTest::newRow("mulrk with a wrong last column")
        << file(workbookStream(
               {}, {},
               record(0x00BD, u16(0) + u16(0) + u16(15) + u32(2) + u16(15) + u32(2) + u16(9))))
        << Outcome::NotValid;
    QTest::newRow("short number record")
        << file(workbookStream({}, {}, record(0x0203, cell(0, 0, 15)))) << Outcome::NotValid;
    QTest::newRow("inline text longer than its record")
        << file(workbookStream(
               {}, {}, record(0x0204, cell(0, 0, 15) + u16(500) + QByteArray(1, 0) + "kort")))
        << Outcome::NotValid;
    // The string claims 10 two-byte characters, but the table holds only one byte and no CONTINUE
    // record follows.
    QTest::newRow("continued characters that stop halfway")
        << file(workbookStream({}, sst({u16(10) + QByteArray(1, 1) + "a"}, 1), {}))
        << Outcome::NotValid;
}

void TestXlsReader::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Outcome, outcome);
    const auto book = XlsReader::readBytes(bytes, "kapot.xls");
    QCOMPARE(outcomeOf(book), outcome);
    if (!book) {
        // The error names the file as it was passed to readBytes.
        QVERIFY(book.error().param == u"kapot.xls");
        if (outcome == Outcome::NotValid)
            QVERIFY(!book.error().detail.isEmpty());
    }
}

void TestXlsReader::brokenContainers_data()
{
    QTest::addColumn<QByteArray>("bytes");

    const QByteArray own = ownWorkbook();
    auto le32 = [](const QByteArray& b, qsizetype at) {
        return quint32(uchar(b[at])) | (quint32(uchar(b[at + 1])) << 8) |
               (quint32(uchar(b[at + 2])) << 16) | (quint32(uchar(b[at + 3])) << 24);
    };
    // The directory entry of the workbook stream and the first sector of the allocation table.
    const quint32 directory = le32(own, 0x30);
    const qsizetype entry = (directory + 1) * 512 + 128; // the entry after the root
    QVERIFY(QString::fromUtf16(reinterpret_cast<const char16_t*>(own.constData() + entry), 8) ==
            u"Workbook");
    const quint32 start = le32(own, entry + 0x74);
    const qsizetype fat = (le32(own, 0x4C) + 1) * 512;

    QByteArray b = own;
    // Each allocation table entry names the next sector, so pointing the start sector at itself
    // makes a chain with no end.
    patch(b, fat + 4 * start, u32(start));
    QTest::newRow("sector chain loops on itself") << b;
    b = own;
    patch(b, fat + 4 * (start + 3), u32(start));
    QTest::newRow("sector chain loops back") << b;
    b = own;
    patch(b, fat + 4 * (start + 2), u32(0x7FFFFF00));
    QTest::newRow("sector chain points outside") << b;
    b = own;
    patch(b, entry + 0x78, u32(0x7FFFFFFF));
    QTest::newRow("stream larger than the file") << b;
    b = own;
    // The sector size is given as a power of two at 0x1E, and 30 would mean sectors of a gigabyte.
    patch(b, 0x1E, u16(30));
    QTest::newRow("impossible sector size") << b;
    b = own;
    patch(b, 0x2C, u32(0x10000000));
    QTest::newRow("allocation table larger than the file") << b;
    b = own;
    patch(b, 0x30, u32(0x00FFFFFF));
    QTest::newRow("directory outside the file") << b;
}

void TestXlsReader::brokenContainers()
{
    QFETCH(QByteArray, bytes);
    QCOMPARE(outcomeOf(XlsReader::readBytes(bytes, "kapot.xls")), Outcome::NotValid);
}

void TestXlsReader::randomDamage()
{
    // Bytes changed at random, in the container and in the records, and files cut anywhere:
    // each is read or refused, never more. Under the address sanitizer this is where an
    // overrun would show.
    const QByteArray own = ownWorkbook();
    // A fixed seed repeats the same 1500 damaged files on every run, so any failure can be
    // reproduced.
    QRandomGenerator random(20240229);
    int refused = 0;
    for (int round = 0; round < 1500; ++round) {
        QByteArray damaged = own;
        const int changes = 1 + int(random.bounded(8));
        for (int i = 0; i < changes; ++i)
            damaged[random.bounded(int(damaged.size()))] = char(random.bounded(256));
        if (outcomeOf(XlsReader::readBytes(damaged, "kapot.xls")) != Outcome::Ok)
            ++refused;
    }
    // Every cut at a multiple of 61 bytes, from 0 up to just under the full size, must be refused
    // as not valid.
    for (qsizetype length = 0; length < own.size(); length += 61)
        QCOMPARE(outcomeOf(XlsReader::readBytes(own.left(length), "kort.xls")), Outcome::NotValid);
    // At least one damaged file must be refused; otherwise the changes never reached a check.
    QVERIFY(refused > 0);
}

void TestXlsReader::missingAndOversizedFiles()
{
    const auto missing = XlsReader::read("/bestaat/niet.xls");
    QVERIFY(!missing.ok());
    QCOMPARE(missing.error().messageId, XlsReader::unreadableMessage());
    // The message carries only the file name, without its folder.
    QCOMPARE(missing.error().param, QStringLiteral("niet.xls"));
    QVERIFY(!XlsReader::isWorkbook("/bestaat/niet.xls"));

    QTemporaryDir dir;
    const QString big = dir.filePath("groot.xls");
    QFile f(big);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(XlsReader::maxFileSize + 1)); // sparse: takes no room on disk
    f.close();
    QCOMPARE(XlsReader::read(big).error().messageId, XlsReader::tooLargeMessage());
}

QTEST_GUILESS_MAIN(TestXlsReader)
#include "test_xlsreader.moc"
