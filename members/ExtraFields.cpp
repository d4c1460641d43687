/*
 * Reads the extra-field definitions from EXTINST and applies them to the matching columns of a
 * dataset. leesExtraVelden keeps only rows whose name is EXTRA1 .. EXTRA20, so its list is what
 * pasExtraVeldenToe and the screens receive. fieldType and invoerVoor derive the column kind and
 * the offered entry boxes from the type text and the decimals.
 */
#include "members/ExtraFields.h"

#include "core/TextUtil.h"

#include <QRegularExpression>

namespace members {

FieldType ExtraVeld::fieldType() const
{
    // Date is checked first. A numeric definition is an amount only with maxDecimalen above zero
    // (2 gives Money, 0 gives Integer). Any other type text, unknown ones included, is Text.
    if (isDatum())
        return FieldType::Date;
    if (isNumeriek())
        return maxDecimalen > 0 ? FieldType::Money : FieldType::Integer;
    return FieldType::Text;
}

bool isExtraVeldnaam(const QString& name)
{
    // Anchored at both ends, so EXTRA0, EXTRA21 and EXTRA05 fail while "extra5" passes through the
    // case-insensitive option. It is static, so it is compiled once.
    static const QRegularExpression pattern(QStringLiteral("^EXTRA([1-9]|1[0-9]|20)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

Result<QList<ExtraVeld>> leesExtraVelden(Database& db)
{
    // Ordering by length first puts EXTRA2 before EXTRA10, which plain text order would reverse.
    auto rows = db.select({"SELECT \"VeldNaam\", \"VeldOmschr\", \"VeldType\", \"VeldLengte\", "
                           "\"MaxLengte\", \"VeldDecimalen\", \"MaxDecimalen\", \"VeldVisible\" "
                           "FROM \"EXTINST\" ORDER BY CHAR_LENGTH(\"VeldNaam\"), \"VeldNaam\""});
    if (!rows)
        return rows.error();
    QList<ExtraVeld> velden;
    for (const QSqlRecord& r : *rows) {
        ExtraVeld v;
        // The name is trimmed and upper-cased before the check, so " extra3" is kept as EXTRA3;
        // rows that still fail are skipped without an error.
        v.veldnaam = r.value(0).toString().trimmed().toUpper();
        if (!isExtraVeldnaam(v.veldnaam))
            continue;
        v.omschrijving = r.value(1).toString();
        v.type = r.value(2).toString().trimmed();
        v.lengte = r.value(3).toInt();
        v.maxLengte = r.value(4).toInt();
        v.decimalen = r.value(5).toInt();
        v.maxDecimalen = r.value(6).toInt();
        v.zichtbaar = r.value(7).toInt() != 0;
        velden << v;
    }
    return velden;
}

void pasExtraVeldenToe(CachedDataset& dataset, const QList<ExtraVeld>& velden, bool zichtbaarheid)
{
    // Works on a copy of the definitions. Each match is also written into the live definition, and
    // then the whole list is set, so both agree. A name given twice in `velden` ends with the
    // later definition.
    QList<FieldDef> fields = dataset.fields();
    QList<int> changed;
    for (const ExtraVeld& v : velden) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].name.compare(v.veldnaam, Qt::CaseInsensitive) != 0)
                continue;
            fields[i].label =
                v.omschrijving.isEmpty() ? standaardomschrijving(v.veldnaam) : v.omschrijving;
            fields[i].displayWidth = v.weergavebreedte();
            // Without `zichtbaarheid` the column keeps whatever visibility it had.
            if (zichtbaarheid)
                fields[i].visible = v.zichtbaar;
            if (FieldDef* live = dataset.field(fields[i].name))
                *live = fields[i];
            changed << i;
        }
    }
    dataset.setFields(fields);
    for (int i : changed)
        emit dataset.headerDataChanged(Qt::Horizontal, i, i);
}

QString standaardomschrijving(const QString& veldnaam)
{
    return text::capitalize(veldnaam);
}

ExtraVeldInvoer invoerVoor(const ExtraVeld& veld)
{
    ExtraVeldInvoer in;
    // A date gets no length or decimals box.
    if (veld.isDatum())
        return in;
    in.lengte = true;
    in.maxLengte = veld.maxLengte;
    // Text and numeric get the length box; only a numeric definition with decimals allowed also
    // gets the decimals box.
    if (veld.isNumeriek() && veld.maxDecimalen > 0) {
        in.decimalen = true;
        in.maxDecimalen = veld.maxDecimalen;
    }
    return in;
}

} // namespace members
