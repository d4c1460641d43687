/*
 * Answers lookups on a sheet that XlsParser filled. The cells sit in m_cells sorted by row and
 * then column, and their texts, styles and date system come from the Shared block common to the
 * whole workbook. A lookup by position binary-searches that vector and then decodes the cell by
 * its kind.
 */
#include "spreadsheet/XlsWorkbook.h"

#include "spreadsheet/Biff8.h"

#include <algorithm>

const XlsSheet::Cell* XlsSheet::find(int row, int column) const
{
    // lower_bound relies on m_cells being in (row, column) order; out of order, cells would not be
    // found.
    const auto at = std::lower_bound(m_cells.begin(), m_cells.end(), std::make_pair(row, column),
                                     [](const Cell& c, const std::pair<int, int>& key) {
                                         return std::make_pair(int(c.row), int(c.column)) < key;
                                     });
    if (at == m_cells.end() || at->row != row || at->column != column)
        return nullptr;
    return &*at;
}

XlsValue XlsSheet::value(int row, int column) const
{
    const Cell* cell = find(row, column);
    return cell ? valueAt(int(cell - m_cells.data())) : XlsValue();
}

XlsStyle XlsSheet::style(int row, int column) const
{
    const Cell* cell = find(row, column);
    return cell ? styleAt(int(cell - m_cells.data())) : XlsStyle();
}

XlsValue XlsSheet::valueAt(int index) const
{
    const Cell& c = m_cells[size_t(index)];
    switch (c.kind) {
    case TextCell:
        // For a text cell the number field holds an index into the shared string list.
        return XlsValue::text(m_shared->strings.at(qsizetype(c.number)));
    case DateCell: {
        // The reader only marks numbers as dates that convert.
        const auto date = biff8::dateFromSerial(c.number, m_shared->date1904);
        // A serial that does not convert falls back to a plain number rather than an empty value.
        return date ? XlsValue::date(date->first, date->second) : XlsValue::number(c.number);
    }
    case BooleanCell:
        return XlsValue::boolean(c.number != 0);
    case ErrorCell:
        return XlsValue::error(quint8(c.number));
    default:
        return XlsValue::number(c.number);
    }
}

XlsStyle XlsSheet::styleAt(int index) const
{
    const Cell& c = m_cells[size_t(index)];
    // An XF index past the style list gives the default style.
    return c.xf < m_shared->styles.size() ? m_shared->styles.at(c.xf) : XlsStyle();
}

QStringList XlsWorkbook::sheetNames() const
{
    QStringList names;
    for (const XlsSheet& s : sheets)
        names.append(s.name());
    return names;
}
