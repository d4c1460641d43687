/*
 * Edits the layout of combined pages for one tcombimode. Check boxes switch the title, free text,
 * name and address and reference on or off, and spin boxes place them in centimetres. Every change
 * calls refresh(), which builds a trpageinfo from the controls through page() and passes it to the
 * preview. The preview draws an A4 page with a coloured band for each part. OK runs save(), which
 * calls checkPage first and then savePage into the system settings; either failure keeps the
 * dialog open.
 */
#include "reports/ui/TCombiDlg.h"

#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "reports/Layout.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A4 in centimetres: the preview scales this page, and save() passes its height to checkPage.
constexpr double kPageWidth = 21.0;
constexpr double kPageHeight = 29.7;

} // namespace

// The page with its parts as coloured bands: title red, payment reference purple, free text
// green, name and address grey, detail lines yellow.
class TCombiPreview : public QWidget
{
public:
    explicit TCombiPreview(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("CombiPreview"));
        setMinimumSize(210, 297);
    }
    void display(const reports::trpageinfo& p, reports::tcombimode mode, bool kenmerk)
    {
        m_page = p;
        m_mode = mode;
        m_reference = kenmerk;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // k is pixels per centimetre, fitting the page inside a 2-pixel border while keeping its
        // proportions; a 214×301 widget gives min(210/21, 297/29.7) = 10.
        const double k = std::min((width() - 4) / kPageWidth, (height() - 4) / kPageHeight);
        // The page is centred in whichever direction has room left over.
        const QPointF o((width() - kPageWidth * k) / 2, (height() - kPageHeight * k) / 2);
        auto band = [&](double top, double height, double left, double w, QColor c) {
            painter.fillRect(QRectF(o.x() + left * k, o.y() + top * k, w * k, height * k), c);
        };
        band(0, kPageHeight, 0, kPageWidth, Qt::white);
        painter.setPen(Qt::black);
        painter.drawRect(QRectF(o.x(), o.y(), kPageWidth * k, kPageHeight * k));
        if (m_page.PrintTitel)
            band(1.0, 1.2, 1.5, 18, QColor(220, 60, 60));
        // The reference band needs both the dialog's reference flag and the page's own
        // PrintKenmerk.
        if (m_reference && m_page.PrintKenmerk)
            band(m_page.KenmerkTop, 0.6, 1.5, 8, QColor(140, 60, 170));
        if (m_page.PrintTekst)
            band(m_page.TekstTop, m_page.TekstHeight, 1.5, 18, QColor(90, 180, 90, 160));
        if (m_page.PrintNaw)
            band(m_page.NawTop, 2.5, m_page.NawLeft, 8, QColor(150, 150, 150, 180));
        // Donation pages have no detail lines and cmfactuur pages no payment form. When the form
        // is drawn it fills the bottom paymentFormHeight of the page.
        if (m_mode != reports::tcombimode::cmdonatie)
            band(m_page.DetailTop, m_page.DetailHeight, 1.5, 18, QColor(240, 220, 60, 170));
        if (m_mode != reports::tcombimode::cmfactuur)
            band(kPageHeight - reports::paymentFormHeight, reports::paymentFormHeight, 0,
                 kPageWidth, QColor(235, 235, 235));
    }

private:
    reports::trpageinfo m_page;
    reports::tcombimode m_mode = reports::tcombimode::cmnota;
    bool m_reference = false;
};

namespace {

// A centimetre spin box with two decimals, stepping by 0.1 within the given range.
QDoubleSpinBox* lengte(const char* name, double min, double max, QWidget* parent)
{
    auto* s = new QDoubleSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setDecimals(2);
    s->setSingleStep(0.1);
    s->setSuffix(QStringLiteral(" cm"));
    return s;
}

QCheckBox* vinkje(const char* text, const char* name, QWidget* parent)
{
    auto* c = new QCheckBox(QString::fromUtf8(text), parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

} // namespace

TCombiDlg::TCombiDlg(tpclsysteemvar& settings, reports::tcombimode mode, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_mode(mode)
{
    setObjectName(QStringLiteral("TCombiDlg"));
    setWindowTitle(mode == reports::tcombimode::cmfactuur
                       ? QStringLiteral("Instellen layout notafacturen")
                       : QStringLiteral("Instellen combinatieola's voor ") +
                             (mode == reports::tcombimode::cmnota ? QStringLiteral("nota's")
                                                                  : QStringLiteral("donaties")));
    // The reference controls are usable only in cmfactuur mode, and only when the Basis/Kenmerk
    // setting is non-zero. In every other case page() leaves the stored reference values
    // untouched.
    m_reference = mode == reports::tcombimode::cmfactuur &&
                  settings.readsysinteger(QStringLiteral("Basis"), QStringLiteral("Kenmerk")) != 0;
    m_printTitel = vinkje("&Titel afdrukken", "PrintTitelCB", this);
    m_printTekst = vinkje("&Vrije tekst afdrukken", "PrintTekstCB", this);
    m_tekstTop = lengte("TekstTopSpE", 0.5, 12, this);
    // The upper limits for text height and for the name-and-address top depend on the mode.
    m_tekstHeight = lengte("TekstHeightSpE", 0.5, reports::maxTextHeight(mode), this);
    m_printNaw = vinkje("&Naw afdrukken", "PrintNawCB", this);
    m_nawTop = lengte("NawTopSpE", 0.5, reports::maxNawTop(mode), this);
    m_nawLeft = lengte("NawLeftSpE", 2, 15, this);
    m_printKenmerk = vinkje("&Kenmerk afdrukken", "PrintKenmerkCB", this);
    m_kenmerkTop = lengte("KenmerkTopSpE", 0.5, 12, this);
    m_printKenmerk->setEnabled(m_reference);
    m_kenmerkTop->setEnabled(m_reference);
    // Only shows whether this mode prints detail lines: it is checked unless the mode is donation,
    // and it can't be changed.
    auto* regels = vinkje("Nota&regels", "NotaregelsCB", this);
    regels->setChecked(mode != reports::tcombimode::cmdonatie);
    regels->setEnabled(false);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("DetailFT"));
    m_preview = new TCombiPreview(this);

    auto* form = new QFormLayout;
    form->addRow(m_printTitel);
    form->addRow(m_printTekst);
    const std::pair<const char*, QWidget*> lengths[] = {{"&Bovenkant tekst", m_tekstTop},
                                                        {"&Hoogte tekst", m_tekstHeight}};
    for (const auto& [label, w] : lengths) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(w);
        form->addRow(l, w);
    }
    form->addRow(m_printNaw);
    const std::pair<const char*, QWidget*> naw[] = {{"Bovenkant na&w", m_nawTop},
                                                    {"&Linkerkant naw", m_nawLeft}};
    for (const auto& [label, w] : naw) {
        auto* l = new QLabel(QString::fromUtf8(label), this);
        l->setBuddy(w);
        form->addRow(l, w);
    }
    form->addRow(regels);
    form->addRow(m_detail);
    form->addRow(m_printKenmerk);
    auto* kl = new QLabel(QStringLiteral("Bovenkant k&enmerk"), this);
    kl->setBuddy(m_kenmerkTop);
    form->addRow(kl, m_kenmerkTop);
    auto* legend =
        new QLabel(QStringLiteral("<span style='color:#dc3c3c'>■</span> titel &nbsp; "
                                  "<span style='color:#8c3caa'>■</span> kenmerk &nbsp; "
                                  "<span style='color:#5ab45a'>■</span> vrije tekst<br>"
                                  "<span style='color:#969696'>■</span> naam en adres &nbsp; "
                                  "<span style='color:#f0dc3c'>■</span> notaregels"),
                   this);
    auto* right = new QVBoxLayout;
    right->addWidget(m_preview, 1);
    right->addWidget(legend);
    auto* top = new QHBoxLayout;
    top->addLayout(form);
    top->addLayout(right, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&OK"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("OkPB"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Annuleren"));
    // accept() runs only when save() succeeded, so a failed check leaves the dialog open with its
    // message shown.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(buttons);

    // The stored page is shown before the change signals are connected, so filling the controls
    // here doesn't call refresh once per control; display() calls it once at the end.
    m_stored = reports::readPage(settings, mode);
    display(m_stored);
    for (QCheckBox* c : {m_printTitel, m_printTekst, m_printNaw, m_printKenmerk})
        connect(c, &QCheckBox::toggled, this, &TCombiDlg::refresh);
    for (QDoubleSpinBox* s : {m_tekstTop, m_tekstHeight, m_nawTop, m_nawLeft, m_kenmerkTop})
        connect(s, &QDoubleSpinBox::valueChanged, this, &TCombiDlg::refresh);
}

void TCombiDlg::display(const reports::trpageinfo& p)
{
    const QSignalBlocker a(m_tekstTop);
    m_printTitel->setChecked(p.PrintTitel);
    m_printTekst->setChecked(p.PrintTekst);
    m_tekstTop->setValue(p.TekstTop);
    m_tekstHeight->setValue(p.TekstHeight);
    m_printNaw->setChecked(p.PrintNaw);
    m_nawTop->setValue(p.NawTop);
    m_nawLeft->setValue(p.NawLeft);
    m_printKenmerk->setChecked(p.PrintKenmerk);
    m_kenmerkTop->setValue(p.KenmerkTop);
    refresh();
}

reports::trpageinfo TCombiDlg::page() const
{
    // Values are floored to hundredths after adding 1e-9, so a spin value of 1.15 held as
    // 1.1499999… stays 1.15 instead of dropping to 1.14.
    auto cut = [](double v) { return reports::floorToHundredth(v + 1e-9); };
    // Starting from the stored page keeps every field the form doesn't edit, such as DetailTop and
    // DetailHeight.
    reports::trpageinfo p = m_stored;
    p.PrintTitel = m_printTitel->isChecked();
    p.PrintTekst = m_printTekst->isChecked();
    p.TekstTop = cut(m_tekstTop->value());
    p.TekstHeight = cut(m_tekstHeight->value());
    p.PrintNaw = m_printNaw->isChecked();
    p.NawTop = cut(m_nawTop->value());
    p.NawLeft = cut(m_nawLeft->value());
    // Without the reference option, the stored PrintKenmerk and KenmerkTop are kept as they are.
    if (m_reference) {
        p.PrintKenmerk = m_printKenmerk->isChecked();
        p.KenmerkTop = cut(m_kenmerkTop->value());
    }
    return p;
}

void TCombiDlg::refresh()
{
    const reports::trpageinfo p = page();
    // DetailTop and DetailHeight are not edited in this dialog and come from the values page()
    // starts from. They are shown with a decimal comma, e.g. 9.5 shows as "9,50".
    m_detail->setText(QStringLiteral("Notaregels vanaf %1 cm, hoogte %2 cm")
                          .arg(QString::number(p.DetailTop, 'f', 2).replace(u'.', u','),
                               QString::number(p.DetailHeight, 'f', 2).replace(u'.', u',')));
    m_preview->display(p, m_mode, m_reference);
}

bool TCombiDlg::save()
{
    reports::trpageinfo p = page();
    // On a failed check, the checked values are put back into the form before the message is
    // shown, and false keeps the dialog open.
    if (const auto fout = reports::checkPage(m_mode, p, kPageHeight)) {
        display(p);
        messages::show(*fout);
        return false;
    }
    // A failed save is reported and also keeps the dialog open; true lets the OK handler accept.
    if (const Status s = reports::savePage(m_settings, m_mode, p); !s) {
        messages::show(s.error());
        return false;
    }
    return true;
}
