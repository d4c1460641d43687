#pragma once

#include "core/Result.h"

// Runs a write again when another workstation's concurrent write made it fail with a conflict
// (ErrorKind::Conflict): only for a write that reads what it needs inside its own transaction,
// so that a second run starts from what the other workstation committed. Gives the last outcome.
// Inside a caller's transaction a conflict spoils that transaction, so there it runs once.
template <typename Work>
auto retryOnConflict(bool mayRetry, Work&& work, int attempts = 4) -> decltype(work())
{
    for (int attempt = 1;; ++attempt) {
        auto outcome = work();
        if (outcome.ok() || !mayRetry || attempt >= attempts ||
            !outcome.error().is(ErrorKind::Conflict))
            return outcome;
    }
}
