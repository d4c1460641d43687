/*
 * Shows a report document in a print preview, one page at a time, with zoom, page navigation and
 * printing. TPreviewPage paints a single page at the scale the dialog gives it. The dialog keeps
 * the current page and zoom percentage, and every button, spin box and key change passes through
 * setZoom or showPage into updateControls, which resizes the page widget and brings the buttons
 * and spin boxes into line. The start zoom comes from the system settings when the Preview setting
 * is on, and the zoom is written back whenever the dialog closes.
 */
#include "reports/ui/TMyPrevDlg.h"

#include "app/Session.h"
#include "app/ui/TUserDlg.h"
#include "core/Messages.h"
#include "core/TdmSysteem.h"
#include "reports/ReportDocument.h"
#include "reports/ui/ReportPrinter.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>
#include <cmath>

// The paper of one page at the preview's zoom, drawn on white with a thin edge.
class TPreviewPage : public QWidget
{
public:
    TPreviewPage(const ReportDocument& doc, QWidget* parent) : QWidget(parent), m_doc(doc)
    {
        setObjectName(QStringLiteral("PreviewPage"));
    }

    void setPage(int index, double pixelsPerCm)
    {
        m_index = index;
        m_pixelsPerCm = pixelsPerCm;
        // The widget is the paper size in cm times pixels per cm, rounded up, plus 2 for the
        // one-pixel edge on each side; e.g. 21 cm at 40 px/cm gives 840 + 2 = 842 pixels wide.
        setFixedSize(int(std::ceil(m_doc.pageSize.width() * pixelsPerCm)) + 2,
                     int(std::ceil(m_doc.pageSize.height() * pixelsPerCm)) + 2);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::darkGray);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        // Shift past the edge, then scale the page from document dots per cm to screen pixels per
        // cm, so paintPage can draw in document units.
        p.translate(1, 1);
        const double scale = m_pixelsPerCm / reportfonts::dotsPerCm;
        p.scale(scale, scale);
        m_doc.paintPage(p, m_index);
    }

private:
    const ReportDocument& m_doc;
    int m_index = 0;
    double m_pixelsPerCm = 40;
};

namespace {

QPushButton* knop(const QString& text, const char* name, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    // Without this a focused button would become the dialog's default button and take the Enter
    // key.
    b->setAutoDefault(false);
    return b;
}

tpclsysteemvar* instellingen()
{
    Session* s = Session::instance();
    // Null when there is no session; the callers then neither read nor write the zoom setting.
    return s ? &s->systeem().systeemvar() : nullptr;
}

} // namespace

TMyPrevDlg::TMyPrevDlg(const ReportDocument& doc, bool printAllowed, QWidget* parent)
    : QDialog(parent), m_doc(doc), m_scroll(new QScrollArea(this)),
      m_view(new TPreviewPage(doc, m_scroll)), m_zoomBox(new QSpinBox(this)),
      m_pageBox(new QSpinBox(this)), m_pageLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("TMyPrevDlg"));
    setWindowTitle(QStringLiteral("Schermafdruk"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto* zoomIn = knop(QStringLiteral("&Groter"), "ZoomInPB", QStringLiteral("Inzoomen"), this);
    auto* zoomOut =
        knop(QStringLiteral("&Kleiner"), "ZoomOutPB", QStringLiteral("Uitzoomen"), this);
    auto* width = knop(QStringLiteral("Pagina&breedte"), "PaginabreedtePB",
                       QStringLiteral("Zoomen op de breedte van de pagina"), this);
    auto* whole = knop(QStringLiteral("&Hele pagina"), "HelePaginaPB",
                       QStringLiteral("De hele pagina in beeld"), this);
    m_prior = knop(QStringLiteral("&Vorige"), "VorigePB", QStringLiteral("Vorige pagina"), this);
    m_next =
        knop(QStringLiteral("Vo&lgende"), "VolgendePB", QStringLiteral("Volgende pagina"), this);
    m_print = knop(QStringLiteral("&Afdrukken"), "PrintPB",
                   QStringLiteral("Afdrukken op de printer"), this);
    auto* close =
        knop(QStringLiteral("&Sluiten"), "SluitenPB", QStringLiteral("Voorbeeld sluiten"), this);
    m_print->setVisible(printAllowed);

    m_zoomBox->setObjectName(QStringLiteral("ZoomSE"));
    m_zoomBox->setRange(minimumZoom, maximumZoom);
    m_zoomBox->setSuffix(QStringLiteral(" %"));
    // The value is only reported on Enter or focus loss, so typing 150 does not zoom to 1, then
    // 15, then 150.
    m_zoomBox->setKeyboardTracking(false);
    m_zoomBox->setAccessibleName(QStringLiteral("Zoom"));
    m_pageBox->setObjectName(QStringLiteral("PaginaSE"));
    // At least 1, so the range stays valid for a document with no pages.
    m_pageBox->setRange(1, std::max(1, doc.pageCount()));
    m_pageBox->setKeyboardTracking(false);
    m_pageBox->setAccessibleName(QStringLiteral("Pagina"));
    m_pageLabel->setObjectName(QStringLiteral("PaginaFT"));

    auto* zoomLabel = new QLabel(QStringLiteral("&Zoom:"), this);
    zoomLabel->setBuddy(m_zoomBox);
    auto* pageLabel = new QLabel(QStringLiteral("&Naar pagina:"), this);
    pageLabel->setBuddy(m_pageBox);

    auto* bar = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{zoomOut, zoomIn, zoomLabel, m_zoomBox, width, whole})
        bar->addWidget(w);
    bar->addSpacing(16);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_prior, m_pageLabel, m_next, pageLabel, m_pageBox})
        bar->addWidget(w);
    bar->addStretch();
    bar->addWidget(m_print);
    bar->addWidget(close);

    m_scroll->setWidget(m_view);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    // Steps of 10 percentage points; setZoom clamps them to the allowed range.
    connect(zoomIn, &QPushButton::clicked, this, [this] { setZoom(m_zoom + 10); });
    connect(zoomOut, &QPushButton::clicked, this, [this] { setZoom(m_zoom - 10); });
    connect(width, &QPushButton::clicked, this, &TMyPrevDlg::zoomPageWidth);
    connect(whole, &QPushButton::clicked, this, &TMyPrevDlg::zoomWholePage);
    connect(m_prior, &QPushButton::clicked, this, [this] { showPage(m_page - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_page + 1); });
    connect(m_print, &QPushButton::clicked, this, &TMyPrevDlg::print);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // These fire only on user edits, because updateControls blocks the spin boxes' signals while
    // it writes values back.
    connect(m_zoomBox, &QSpinBox::valueChanged, this, [this](int v) { setZoom(v); });
    connect(m_pageBox, &QSpinBox::valueChanged, this, [this](int v) { showPage(v); });

    int start = 100;
    // The stored Zoomfactor (default 100) is used only when the Preview setting is on; otherwise
    // the preview opens at 100 %.
    if (tpclsysteemvar* s = instellingen();
        s && s->readsysbool(QStringLiteral("Diversen"), QStringLiteral("Preview")))
        start = s->readsysinteger(QStringLiteral("Diversen"), QStringLiteral("Zoomfactor"), 100);
    m_zoom = std::clamp(start, minimumZoom, maximumZoom);
    resize(1000, 700);
    setWindowState(windowState() | Qt::WindowMaximized);
    // Lays out the current page and fills the spin boxes and page label from m_zoom and m_page.
    updateControls();
    m_scroll->setFocus();
}

TMyPrevDlg::~TMyPrevDlg() = default;

void TMyPrevDlg::updateControls()
{
    const int count = m_doc.pageCount();
    // 100 % shows the paper at its real size on this screen.
    const double pixelsPerCm = logicalDpiX() / 2.54 * m_zoom / 100.0;
    // m_page counts from 1; the page widget and paintPage count from 0.
    m_view->setPage(m_page - 1, pixelsPerCm);
    m_pageLabel->setText(QStringLiteral("Pagina %1/%2").arg(m_page).arg(count));
    m_prior->setEnabled(m_page > 1);
    m_next->setEnabled(m_page < count);
    // Blocking keeps setValue from firing valueChanged and calling back into setZoom or showPage.
    const QSignalBlocker a(m_zoomBox);
    const QSignalBlocker b(m_pageBox);
    m_zoomBox->setValue(m_zoom);
    m_pageBox->setValue(m_page);
}

void TMyPrevDlg::setZoom(int percent)
{
    percent = std::clamp(percent, minimumZoom, maximumZoom);
    // Equal after clamping still refreshes, so the spin box shows the clamped value instead of
    // what was asked for.
    if (percent == m_zoom)
        return updateControls();
    m_zoom = percent;
    updateControls();
}

void TMyPrevDlg::showPage(int page)
{
    // Clamped to 1..pageCount; a document with no pages stays at page 1.
    page = std::clamp(page, 1, std::max(1, m_doc.pageCount()));
    m_page = page;
    updateControls();
    // Each page switch starts at the top of the new page.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TMyPrevDlg::zoomPageWidth()
{
    const double available = m_scroll->viewport()->width() - 8;
    // Viewport width minus 8 pixels over the paper width in pixels at 100 %; e.g. 800 px viewport
    // and 21 cm at 96 dpi: 792 / 793.7 × 100 truncates to 99 %.
    setZoom(int(available / (m_doc.pageSize.width() * logicalDpiX() / 2.54) * 100.0));
}

void TMyPrevDlg::zoomWholePage()
{
    const double w =
        (m_scroll->viewport()->width() - 8) / (m_doc.pageSize.width() * logicalDpiX() / 2.54);
    const double h =
        (m_scroll->viewport()->height() - 8) / (m_doc.pageSize.height() * logicalDpiY() / 2.54);
    // The smaller factor makes the page fit in both directions; the int cast rounds down, so it
    // never overshoots.
    setZoom(int(std::min(w, h) * 100.0));
}

void TMyPrevDlg::keyPressEvent(QKeyEvent* event)
{
    QScrollBar* v = m_scroll->verticalScrollBar();
    QScrollBar* h = m_scroll->horizontalScrollBar();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
    case Qt::Key_PageDown:
        v->setValue(v->value() + v->pageStep());
        return;
    case Qt::Key_PageUp:
        v->setValue(v->value() - v->pageStep());
        return;
    case Qt::Key_Home:
        v->setValue(v->minimum());
        return;
    case Qt::Key_End:
        v->setValue(v->maximum());
        return;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        return;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Only Ctrl+Left/Right scroll sideways, by one step or, with Shift, by one viewport width;
        // plain arrows fall through to QDialog.
        if (ctrl) {
            const int step = shift ? m_scroll->viewport()->width() : h->singleStep();
            h->setValue(h->value() + (event->key() == Qt::Key_Right ? step : -step));
            return;
        }
        break;
    default:
        break;
    }
    // Keys not handled above, such as Escape, keep their normal dialog behaviour.
    QDialog::keyPressEvent(event);
}

void TMyPrevDlg::done(int result)
{
    // done runs for both accept and reject, so the zoom is saved on every close; the write result
    // is ignored.
    if (tpclsysteemvar* s = instellingen())
        (void)s->write(QStringLiteral("Diversen"), QStringLiteral("Zoomfactor"),
                       QString::number(m_zoom));
    QDialog::done(result);
}

void TMyPrevDlg::print()
{
    int from = 1;
    int to = m_doc.pageCount();
    // The page choice is asked only for two or more pages; otherwise all pages, 1 to pageCount,
    // are printed.
    if (m_doc.pageCount() >= 2) {
        TUserDlg dlg(this);
        auto* page = new QWidget;
        auto* group = new QGroupBox(QStringLiteral("Afdrukken"), page);
        auto* all = new QRadioButton(QStringLiteral("&Alle pagina's"), group);
        auto* current = new QRadioButton(QStringLiteral("&Huidige pagina"), group);
        auto* range = new QRadioButton(QStringLiteral("&Pagina"), group);
        auto* van = new QSpinBox(group);
        auto* tot = new QSpinBox(group);
        all->setObjectName(QStringLiteral("AllePaginasRB"));
        current->setObjectName(QStringLiteral("HuidigePaginaRB"));
        range->setObjectName(QStringLiteral("PaginaRB"));
        van->setObjectName(QStringLiteral("VanSE"));
        tot->setObjectName(QStringLiteral("TotSE"));
        van->setRange(1, m_doc.pageCount());
        tot->setRange(1, m_doc.pageCount());
        van->setValue(1);
        tot->setValue(m_doc.pageCount());
        all->setChecked(true);
        auto* grid = new QGridLayout(group);
        grid->addWidget(all, 0, 0, 1, 4);
        grid->addWidget(current, 1, 0, 1, 4);
        grid->addWidget(range, 2, 0);
        grid->addWidget(new QLabel(QStringLiteral("van"), group), 2, 1);
        grid->addWidget(van, 2, 2);
        auto* totLabel = new QLabel(QStringLiteral("t/m"), group);
        grid->addWidget(totLabel, 2, 3);
        grid->addWidget(tot, 2, 4);
        // Captures the widget pointers by copy; the spin boxes are editable only while the range
        // option is checked, and the direct call sets the start state.
        auto enable = [=] {
            van->setEnabled(range->isChecked());
            tot->setEnabled(range->isChecked());
        };
        connect(range, &QRadioButton::toggled, group, enable);
        enable();
        (new QVBoxLayout(page))->addWidget(group);
        const QString name = QStringLiteral("Af te drukken pagina's");
        dlg.addPage(name, page);
        // A cancelled choice prints nothing.
        if (!dlg.showPage(name))
            return;
        if (current->isChecked())
            from = to = m_page;
        else if (range->isChecked()) {
            // Ordering the two values lets a reversed range such as 5 t/m 2 print pages 2 to 5.
            from = std::min(van->value(), tot->value());
            to = std::max(van->value(), tot->value());
        }
    }
    const reportprinter::Choice printer = reportprinter::programPrinter();
    // The printer message is only informational; printing goes on after it.
    if (!printer.message.isEmpty())
        messages::information(QStringLiteral("Afdrukken"), printer.message);
    // A failed print reports its error through messages::show.
    if (const Status s = reportprinter::print(m_doc, printer.name, from, to); !s)
        messages::show(s.error());
}
