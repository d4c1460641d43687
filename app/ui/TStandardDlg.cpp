/*
 * Edits the defaults a new member starts with: amount code, category, payment method and payment
 * period. The constructor reads the stored defaults and the payment periods from the settings and
 * preselects the matching entries. accept() reloads the defaults, overwrites only these four
 * fields from the widgets and stores them, and it stays open if storing fails. The period list is
 * kept in m_periods so that accept() maps the chosen button id back to that same period's letter.
 */
#include "app/ui/TStandardDlg.h"

#include "app/ui/THelpWindow.h"
#include "core/CachedDataset.h"
#include "core/Messages.h"
#include "members/TdmLeden.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Builds a combo box from a cache column's trimmed values, with the stored value selected. A
// stored value that is missing from the list is appended so it can still be chosen. An empty
// stored value leaves the index at -1, so nothing is selected.
QComboBox* codeList(CachedDataset& cache, const QString& field, const QString& stored,
                    const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // The list may be closed when nobody opened the member screens yet; then it offers nothing
    // but the stored value.
    if (!cache.isOpen())
        (void)cache.open();
    for (const QString& v : cache.columnValues(field))
        box->addItem(v.trimmed());
    int at = box->findText(stored.trimmed());
    if (at < 0 && !stored.trimmed().isEmpty()) {
        box->addItem(stored.trimmed());
        at = box->count() - 1;
    }
    box->setCurrentIndex(at);
    return box;
}

} // namespace

TStandardDlg::TStandardDlg(TdmLeden& leden, tpclsysteemvar& settings, QWidget* parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("TStandardDlg"));
    setWindowTitle(QStringLiteral("Standaardwaarden"));
    THelpWindow::setContext(this, helpContext);
    const MemberDefaults d = memberdefaults::load(settings);
    m_periods = PaymentPeriods::load(settings);
    const PaymentPeriods& periods = m_periods;

    m_bedragcode = codeList(leden.BedragCode(), QStringLiteral("BEDRAGCODE"), d.bedragcode,
                            "BedragcodeCB", this);
    m_categorie = codeList(leden.Cats(), QStringLiteral("CAT"), d.cat, "CategorieCB", this);

    auto* wijze = new QGroupBox(QStringLiteral("Betaalwijze"), this);
    wijze->setObjectName(QStringLiteral("BetaalwijzeRBG"));
    m_betaalwijze = new QButtonGroup(this);
    auto* wijzeLayout = new QVBoxLayout(wijze);
    const QStringList wijzen = {QStringLiteral("&Kas"), QStringLiteral("&Incasso")};
    // The id is the button's index: 0 for cash and 1 for direct debit, and accept() turns 0 into K
    // and any other id into I. Matching uses the character after the ampersand, so a stored "i"
    // ticks Incasso. A letter that matches neither leaves both buttons unticked.
    for (int i = 0; i < wijzen.size(); ++i) {
        auto* b = new QRadioButton(wijzen[i], wijze);
        m_betaalwijze->addButton(b, i);
        wijzeLayout->addWidget(b);
        // The first item whose first character is the stored letter.
        if (d.betaalwijze.trimmed().compare(QString(wijzen[i].at(1)), Qt::CaseInsensitive) == 0 &&
            !m_betaalwijze->checkedButton())
            b->setChecked(true);
    }

    auto* periode = new QGroupBox(QStringLiteral("Betaalperiode"), this);
    periode->setObjectName(QStringLiteral("BetaalperiodeRBG"));
    m_betaalperiode = new QButtonGroup(this);
    auto* periodeLayout = new QVBoxLayout(periode);
    // The period is found by its letter; the names may have been changed to anything.
    int stored = periods.numberOf(d.betaalperiode.trimmed());
    // When the letter lookup gives 0, the stored text is read as the start of a period name
    // instead. An empty value matches nothing, so no button is ticked.
    for (int n = 1; n <= PaymentPeriods::count && stored == 0; ++n)
        if (!d.betaalperiode.trimmed().isEmpty() &&
            periods.period(n).name.startsWith(d.betaalperiode.trimmed(), Qt::CaseInsensitive))
            stored = n;
    // Button ids run from 1 to count and match the period numbers, so checkedId() in accept() is
    // either a period number or -1 when no button is ticked.
    for (int n = 1; n <= PaymentPeriods::count; ++n) {
        auto* b = new QRadioButton(periods.period(n).name, periode);
        b->setObjectName(QStringLiteral("Periode%1RB").arg(n));
        m_betaalperiode->addButton(b, n);
        periodeLayout->addWidget(b);
        if (n == stored)
            b->setChecked(true);
    }

    auto* form = new QFormLayout;
    auto* bedragFT = new QLabel(QStringLiteral("&Bedragcode"), this);
    bedragFT->setBuddy(m_bedragcode);
    auto* catFT = new QLabel(QStringLiteral("&Categorie"), this);
    catFT->setBuddy(m_categorie);
    form->addRow(bedragFT, m_bedragcode);
    form->addRow(catFT, m_categorie);

    auto* groepen = new QHBoxLayout;
    groepen->addWidget(wijze);
    groepen->addWidget(periode);

    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setObjectName(QStringLiteral("OkPB"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("&Annuleren"), this);
    cancel->setObjectName(QStringLiteral("CancelPB"));
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(ok, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &TStandardDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(groepen);
    layout->addWidget(buttons);
}

void TStandardDlg::accept()
{
    // Starting from the stored defaults keeps any fields this dialog does not show. A group with
    // no button ticked leaves its stored value unchanged, while an empty combo stores an empty
    // code.
    MemberDefaults d = memberdefaults::load(m_settings);
    if (m_betaalwijze->checkedId() >= 0)
        d.betaalwijze = m_betaalwijze->checkedId() == 0 ? QStringLiteral("K") : QStringLiteral("I");
    if (const int n = m_betaalperiode->checkedId(); n >= 1 && n <= PaymentPeriods::count)
        d.betaalperiode = m_periods.period(n).letter;
    d.bedragcode = m_bedragcode->currentText().trimmed();
    d.cat = m_categorie->currentText().trimmed();
    if (const Status s = memberdefaults::store(m_settings, d); !s) {
        messages::show(s.error());
        return;
    }
    QDialog::accept();
}
