#pragma once

#include "core/Database.h"
#include "core/Messages.h"
#include "core/tpclsysteemvar.h"
#include "tests/support/ScratchDatabase.h"

#include <memory>

// A scratch database opened on the main connection, with the message texts and the settings store
// over it: where the fixtures of the data modules start. A fixture adds its module in its own
// open() after openConnection(), and drops it in its destructor before this one closes.
struct ScratchConnection
{
    testsupport::ScratchDatabase scratch;
    Database db{QStringLiteral("dbleden")};
    std::unique_ptr<tpclsysteemvar> settings;

    Status openConnection()
    {
        if (!scratch.ok())
            return UserError::text(scratch.error());
        if (const Status s = db.open(scratch.where(), scratch.credentials()); !s)
            return s;
        messages::setDatabase(&db);
        settings = std::make_unique<tpclsysteemvar>(db);
        return {};
    }

    ~ScratchConnection()
    {
        messages::setDatabase(nullptr);
        db.close();
    }
};
