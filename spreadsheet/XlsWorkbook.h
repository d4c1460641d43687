#pragma once

#include "spreadsheet/XlsStyle.h"
#include "spreadsheet/XlsValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class XlsParser;

// One worksheet of a workbook that was read: its cells by row and column (from 0).
class XlsSheet
{
public:
    const QString& name() const { return m_name; }
    bool isHidden() const { return m_hidden; }

    // The used range: the smallest block that holds every cell with a value; -1 when the sheet
    // has none.
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }
    int firstColumn() const { return m_firstColumn; }
    int lastColumn() const { return m_lastColumn; }
    bool isEmpty() const { return m_cells.empty(); }

    XlsValue value(int row, int column) const;
    // The cell's number format, fill and bold font; the default style for an empty cell.
    XlsStyle style(int row, int column) const;

    // The cells with a value, by row and then column.
    int cellCount() const { return int(m_cells.size()); }
    int rowAt(int index) const { return m_cells[size_t(index)].row; }
    int columnAt(int index) const { return m_cells[size_t(index)].column; }
    XlsValue valueAt(int index) const;
    XlsStyle styleAt(int index) const;

    // What the sheet shares with the rest of its workbook.
    struct Shared
    {
        QList<QString> strings; // shared strings, then the texts of other cells
        QList<XlsStyle> styles; // by cell format (XF) index
        bool date1904 = false;
    };

private:
    friend class XlsParser;

    enum Kind : quint8 { NumberCell, DateCell, TextCell, BooleanCell, ErrorCell };
    struct Cell
    {
        double number; // number, date serial, boolean, error code, or index of the text
        quint16 row;
        quint16 xf;
        quint8 column;
        quint8 kind;
    };
    const Cell* find(int row, int column) const;

    QString m_name;
    bool m_hidden = false;
    int m_firstRow = -1;
    int m_lastRow = -1;
    int m_firstColumn = -1;
    int m_lastColumn = -1;
    std::vector<Cell> m_cells;
    std::shared_ptr<const Shared> m_shared;
};

// The worksheets of a workbook that was read (chart and macro sheets are left out).
struct XlsWorkbook
{
    QList<XlsSheet> sheets;
    bool date1904 = false;

    QStringList sheetNames() const;
};
