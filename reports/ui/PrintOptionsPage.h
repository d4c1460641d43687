#pragma once

#include "reports/PrintJob.h"

class QWidget;

// The print options page "Afdrukken" of the general dialog, which jobs started from other
// windows show first: "Uitvoer" (screen, printer or PDF file), "Met vakjes", "Proefpagina" and
// "Landscape". The job's own values are the starting answers.
namespace printoptions {

struct Fixed
{
    bool proofPage = false; // shown but not changeable
    bool landscape = false;
};

// Fills the job's output, boxes, proof page and orientation; false when cancelled.
bool ask(QWidget* parent, const QString& caption, PrintJob& job, Fixed vast = {});

} // namespace printoptions
