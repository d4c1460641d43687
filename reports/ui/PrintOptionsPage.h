#pragma once

#include "reports/PrintJob.h"

class QWidget;

// The print options page "Afdrukken" of the general dialog, which jobs started from other
// windows show first: "Uitvoer" (screen, printer or PDF file), "Met vakjes", "Proefpagina" and
// "Landscape". The job's own values are the starting answers.
namespace afdrukopties {

struct Vast
{
    bool proefpagina = false; // shown but not changeable
    bool landscape = false;
};

// Fills the job's output, boxes, proof page and orientation; false when cancelled.
bool vraag(QWidget* parent, const QString& caption, PrintJob& job, Vast vast = {});

} // namespace afdrukopties
