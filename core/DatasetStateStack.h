#pragma once

#include "core/CachedDataset.h"

#include <functional>

// Screens save the state of a shared cache when they open and put it back when they close, so
// that the cache looks the same to everyone else afterwards.
namespace datasetstate {

inline constexpr int maxEntries = 255;

// Saves open state, position, order and filter; opens the cache when it was closed and then
// applies `applyIndex` (an ordering of the member list) when given.
Status push(CachedDataset& dataset, const std::function<void(CachedDataset&)>& applyIndex = {});
// Restores the most recent saved state of this cache. Popping a cache that was never pushed is a
// programming error: the message "StackLeeg" is shown and false returned.
bool pop(CachedDataset& dataset);
int depth();

} // namespace datasetstate
