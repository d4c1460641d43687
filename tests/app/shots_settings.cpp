/*
 * Opens the settings windows one after another on a scratch database holding a generated
 * association, and saves a PNG of each to /tmp/settings-shots. Windows with tabs or modes get one
 * picture per tab or mode. Each window's actual size is logged next to its size hint. main returns
 * 1 when the session does not start, and 0 otherwise.
 */
#include "app/BookkeepingReset.h"
#include "app/Session.h"
#include "app/ui/TBasicSettingsPage.h"
#include "app/ui/TDivInstDlg.h"
#include "app/ui/TMultInstDlg.h"
#include "app/ui/TStandardDlg.h"
#include "app/ui/TUserDlg.h"
#include "app/ui/TfrmAppInstellingen.h"
#include "core/TdmSysteem.h"
#include "invoicing/ContributionOverview.h"
#include "invoicing/ui/TContributionOverview.h"
#include "members/MemberGenerator.h"
#include "members/TdmLeden.h"
#include "tests/support/ScratchDatabase.h"

#include <QApplication>
#include <QTabWidget>
#include <QTimer>

namespace {
void shot(QWidget* w, const QString& name)
{
    // The window has to be shown and given events before grab() can picture its laid-out contents.
    w->show();
    // Twenty rounds of processEvents let layout and painting that post further events finish.
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    w->grab().save(QStringLiteral("/tmp/settings-shots/") + name + QStringLiteral(".png"));
    // Logging the size next to the size hint shows any window that was laid out smaller or larger
    // than it asks for.
    qInfo("%s: %dx%d (hint %dx%d)", qPrintable(name), w->width(), w->height(),
          w->sizeHint().width(), w->sizeHint().height());
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testsupport::ScratchDatabase db;
    Session session;
    if (!session.start(db.writeIni()))
        return 1;
    (void)members::vulVereniging(session.systeem().dbleden(), 50, 1);
    // The page gets a callback that resets the session's bookkeeping, so that button works on the
    // scratch database.
    TBasicSettingsPage page(session.systeem().dbleden(), session.systeem().systeemvar(),
                            [&session] { return resetBookkeepingForSwitch(session); });
    page.dialog().setWindowTitle(TBasicSettingsPage::pageName());
    page.dialog().adjustSize();
    shot(&page.dialog(), QStringLiteral("basis"));
    // Hidden again so that later windows are not shown on top of it.
    page.dialog().hide();
    {
        TDivInstDlg d(session.systeem(), session.config(), TDivInstDlg::Mode::Algemeen);
        auto* tabs = d.findChild<QTabWidget*>(QStringLiteral("PageControl"));
        // One picture per tab, numbered by tab index, for example divinst-0, divinst-1.
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shot(&d, QStringLiteral("divinst-%1").arg(i));
        }
    }
    for (auto m : {TDivInstDlg::Mode::Contributieberekening, TDivInstDlg::Mode::Betaalperioden}) {
        TDivInstDlg d(session.systeem(), session.config(), m);
        // The file name holds the mode's integer value.
        shot(&d, QStringLiteral("divinst-mode-%1").arg(int(m)));
    }
    for (auto m : {TMultInstDlg::Mode::Algemeen, TMultInstDlg::Mode::Bedragcodes,
                   TMultInstDlg::Mode::Leeftijdsgroepen}) {
        TMultInstDlg d(session.leden(), m);
        (void)d.openTables();
        shot(&d, QStringLiteral("multinst-%1").arg(int(m)));
        if (m == TMultInstDlg::Mode::Algemeen) {
            // A second picture of the general mode, with the postcode table selected.
            d.showTable(codetables::Table::Postcodes);
            shot(&d, QStringLiteral("multinst-postcodes"));
        }
        if (m == TMultInstDlg::Mode::Bedragcodes) {
            // Clicking the edit button puts the amount-codes table into editing before the second
            // picture is taken.
            d.findChild<QPushButton*>(QStringLiteral("EditPB"))->click();
            shot(&d, QStringLiteral("multinst-bedragcodes-edit"));
        }
    }
    {
        TStandardDlg d(session.leden(), session.systeem().systeemvar());
        shot(&d, QStringLiteral("standaard"));
    }
    {
        TfrmAppInstellingen d(session.systeem());
        shot(&d, QStringLiteral("appinstellingen"));
    }
    {
        // The overview window is built from the contribution overview that is computed from the
        // filled member database.
        TContributionOverview d(*contribution::overview(session.systeem().dbleden()));
        shot(&d, QStringLiteral("overzicht"));
    }
    return 0;
}
