#pragma once

#include <QMarginsF>
#include <QSizeF>
#include <QString>

// The paper of a print job and the strips at its edges the printer cannot reach ("waste"), in
// centimetres. The widgets take them from the chosen printer; without a printer (a PDF file,
// the command line) A4 with the margins of an ordinary laser printer stands in.
struct PageMetrics
{
    QSizeF paper{21.0, 29.7}; // portrait
    QMarginsF waste{0.42, 0.42, 0.42, 0.42};
    QString printerName; // empty: no printer involved

    // The paper as it lies for the orientation, with the waste turned along.
    QSizeF size(bool landscape) const { return landscape ? paper.transposed() : paper; }
    QMarginsF wasteFor(bool landscape) const
    {
        // Turned a quarter to the left: the left edge becomes the bottom.
        return landscape ? QMarginsF(waste.top(), waste.right(), waste.bottom(), waste.left())
                         : waste;
    }

    static PageMetrics a4() { return {}; }
};
