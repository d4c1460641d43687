// The contribution of every member of a generated association, calculated as the invoice run
// does it (tables and switches read once, groups of all members read in one go, one pass over the
// members), beside a bare select of the same member rows in the same run.
//
//   bench_contribution [--members N]... [--seed S] [--folder DIR] [--out FILE]

#include "bench/BenchRun.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/tpclsysteemvar.h"
#include "invoicing/ContributionListing.h"
#include "members/MemberGenerator.h"

#include <QCoreApplication>
#include <QTextStream>

// Times the invoice run's contribution calculation on a generated association for each size and
// sets it beside a bare read of the same member rows. Each size gets a new database filled by
// vulVereniging, with age bands and four switches written so every contribution source is in use.
// One request is then shared by both ways of reading. Each way runs twice and keeps its faster
// time. The ratio of the two times, the listing's line count and its total form one table row.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("contribution"),
                                "Gebruik: bench_contribution [--members N]... [--seed S] "
                                "[--folder MAP] [--out BESTAND]",
                                false);
    if (!options)
        return 2;

    QString report;
    QTextStream rep(&report);
    rep << "| leden | vullen | kaal lezen | contributie berekenen | verhouding | regels | "
           "totaal |\n|---:|---:|---:|---:|---:|---:|---:|\n";
    for (const int n : options->sizes) {
        Database db(QStringLiteral("bench"));
        if (!bench::openNewDatabase(*options, QStringLiteral("contributie-%1").arg(n), db))
            return 1;
        tpclsysteemvar settings(db);
        double fill = 0;
        bool filled = false;
        // Only the duration is kept here; whether the fill succeeded is carried out of the lambda
        // in filled.
        fill = bench::seconds([&] { filled = members::vulVereniging(db, n, options->seed).ok(); });
        if (!filled) {
            err << "De vereniging kan niet worden gemaakt." << Qt::endl;
            return 1;
        }
        // Every source in use: amount codes (from the generator), age bands and groups.
        for (const auto& [vanaf, bedrag] :
             {std::pair{0, 4500}, std::pair{13, 9000}, std::pair{18, 15000}, std::pair{65, 11000}})
            (void)db.execute({"insert into LEEFTIJDGROEP (VANAF, CONTRIB, INSCHRIJFG) "
                              "values (?, ?, 0)",
                              {vanaf, Money::fromCents(bedrag).toVariant()}});
        // Each switch under Diversen is set to 1; failed writes are ignored, as are failed inserts
        // above.
        for (const char* veld :
             {"LeeftijdsContributie", "GroepenContributie", "GroepenBContributie", "UseGroepen"})
            (void)settings.write(QStringLiteral("Diversen"), QLatin1String(veld),
                                 QStringLiteral("1"));

        contribution::ListingRequest request;
        request.selection = members::MaakLedenSelectSQL(db, true);
        request.parameters = contribution::proposedParameters(settings, Clock::today());

        int bareRows = 0;
        // Reads every column of every row without using the values, so only fetching is measured.
        // bareRows is reset on each call, so the printed count comes from the last read.
        const auto bareRead = [&] {
            bareRows = 0;
            return bench::seconds([&] {
                (void)db.forEachRow(contribution::listingStatement(request),
                                    [&bareRows](const QSqlRecord& r) {
                                        for (int c = 0; c < r.count(); ++c)
                                            (void)r.value(c);
                                        ++bareRows;
                                        return true;
                                    });
            });
        };
        // Each way twice, the faster counting: the first read also warms the page cache.
        double bare = bareRead();
        std::optional<contribution::Listing> listing;
        double calc = 0;
        // listing keeps the result of the last round that succeeded, so a failure in round two
        // leaves the listing from round one.
        for (int round = 0; round < 2; ++round) {
            const double t = bench::seconds([&] {
                auto l = contribution::listContributions(db, settings, request);
                if (l)
                    listing = std::move(*l);
            });
            calc = round == 0 ? t : std::min(calc, t);
        }
        bare = std::min(bare, bareRead());
        if (!listing) {
            err << "De berekening is mislukt." << Qt::endl;
            return 1;
        }
        db.close();
        // The ratio column is calc / bare: 0.60 s against 0.20 s gives 3.00.
        const QString line = QStringLiteral("| %1 | %2 s | %3 s | %4 s | %5 | %6 | %7 |\n")
                                 .arg(n)
                                 .arg(bench::fixed(fill, 1), bench::fixed(bare, 2),
                                      bench::fixed(calc, 2), bench::fixed(calc / bare, 2))
                                 .arg(listing->lines.size())
                                 .arg((listing->totalBase + listing->totalFee).toString());
        rep << line;
        // Progress for each size as it finishes; the full table is printed after the last size.
        out << QStringLiteral("%1 leden (%2 actief gelezen): kaal %3 s, berekening %4 s")
                   .arg(n)
                   .arg(bareRows)
                   .arg(bench::fixed(bare, 2), bench::fixed(calc, 2))
            << Qt::endl;
    }
    rep.flush();
    out << Qt::endl << report;
    options->writeReport(report);
    return 0;
}
