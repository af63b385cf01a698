// The record's writable state and seams, for the module and its tests.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

#include "shell/record/record.h"

namespace record {

RecordState& GetRecordStateMutable();

// Replaces the statfs f_type lookup of the record's folder (nullopt: unknown); empty: the host's.
void SetFileSystemTypeProbe(std::function<std::optional<long>(const std::filesystem::path&)> probe);

// Replaces the making of a waiting file (an open descriptor, or -1 with errno); empty: the host's.
void SetWaitingFileCreator(std::function<int(const std::filesystem::path&)> create);

// Splits a long record read for its summary into exactly this many stretches counted at once (as
// far as it has rows); 0: by its length and the machine's cores.
void SetStretches(unsigned count);

}  // namespace record
