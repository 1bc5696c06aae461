// The merge of equal point positions, in its two forms: both give every used point of a run of
// near-equal positions (in position order) the index of the run's first point, and leave the
// records in point order. The records must be in point order, record k holding point index k.
#pragma once

#include <cstdint>

#include "scene/BuilderRecords.h"

/// Sorts the used records themselves by position, links the runs, then sorts all records back
/// into point order.
void MergePointsInPlace(CoordPointRecord *first, uint64_t count);

/// Sorts a key per used record in `keys` (room for `count`) instead, with the same steps, so
/// that the records never move.
void MergePointsByKeys(CoordPointRecord *first, uint64_t count, PointSortKey *keys);

