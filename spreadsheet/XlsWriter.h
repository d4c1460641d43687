#pragma once

#include "core/Money.h"
#include "core/Result.h"
#include "spreadsheet/XlsStyle.h"
#include "spreadsheet/XlsValue.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// Builds an Excel 97-2003 workbook (.xls): named sheets of text, numbers, amounts and dates,
// with number formats, palette fills and column widths.
//
//   XlsWriter book;
//   XlsWriter::Sheet& sheet = book.addSheet("Leden");
//   sheet.setText(0, 0, "Naam", {.bold = true});
//   sheet.setMoney(1, 1, amount);
//   if (Status s = book.save(path); !s) ...
//
// A sheet holds at most 65,536 rows; the rows after that go on in sheets of the same workbook
// named "Leden (2)", "Leden (3)", ..., each starting with the sheet's repeated header rows.
class XlsWriter
{
public:
    class Sheet;

    XlsWriter();
    ~XlsWriter();
    XlsWriter(const XlsWriter&) = delete;
    XlsWriter& operator=(const XlsWriter&) = delete;

    // A new sheet at the end. The name is made acceptable to spreadsheet programs: at most 31
    // characters, none of : \ / ? * [ ], and different from the other sheets.
    Sheet& addSheet(const QString& name);
    int sheetCount() const;
    Sheet& sheet(int index);

    // The names of the sheets in the file, continuation sheets included.
    QStringList sheetNames() const;

    // The file's bytes; an error when a cell lies outside a sheet's 256 columns, a text is
    // longer than 32,767 characters or a fill is no palette colour.
    Result<QByteArray> toBytes() const;
    // Writes the file; an existing file is replaced only when the whole workbook is written.
    Status save(const QString& path) const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

class XlsWriter::Sheet
{
public:
    // Rows and columns count from 0. Setting a cell again replaces it. An empty text or an
    // empty value leaves no cell, or a blank one that shows the style's fill.
    void setValue(int row, int column, const XlsValue& value, const XlsStyle& style = {});
    void setText(int row, int column, const QString& text, const XlsStyle& style = {});
    void setNumber(int row, int column, double value, const XlsStyle& style = {});
    // An amount as a number; in format "0.00" unless the style names another.
    void setMoney(int row, int column, Money amount, XlsStyle style = {});
    // In format "dd-mm-yyyy" unless the style names another. Dates before 1900 cannot be a
    // spreadsheet date and are written as text "dd-mm-yyyy".
    void setDate(int row, int column, const QDate& date, XlsStyle style = {});
    // A cell without a value that shows the style (a fill).
    void setBlank(int row, int column, const XlsStyle& style);

    // Width in characters of the default font.
    void setColumnWidth(int column, double characters);
    // The first `count` rows (headers) are repeated at the top of every continuation sheet.
    void setRepeatedRows(int count);

    const QString& name() const { return m_name; }
    // The rows written so far: one past the highest row given a cell.
    int rowCount() const { return int(m_rows.size()); }

private:
    friend class XlsWriter;
    friend struct XlsWriter::Private;
    Sheet(XlsWriter::Private* owner, QString name);

    struct Cell
    {
        double number; // a number, or the shared-string index of a text
        quint16 column;
        quint16 xf;
        quint8 kind;
    };
    enum Kind : quint8 { NumberCell, TextCell, BooleanCell, ErrorCell, BlankCell };
    void put(int row, int column, Cell cell);
    void remove(int row, int column);
    quint16 xfFor(const XlsStyle& style);

    XlsWriter::Private* m_owner;
    QString m_name;
    std::vector<std::vector<Cell>> m_rows;
    std::vector<std::pair<int, double>> m_widths;
    int m_repeatedRows = 0;
};
