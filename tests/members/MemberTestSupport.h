/*
 * Shared setup for the member tests: MemberFixture opens the scratch connection and, only if that
 * succeeds, builds the TdmLeden data module over its database and settings. voorbeeldlid returns a
 * fully filled member record that tests adjust field by field before inserting it.
 */
#pragma once

#include "members/MemberRecord.h"
#include "members/TdmLeden.h"
#include "tests/support/ScratchConnection.h"

#include <QDate>
#include <memory>

// A scratch database opened on the main connection, with the member data module over it.
struct MemberFixture : ScratchConnection
{
    std::unique_ptr<TdmLeden> dm;

    // A failing status from openConnection is returned as it is and dm stays null; a default
    // Status means success.
    Status open()
    {
        if (const Status s = openConnection(); !s)
            return s;
        dm = std::make_unique<TdmLeden>(db, *settings);
        return {};
    }

    // Releases the data module explicitly before the base connection is torn down.
    ~MemberFixture() { dm.reset(); }
};

// A complete member as the card would post it (without key and number).
inline MemberRecord voorbeeldlid(const QString& naam = QStringLiteral("Jansen"))
{
    MemberRecord r;
    r.setValue(QStringLiteral("NAAM"), naam);
    r.setValue(QStringLiteral("VOORLETTERS"), QStringLiteral("J."));
    r.setValue(QStringLiteral("TUSSENVOEGSEL"), QStringLiteral("van"));
    r.setValue(QStringLiteral("STRAAT"), QStringLiteral("Kerkstraat"));
    r.setValue(QStringLiteral("HUISNUMMER"), 12);
    r.setValue(QStringLiteral("TOEVOEGING"), QStringLiteral(""));
    r.setValue(QStringLiteral("POSTCODE"), QStringLiteral("3701 AB"));
    r.setValue(QStringLiteral("PLAATS"), QStringLiteral("ZEIST"));
    r.setValue(QStringLiteral("GESLACHT"), QStringLiteral("M"));
    r.setValue(QStringLiteral("GEBOREN"), QDate(1970, 3, 5));
    r.setValue(QStringLiteral("LID_SINDS"), QDate(2010, 1, 1));
    r.setValue(QStringLiteral("BETAALWIJZE"), QStringLiteral("K"));
    r.setValue(QStringLiteral("BETAALPER"), QStringLiteral("J"));
    r.setValue(QStringLiteral("HISTORIE"), 0);
    r.setValue(QStringLiteral("BONDSLID"), 0);
    // HOOFDBEW -1 with MEDEBEW 0 is the status the recalculation gives a member living alone.
    r.setValue(QStringLiteral("HOOFDBEW"), -1);
    r.setValue(QStringLiteral("MEDEBEW"), 0);
    r.setValue(QStringLiteral("GEMERKT"), 0);
    return r;
}
