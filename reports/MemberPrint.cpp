/*
 * Turns the options of the print dialog or command line into a rendered member list, label sheet
 * or group list. renderMembers fills a PrintJob from MemberPrintOptions and the settings store,
 * reads the named layout, builds a member select narrowed to one record or to the chosen
 * selection, opens it into a cached dataset and orders it. Labels go through one LabelRun. Plain
 * lists go through one ListRun with a single print call. Group lists use one ListRun with a Part
 * for each row of the Groepen dataset that has matching members; memberOrder and isGroupSelection
 * feed the job's order and group flag.
 */
#include "reports/MemberPrint.h"

#include "core/Money.h"
#include "core/tpclsysteemvar.h"
#include "members/MemberSelect.h"
#include "members/MemberSelections.h"
#include "members/TdmLeden.h"
#include "reports/LabelRun.h"
#include "reports/ListRun.h"
#include "reports/PrinterSetting.h"
#include "reports/ReportRecords.h"
#include "reports/TdmReport.h"

#include <QRegularExpression>

namespace reports {

// Any norder other than 1 to 4, including 0, leaves the fields empty, so the records keep their
// select order; only the own order (4) can set unique or a warning.
MemberOrder memberOrder(int norder, tpclsysteemvar& settings)
{
    MemberOrder v;
    switch (norder) {
    case 1:
        v.fields = QStringLiteral("NAAM;TUSSENVOEGSEL;VOORLETTERS");
        break;
    case 2:
        v.fields = QStringLiteral("POSTCODE;HUISNUMMER;OPZEGDATUM;GEBOREN");
        break;
    case 3:
        v.fields = QStringLiteral("LIDNR");
        break;
    case 4: {
        QString eigen =
            settings.readsysstring(QStringLiteral("Index"), QStringLiteral("IndexVelden"))
                .trimmed();
        if (eigen.isEmpty())
            eigen = QStringLiteral("GEBOREN");
        // The own order is cut to at most 50 characters at the last ";" inside them, so no field
        // name is split: if that ";" is at index 44, the first 44 characters stay. Without a ";"
        // past index 0 it is cut hard at 50. The warning shows the text before it is upper-cased.
        if (eigen.size() > 50) {
            const qsizetype cut = eigen.left(50).lastIndexOf(u';');
            eigen = cut > 0 ? eigen.left(cut) : eigen.left(50);
            v.warning =
                QStringLiteral("Vrije volgorde is te lang, ingekort tot: '") + eigen + u'\'';
        }
        v.fields = eigen.toUpper();
        v.unique = settings.readsysbool(QStringLiteral("Index"), QStringLiteral("UNIEKEINDEX"));
        break;
    }
    default:
        break;
    }
    return v;
}

bool isGroupSelection(const selections::Chosen& selectie)
{
    // A match is case-insensitive, so "groepscode" in the selection text counts as well.
    return selectie.expression.usesGroups() ||
           selectie.text().contains(QLatin1String("GROEPSCODE"), Qt::CaseInsensitive);
}

namespace {

// The description lines of a group: every field but the first and the last that has a value,
// as "label: value", three to a line.
QStringList groepregels(const CachedDataset& groepen, int row)
{
    QStringList parts;
    const QList<FieldDef>& fields = groepen.fields();
    // Starts at 1 and stops before the last field, so the first and last fields of the group
    // dataset never appear.
    for (int f = 1; f + 1 < fields.size(); ++f) {
        const FieldDef& def = fields[f];
        const QVariant v = groepen.valueAt(row, f);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            continue;
        QString text;
        // Money values that cannot be converted or are zero are left out, as are numeric zeros;
        // other values are shown trimmed.
        if (def.type == FieldType::Money) {
            const auto m = Money::fromVariant(v);
            if (!m || m->isZero())
                continue;
            text = m->toString();
        } else if (def.type == FieldType::Integer || def.type == FieldType::SmallInt ||
                   def.type == FieldType::Float) {
            if (v.toDouble() == 0)
                continue;
            text = CachedDataset::displayText(def, v);
        } else {
            text = CachedDataset::displayText(def, v).trimmed();
        }
        parts << (def.label.isEmpty() ? def.name : def.label) + QStringLiteral(": ") + text;
    }
    QStringList lines;
    // Groups the parts three to a line, joined by "|"; seven parts give lines of three, three and
    // one.
    for (int i = 0; i < parts.size(); i += 3)
        lines << parts.mid(i, 3).join(u'|');
    return lines;
}

} // namespace

Result<ReportDocument> renderMembers(TdmLeden& leden, tpclsysteemvar& settings,
                                     const MemberPrintOptions& options, Progress& progress,
                                     PrintJob* jobOut)
{
    Database& db = leden.database();
    PrintJob job;
    job.ctitel = options.layout.trimmed().toUpper();
    job.oreporttable = options.kind == MemberPrintOptions::Kind::Labels ? LayoutSource::Etiketten
                                                                        : LayoutSource::Lijsten;
    job.lvakjes = options.boxes;
    job.lproefpag = options.proofPage;
    job.llandscape = options.landscape;
    job.nprintmode = options.output;
    job.pdfPath = options.pdf;
    job.page = options.page;
    readPageSettings(settings, job);
    // Printing one record forces norder 0, so memberOrder gives no fields and that record is not
    // ordered.
    job.norder = options.recordId ? 0 : options.norder;
    const MemberOrder order = memberOrder(job.norder, settings);
    job.cvolgorde = order.fields;
    job.buniek = order.unique;
    const bool groepen = options.kind == MemberPrintOptions::Kind::Groups;
    job.bgroepselectie = isGroupSelection(options.selection);
    job.cselnaam =
        options.recordId ? QStringLiteral("Alleen huidige lidkaart") : options.selection.name;
    // A page break on the first order field is taken only for plain lists, never for labels or
    // group lists.
    job.lpaginasprong = options.pageBreak && options.kind == MemberPrintOptions::Kind::List;

    auto rows = layoutRows(db, job.oreporttable, job.ctitel);
    if (!rows)
        return rows.error();
    // A layout name with no rows is a user error that names the kind of layout looked for.
    if (rows->isEmpty())
        return UserError::text(QStringLiteral("Er is geen %1 met de naam %2.")
                                   .arg(job.oreporttable == LayoutSource::Etiketten
                                            ? QStringLiteral("etiketindeling")
                                            : QStringLiteral("lijstindeling"),
                                        job.ctitel));

    MemberSelect select =
        groepen ? leden.MaakLedenEnGroepSelectSQL() : leden.MaakLedenSelectSQL(true);
    if (options.recordId)
        select.addCondition(QStringLiteral("L.\"RECORD_ID\" = ?"), {*options.recordId});
    else
        members::beperk(select, options.selection);
    // The unique order is applied to the select only for non-group prints; a failure there ends
    // the run with its error.
    if (job.buniek && !groepen)
        if (const Status s = select.setUniqueIndex(job.cvolgorde); !s)
            return s.error();
    CachedDataset dataset(db, QStringLiteral("MemberPrintOptions"));
    if (const Status s = leden.openLedenset(dataset, select); !s)
        return s.error();
    DatasetRecords records(dataset);
    // Group lists order first by group code, then by the member order or by NAAM when there is
    // none; norder 3 gives "GROEPSCODE;LIDNR".
    if (groepen)
        job.cvolgorde = QStringLiteral("GROEPSCODE;") +
                        (job.cvolgorde.isEmpty() ? QStringLiteral("NAAM") : job.cvolgorde);
    if (!job.cvolgorde.isEmpty())
        records.setOrder(job.cvolgorde);
    // The caller receives the job with its final order, before any page is rendered.
    if (jobOut)
        *jobOut = job;

    if (options.kind == MemberPrintOptions::Kind::Labels) {
        // An empty label run returns a readable message, whereas an empty list returns "NotFound".
        if (records.count() == 0)
            return UserError::text(QStringLiteral("Geen records gevonden"));
        progress.start(job.nprintmode == PrintJob::Output::Printer ? QStringLiteral("Afdrukken")
                                                                   : QStringLiteral("Samenstellen"),
                       records.count(), true);
        LabelRun run(job, *rows, progress);
        if (const Status s = run.print(records); !s)
            return s.error();
        progress.finish();
        return run.finish();
    }
    if (records.count() == 0)
        return UserError(QStringLiteral("NotFound"));
    progress.start(job.nprintmode == PrintJob::Output::Printer ? QStringLiteral("Afdrukken")
                                                               : QStringLiteral("Samenstellen"),
                   records.count(), true);
    ListRun run(job, *rows, progress);
    if (!groepen) {
        if (const Status s = run.print(records); !s)
            return s.error();
    } else {
        CachedDataset& g = leden.Groepen();
        // The groups dataset is refreshed when already open, otherwise opened, so it reflects the
        // current groups.
        if (const Status s = g.isOpen() ? g.refresh() : g.open(); !s)
            return s.error();
        // A selection of one group prints that group only, its negation every other group.
        QString alleen;
        QString behalve;
        // A selection text containing "GROEPSCODE <>" puts the code into the set to skip; any
        // other text with a group code prints only that group.
        if (!options.selection.groupCode.isEmpty()) {
            static const QRegularExpression ongelijk(QStringLiteral("GROEPSCODE\\s*<>"),
                                                     QRegularExpression::CaseInsensitiveOption);
            (ongelijk.match(options.selection.text()).hasMatch() ? behalve : alleen) =
                options.selection.groupCode;
        }
        const int codeField = records.fieldIndex(QStringLiteral("GROEPSCODE"));
        bool printed = false;
        // Stops at the next group once the run reports it was cancelled; the pages so far are
        // still finished below.
        for (int i = 0; i < g.recordCount() && !run.cancelled(); ++i) {
            const QString code = g.valueAt(i, QStringLiteral("GROEPSCODE")).toString().trimmed();
            if ((!alleen.isEmpty() && code != alleen) || (!behalve.isEmpty() && code == behalve))
                continue;
            progress.step(0, QStringLiteral("Zoeken naar een geldige groep"));
            QList<int> rowsOfGroup;
            // Every group scans all records, so the cost is groups times records; codes are
            // compared trimmed on both sides.
            for (int r = 0; r < records.count(); ++r)
                if (records.value(r, codeField).toString().trimmed() == code)
                    rowsOfGroup << r;
            // A group without members is skipped rather than printed as an empty part.
            if (rowsOfGroup.isEmpty())
                continue;
            // Each group is its own part, with its own counter, totals and "Eindtotaal" line,
            // starting a new page by default.
            RecordSubset subset(records, rowsOfGroup);
            ListRun::Part part;
            part.cselnaam = QStringLiteral("Groep ") + code;
            part.groupLines = groepregels(g, i);
            if (const Status s = run.print(subset, part); !s)
                return s.error();
            printed = true;
        }
        // When no group had any member the whole job is "NotFound", even though the member set
        // itself was not empty.
        if (!printed)
            return UserError(QStringLiteral("NotFound"));
    }
    // Unlike the label path, the closing section and last page are finished before the progress is
    // closed.
    ReportDocument doc = run.finish();
    progress.finish();
    return doc;
}

} // namespace reports
