// Member register at volume: generated members inserted through the member write path and the
// Leden dataset opened over all of them, each beside the bare Firebird insert and select of the
// same rows in the same run. Prints time and peak memory per phase and the ratio of the two.
//
//   bench_members [--members N]... [--seed S] [--folder DIR] [--server HOST:DIR] [--out FILE]

#include "app/DatabaseCreation.h"
#include "app/InstallationFolders.h"
#include "bench/BenchRun.h"
#include "core/Clock.h"
#include "core/Database.h"
#include "core/FirebirdApi.h"
#include "core/Money.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberColumns.h"
#include "members/MemberGenerator.h"
#include "members/MemberRules.h"
#include "members/MemberWriter.h"
#include "members/TdmLeden.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTime>
#include <QUuid>
#include <functional>

namespace {

// Members per transaction, the same in both insert paths, so only the way of writing differs.
constexpr int kBatch = 500;

// Keys as the generator makes them: one sequence value per block.
qint32 sleutel(int i)
{
    return qint32(100000 + i);
}

// The member as bound values in the canonical column order, converted the plainest way.
QVariantList bareValues(const MemberRecord& r, qint32 id, const QString& lidnr)
{
    QVariantList values{id};
    for (const members::MemberColumn& c : members::ledenColumns()) {
        if (c.name == u"RECORD_ID")
            continue;
        QVariant v = r.value(c.name);
        if (c.name == u"LIDNR")
            v = members::normaliseerlidnummer(lidnr, members::Lidnummers::Numeriek);
        else if (c.name == u"NUMMER")
            v = members::huisnummertekst(r.value(QStringLiteral("HUISNUMMER")),
                                         r.text(QStringLiteral("TOEVOEGING")));
        else if (c.name == u"VERJAARDAG")
            v = members::verjaardag(r.date(QStringLiteral("GEBOREN")));
        else if (c.name == u"GEWIJZIGD")
            v = r.flag(QStringLiteral("BONDSLID")) ? 11 : 10;
        else if (c.name == u"MANDATE_ID" && r.text(QStringLiteral("BETAALWIJZE")) == u"I")
            v = members::maakmachtigingskenmerk(lidnr, QString::number(id),
                                                r.date(QStringLiteral("DATE_SGN")));
        // Money is bound through its own variant form. Text columns that are null are bound as an
        // empty string.
        if (v.typeId() == qMetaTypeId<Money>())
            v = v.value<Money>().toVariant();
        else if (c.alwaysText && (v.isNull() || v.toString().isNull()))
            v = QStringLiteral("");
        values << v;
    }
    return values;
}

// RECORD_ID first, then the extra fields in the order leesExtraVelden returned them, matching
// extCols below.
QVariantList bareExtra(const MemberRecord& r, qint32 id, const QList<members::ExtraVeld>& velden)
{
    QVariantList values{id};
    for (const members::ExtraVeld& v : velden) {
        QVariant x = r.value(v.veldnaam);
        if (x.typeId() == qMetaTypeId<Money>())
            x = x.value<Money>().toVariant();
        else if (v.isText() && (x.isNull() || x.toString().isNull()))
            x = QStringLiteral("");
        values << x;
    }
    return values;
}

// The same seed and date drive the same generator as insertBare, so both databases receive the
// same members.
Result<int> insertThroughWritePath(Database& db, int n, quint64 seed)
{
    members::VerenigingGenerator gen(seed, Clock::today());
    MemberWriter writer(db);
    int done = 0;
    while (done < n) {
        Transaction tx(db);
        const int target = std::min(n, done + kBatch);
        while (done < target) {
            members::GegenereerdHuishouden h = gen.volgendHuishouden();
            for (members::GegenereerdLid& lid : h.leden) {
                // A household that runs past the batch boundary is cut off. The rest of its
                // members are dropped, and the next batch starts a new household. The bare path
                // does the same.
                if (done >= target)
                    break;
                MemberRecord& r = lid.record;
                const qint32 id = sleutel(done);
                // Member numbers run from 1: index 0 gets "1".
                const QString lidnr = QString::number(done + 1);
                r.setValue(QStringLiteral("RECORD_ID"), id);
                r.setValue(QStringLiteral("LIDNR"),
                           members::normaliseerlidnummer(lidnr, members::Lidnummers::Numeriek));
                if (r.text(QStringLiteral("BETAALWIJZE")) == u"I")
                    r.setValue(QStringLiteral("MANDATE_ID"),
                               members::maakmachtigingskenmerk(lidnr, QString::number(id),
                                                               r.date(QStringLiteral("DATE_SGN"))));
                MemberSaveOptions how;
                // keepRecordId is set because the key is already placed on the record above.
                how.keepRecordId = true;
                if (auto stored = writer.insert(r, how); !stored)
                    return stored.error();
                ++done;
            }
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return done;
}

Result<int> insertBare(Database& db, int n, quint64 seed)
{
    members::VerenigingGenerator gen(seed, Clock::today());
    auto velden = members::leesExtraVelden(db);
    if (!velden)
        return velden.error();
    QStringList cols{QStringLiteral("RECORD_ID")};
    for (const members::MemberColumn& c : members::ledenColumns())
        if (c.name != u"RECORD_ID")
            cols << c.name;
    QStringList extCols{QStringLiteral("RECORD_ID")};
    for (const members::ExtraVeld& v : *velden)
        extCols << v.veldnaam;
    // Builds k placeholders: 3 gives "?,?,?".
    auto marks = [](qsizetype k) {
        QStringList m;
        for (qsizetype i = 0; i < k; ++i)
            m << QStringLiteral("?");
        return m.join(u',');
    };
    // The column list and the placeholders share one count, so each row binds exactly the values
    // bareValues produces.
    auto leden = PreparedStatement::prepare(db, QStringLiteral("insert into LEDEN (%1) values (%2)")
                                                    .arg(cols.join(u','), marks(cols.size())));
    if (!leden)
        return leden.error();
    auto ext =
        PreparedStatement::prepare(db, QStringLiteral("insert into EXTLEDEN (%1) values (%2)")
                                           .arg(extCols.join(u','), marks(extCols.size())));
    if (!ext)
        return ext.error();
    int done = 0;
    while (done < n) {
        Transaction tx(db);
        const int target = std::min(n, done + kBatch);
        while (done < target) {
            const members::GegenereerdHuishouden h = gen.volgendHuishouden();
            for (const members::GegenereerdLid& lid : h.leden) {
                if (done >= target)
                    break;
                const qint32 id = sleutel(done);
                if (auto r =
                        (*leden)->execute(bareValues(lid.record, id, QString::number(done + 1)));
                    !r)
                    return r.error();
                if (auto r = (*ext)->execute(bareExtra(lid.record, id, *velden)); !r)
                    return r.error();
                ++done;
            }
        }
        if (const Status s = tx.commit(); !s)
            return s.error();
    }
    return done;
}

// Runs only the generator, over whole households, so its total can pass n; min caps the reported
// count. Its time is subtracted in the ratio without generation.
Result<int> generateOnly(int n, quint64 seed)
{
    members::VerenigingGenerator gen(seed, Clock::today());
    int done = 0;
    while (done < n)
        done += int(gen.volgendHuishouden().leden.size());
    return std::min(done, n);
}

} // namespace

using bench::Measure;
using bench::measure;
using bench::selectBare;
using bench::table;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    auto options = bench::start(QStringLiteral("members"),
                                "Gebruik: bench_members [--members N]... [--seed S] [--folder MAP] "
                                "[--server HOST:MAP] [--out BESTAND]",
                                true);
    if (!options)
        return 2;
    const quint64 seed = options->seed;
    const QString& server = options->server;
    const QString& scripts = options->scripts;
    const Credentials& credentials = options->credentials;

    auto location = [&](const QString& name) { return options->database(name); };

    QString report;
    QTextStream rep(&report);
    rep << "# Member register benchmark\n\n"
        << "Run " << QDateTime::currentDateTime().toString(Qt::ISODate) << ", seed " << seed << ", "
        << (server.isEmpty() ? QStringLiteral("embedded") : QStringLiteral("server ") + server)
        << ", batches of " << kBatch << " members per transaction.\n\n";

    for (int n : options->sizes) {
        const ConnectionString whereA = location(QStringLiteral("leden-%1").arg(n));
        const ConnectionString whereB = location(QStringLiteral("kaal-%1").arg(n));
        // Each size gets two fresh databases: a for the write path and the dataset, b for the bare
        // phases.
        for (const ConnectionString& w : {whereA, whereB})
            if (const Status s = databasecreation::create(w, credentials, scripts); !s) {
                err << s.error().messageId << ' ' << s.error().detail << Qt::endl;
                return 1;
            }
        Database a(QStringLiteral("bench-a"));
        Database b(QStringLiteral("bench-b"));
        if (!a.open(whereA, credentials) || !b.open(whereB, credentials)) {
            err << "De databases kunnen niet worden geopend." << Qt::endl;
            return 1;
        }
        QList<Measure> ms;
        QString failure;
        // Unlike the ledger bench, a later error overwrites an earlier one, so the last failure is
        // the one reported.
        auto run = [&](const QString& phase, const std::function<Result<int>()>& work) {
            ms << measure(phase, [&]() -> QString {
                auto r = work();
                if (!r) {
                    failure = r.error().messageId + u' ' + r.error().detail;
                    return QStringLiteral("FOUT");
                }
                return QStringLiteral("%1 rijen").arg(*r);
            });
        };
        // Phase indices used by the ratios: 0 generate, 1 write path, 2 bare insert, 3 dataset
        // open, 4 bare same select, 5 bare LEDEN only.
        run(QStringLiteral("generate only"), [&] { return generateOnly(n, seed); });
        run(QStringLiteral("insert, member write path"),
            [&] { return insertThroughWritePath(a, n, seed); });
        run(QStringLiteral("insert, bare prepared"), [&] { return insertBare(b, n, seed); });
        tpclsysteemvar settings(a);
        // The data module is held so it can be reset right after the open, releasing its rows
        // before the bare selects run.
        auto dm = std::make_unique<TdmLeden>(a, settings);
        // The select is built on a but also run bare on b. Both were created from the same scripts
        // and hold the same members.
        const MemberSelect select = dm->MaakLedenSelectSQL(false);
        run(QStringLiteral("open Leden dataset"), [&]() -> Result<int> {
            if (const Status s = dm->openLedenset(dm->Leden(), select); !s)
                return s.error();
            return dm->Leden().recordCount();
        });
        dm.reset();
        run(QStringLiteral("select, bare (same member select)"),
            [&] { return selectBare(b, select.statement()); });
        run(QStringLiteral("select, bare (LEDEN only)"),
            [&] { return selectBare(b, SqlStatement(QStringLiteral("select * from LEDEN"))); });
        // Both connections are closed before their files are dropped. A failure is only reported
        // after the drop.
        a.close();
        b.close();
        for (const ConnectionString& w : {whereA, whereB})
            (void)firebird::dropDatabase(w, credentials);
        if (!failure.isEmpty()) {
            err << failure << Qt::endl;
            return 1;
        }
        auto ratio = [&](int x, int y) {
            return ms[y].seconds > 0 ? ms[x].seconds / ms[y].seconds : 0.0;
        };
        rep << "## " << n << " members\n\n"
            << table(ms) << "\n"
            << "Insert: write path / bare = " << QString::number(ratio(1, 2), 'f', 2)
            << " (without generation: "
            << QString::number((ms[1].seconds - ms[0].seconds) /
                                   std::max(1e-9, ms[2].seconds - ms[0].seconds),
                               'f', 2)
            << "). Open: dataset / bare select = " << QString::number(ratio(3, 4), 'f', 2)
            << "; the dataset holds the rows in "
            << QString::number(ms[3].peak - ms[3].start, 'f', 0) << " MiB ("
            << QString::number((ms[3].peak - ms[3].start) * 1024 * 1024 / std::max(1, n), 'f', 0)
            << " bytes per member), the bare select keeps none.\n\n";
        // Prints only this size's section as soon as it is done; the full report is written once
        // after every size.
        out << report.section(QStringLiteral("## "), -1).prepend(QStringLiteral("## "))
            << Qt::flush;
    }
    options->writeReport(report);
    return 0;
}
