#pragma once

#include "catalogue/follow_rename.h"

#include <optional>

// What the catalogue's records of a song learn from its rename from `oldFile`
// to `newFile`: the new name and, when the marks changed (by value), the times
// the new marks give as the transfer computes them for a song of `length`
// seconds (no play time when the length is unknown).
RenamedFile Renamed_File(const QString& oldFile, const QString& newFile, std::optional<double> length);
