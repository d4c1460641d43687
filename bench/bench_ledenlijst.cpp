// The member list at volume: a generated association stored with bare inserts, then the bare
// select of the member rows beside opening the member list over them (the dataset sorted by name,
// and the list window with its columns), the other orders, the time per keystroke of the
// search bar for names, member numbers and postcodes, and the member card: opening it, stepping
// to the next and previous member, and saving one changed member.
//
//   bench_ledenlijst [--members N]... [--seed S] [--folder DIR] [--out FILE]

#include "app/DatabaseCreation.h"
#include "app/InstallationFolders.h"
#include "bench/BenchRun.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/FirebirdApi.h"
#include "core/tpclsysteemvar.h"
#include "members/Ledenkaart.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/MemberSelect.h"
#include "members/TdmLeden.h"
#include "members/Zoekframe.h"
#include "members/ui/TLedenBrowse.h"
#include "members/ui/TLedenScherm.h"
#include "members/ui/TfraFind.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>
#include <random>

namespace {

// Runs the work once and returns its wall-clock time in seconds, from the timer's nanoseconds;
// 2,500,000 ns gives 0.0025.
double seconden(const std::function<void()>& werk)
{
    QElapsedTimer t;
    t.start();
    werk();
    return t.nsecsElapsed() / 1e9;
}

// One row of the report table. The value field holds seconds for most phases, but also
// per-keystroke and per-step averages and a bytes-per-member figure; the report picks the unit
// later from the phase text.
struct Regel
{
    QString fase;
    double seconden = 0;
    QString opmerking;
};

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is built, so it is set first. Offscreen lets the
    // windows be created, shown and grabbed without a screen. A platform already set in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options =
        bench::start(QStringLiteral("lijst"),
                     "Gebruik: bench_ledenlijst [--members N]... [--seed S] [--folder MAP] "
                     "[--out BESTAND]",
                     false);
    // Bad arguments leave no options; the run stops with exit code 2 before any database is made.
    if (!options)
        return 2;
    const quint64 seed = options->seed;
    const QString& scripts = options->scripts;
    const Credentials& credentials = options->credentials;

    QString report;
    QTextStream rep(&report);
    rep << "# Member list benchmark\n\nRun " << QDateTime::currentDateTime().toString(Qt::ISODate)
        << ", seed " << seed << ", embedded.\n\n";

    // For each requested size: a fresh database is created and filled, every phase is timed, the
    // database is dropped and a section is added to the report.
    for (int n : options->sizes) {
        const ConnectionString where =
            ConnectionString::parse(options->tmp->filePath(QStringLiteral("lijst-%1.fdb").arg(n)));
        // A creation failure prints the message id and detail and ends the run with exit code 1.
        if (const Status s = databasecreation::create(where, credentials, scripts); !s) {
            err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
            return 1;
        }
        // Rows are appended in a fixed order. The ratio line at the end reads indices 0, 1, 4 and
        // 5, so the first six rows must stay in this order: bare select, dataset open, the two
        // other sorts, window first page, and window every member read.
        QList<Regel> regels;
        {
            // This block scope destroys the dataset owner, the settings and the connection before
            // the database is dropped below.
            Database db(QStringLiteral("dbleden"));
            if (!db.open(where, credentials)) {
                err << "De database kan niet worden geopend." << Qt::endl;
                return 1;
            }
            // The members are stored before any timing starts, so filling is not part of any
            // phase.
            if (const Status s = members::vulLedenKaal(db, n, seed); !s) {
                err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
                return 1;
            }
            tpclsysteemvar settings(db);
            TdmLeden dm(db, settings);
            const MemberSelect select = dm.MaakLedenSelectSQL(true, {}, true);

            // Every element of a braced initializer is evaluated left to right. The timed lambda
            // therefore runs before the note reads rijen. The same holds for recordCount, kolommen
            // and loadedCount in the rows below.
            int rijen = 0;
            regels << Regel{QStringLiteral("select, bare (the member list's select)"),
                            seconden([&] {
                                // If the query cannot be opened, the lambda returns at once. The
                                // row then shows 0 rows and only the time of the failed open.
                                auto q = db.openQuery(select.statement());
                                if (!q)
                                    return;
                                // Each column value is copied into sink, so the timing covers
                                // reading every value and not just moving the cursor.
                                const int c = (*q)->record().count();
                                QVariant sink;
                                while ((*q)->next()) {
                                    for (int i = 0; i < c; ++i)
                                        sink = (*q)->value(i);
                                    ++rijen;
                                }
                            }),
                            QStringLiteral("%1 rijen").arg(rijen)};
            // The same dataset is later filled by the list window and by the card, so the counts
            // taken from d in those rows describe what they read.
            CachedDataset& d = dm.MutatieLeden();
            regels << Regel{QStringLiteral("open the list's dataset, sorted by name"),
                            seconden([&] {
                                (void)dm.openMutatieLeden();
                                // Every member, as the window reads them in the background.
                                (void)d.fetchAll();
                                // Attaching the member fields to the finder counts as part of
                                // opening the list.
                                dm.ledenzoeker().addLedenvelden(&d);
                            }),
                            QStringLiteral("%1 rijen").arg(d.recordCount())};
            // Labels 1 and 2 are the finder's other orders. Each row times only the re-sort by
            // kies over the rows already read.
            for (int item : {1, 2})
                regels << Regel{QStringLiteral("sort by ") + dm.ledenzoeker().labels().value(item),
                                seconden([&] { dm.ledenzoeker().kies(item); }), QString()};
            // Closing the dataset makes the window open it itself, so its open is measured from
            // scratch.
            d.close();

            // The window: columns from the settings, grid and find frame over the dataset. It
            // shows its first page as soon as the first members are read; the rest follows from
            // the event loop.
            std::unique_ptr<TLedenBrowse> lijst;
            // The timer starts just before the window is built. Both "every member read" rows
            // report time since this start, and that includes the first page.
            QElapsedTimer sindsOpenen;
            sindsOpenen.start();
            regels << Regel{QStringLiteral("open the member list window: first page shown"),
                            seconden([&] {
                                // One event pass and a grab force the first page to be laid out
                                // and painted inside the timed span.
                                lijst = std::make_unique<TLedenBrowse>(dm, settings);
                                lijst->show();
                                QCoreApplication::processEvents();
                                (void)lijst->grab();
                            }),
                            QStringLiteral("%1 kolommen, %2 leden gelezen")
                                .arg(lijst->kolommen().size())
                                .arg(d.loadedCount())};
            // The window reads the rest in the background. Events are pumped in slices of at most
            // 50 ms until loading stops, and the time since sindsOpenen is recorded rather than a
            // seconden measurement.
            const auto allesGelezen = [&](const QString& fase) {
                while (d.isLoading())
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
                regels << Regel{fase, sindsOpenen.nsecsElapsed() / 1e9,
                                QStringLiteral("%1 leden").arg(d.recordCount())};
            };
            allesGelezen(QStringLiteral("member list window: every member read"));

            // Typing: each sample typed one character at a time into the search box.
            std::mt19937 rng(seed);
            // Sample rows are drawn over every loaded member. The generator is seeded with the run
            // seed, so the same seed gives the same samples.
            std::uniform_int_distribution<int> kies(0, d.recordCount() - 1);
            // item is the find frame's field index in its combo box, veld is the column the
            // samples are taken from and checked against, and naam goes into the phase label.
            const struct
            {
                int item;
                const char* veld;
                const char* naam;
            } zoekvelden[] = {
                {0, "NAAM", "name"}, {1, "LIDNR", "member number"}, {2, "POSTCODE", "postcode"}};
            for (const auto& z : zoekvelden) {
                // The search field is switched before sampling, so the typed text is matched
                // against that column.
                lijst->zoekframe()->cmbFieldName()->setCurrentIndex(z.item);
                QStringList monsters;
                // There are 200 samples per field, each the trimmed value of a randomly chosen
                // member.
                for (int i = 0; i < 200; ++i)
                    monsters << d.rowAt(kies(rng))
                                    .value(d.fieldIndex(QString::fromLatin1(z.veld)))
                                    .toString()
                                    .trimmed();
                QLineEdit* zoek = lijst->zoekframe()->zoekveld();
                int toetsen = 0;
                int gevonden = 0;
                const double s = seconden([&] {
                    for (const QString& m : monsters) {
                        // The box is cleared before each sample, so every search starts from
                        // empty. The clearing falls inside the timed span.
                        zoek->clear();
                        for (const QChar c : m) {
                            // One character is inserted at a time, so every character is one
                            // keystroke and triggers its own search.
                            zoek->insert(QString(c));
                            ++toetsen;
                        }
                        // A sample counts as found when, after typing, the dataset's current row
                        // holds exactly that value. A different member with the same value also
                        // counts.
                        if (d.value(QString::fromLatin1(z.veld)).toString().trimmed() == m)
                            ++gevonden;
                    }
                });
                // The total time is divided by the keystrokes typed. If every sample was empty,
                // nothing was typed and 0 is reported instead.
                regels << Regel{QStringLiteral("search bar, %1: per keystroke")
                                    .arg(QString::fromLatin1(z.naam)),
                                toetsen > 0 ? s / toetsen : 0,
                                QStringLiteral("%1 toetsen, %2 van %3 gevonden")
                                    .arg(toetsen)
                                    .arg(gevonden)
                                    .arg(monsters.size())};
            }
            // The list window is destroyed before the card is built, so the two never run side by
            // side.
            lijst.reset();

            // The card over the same members: opened (its dataset read again), stepped through
            // with its widgets filled at every step, and one member changed and saved at a time.
            std::unique_ptr<TLedenScherm> kaart;
            // Opened on its own: with the list open the card would share the list's members.
            d.close();
            // The card's "every member read" time is measured from here, just before the card is
            // built.
            sindsOpenen.restart();
            regels << Regel{QStringLiteral("open the member card window: first member shown"),
                            seconden([&] {
                                kaart = std::make_unique<TLedenScherm>(dm, settings, false);
                                kaart->show();
                                QCoreApplication::processEvents();
                                (void)kaart->grab();
                            }),
                            QStringLiteral("%1 leden gelezen").arg(d.loadedCount())};
            allesGelezen(QStringLiteral("member card window: every member read"));
            // Stepping runs 200 steps forward, then 200 back. Each step is followed by an event
            // pass so the card's widgets are refilled, and the total is divided by 200 to give
            // time per step.
            constexpr int stappen = 200;
            for (const bool vooruit : {true, false})
                regels << Regel{vooruit ? QStringLiteral("card, next member: per step")
                                        : QStringLiteral("card, previous member: per step"),
                                seconden([&] {
                                    for (int i = 0; i < stappen; ++i) {
                                        (void)(vooruit ? d.next() : d.prior());
                                        QCoreApplication::processEvents();
                                    }
                                }) / stappen,
                                QStringLiteral("%1 stappen").arg(stappen)};
            // Each save first moves to the next member. When wijzigen refuses, that member is
            // skipped, yet the time is still divided by all 20.
            constexpr int bewaren = 20;
            int opgeslagen = 0;
            Ledenkaart& k = kaart->kaart();
            regels << Regel{QStringLiteral("card, save one changed member: per save"),
                            seconden([&] {
                                for (int i = 0; i < bewaren; ++i) {
                                    (void)d.next();
                                    if (!k.wijzigen())
                                        continue;
                                    // Each save gets its own phone value: i = 3 gives
                                    // "06-20000003", so every stored member really changes.
                                    k.invoer(QStringLiteral("TELEFOON"),
                                             QStringLiteral("06-%1").arg(20000000 + i));
                                    if (k.opslaan().opgeslagen)
                                        ++opgeslagen;
                                    QCoreApplication::processEvents();
                                }
                            }) / bewaren,
                            QStringLiteral("%1 van %2 opgeslagen").arg(opgeslagen).arg(bewaren)};
            // The cache size is divided by the member count, with at least 1 as the divisor so an
            // empty dataset does not divide by zero. The "bytes" in the label makes the report
            // print this value in B, and the note gives the total in MiB with one decimal.
            regels << Regel{QStringLiteral("member cache: bytes per member"),
                            double(d.memoryUsed()) / std::max(1, d.recordCount()),
                            QStringLiteral("%1 MiB in totaal")
                                .arg(double(d.memoryUsed()) / (1024 * 1024), 0, 'f', 1)};
            // The card goes before the connection is closed, and both go before the database file
            // is dropped.
            kaart.reset();
            db.close();
        }
        (void)firebird::dropDatabase(where, credentials);

        rep << "## " << n << " members\n\n| phase | time | note |\n|---|---:|---|\n";
        for (const Regel& r : regels) {
            // The unit is chosen by label text. "keystroke" is checked first because those labels
            // also contain ": per ". For example, 0.000034 s per keystroke prints as "34.0 µs", a
            // per-step 0.0012 s as "1.20 ms", and plain phases as seconds with three decimals.
            const QString tijd =
                r.fase.contains(QStringLiteral("keystroke"))
                    ? QString::number(r.seconden * 1e6, 'f', 1) + QStringLiteral(" µs")
                : r.fase.contains(QStringLiteral(": per "))
                    ? QString::number(r.seconden * 1e3, 'f', 2) + QStringLiteral(" ms")
                : r.fase.contains(QStringLiteral("bytes"))
                    ? QString::number(r.seconden, 'f', 0) + QStringLiteral(" B")
                    : QString::number(r.seconden, 'f', 3) + QStringLiteral(" s");
            rep << "| " << r.fase << " | " << tijd << " | " << r.opmerking << " |\n";
        }
        // Each ratio divides by the bare select, with the divisor kept at 1e-9 or more. Index 4 is
        // the window's first page; index 5 is the time from opening until every member was read.
        rep << "\nOpen: list dataset / bare select = "
            << QString::number(regels[1].seconden / std::max(1e-9, regels[0].seconden), 'f', 2)
            << "; list window, first page / bare select = "
            << QString::number(regels[4].seconden / std::max(1e-9, regels[0].seconden), 'f', 2)
            << "; every member read / bare select = "
            << QString::number(regels[5].seconden / std::max(1e-9, regels[0].seconden), 'f', 2)
            << ".\n\n";
        // The text after the last "## " is this size's section. It is printed as soon as the size
        // is done, while the full report is written once at the end.
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    options->writeReport(report);
    return 0;
}
