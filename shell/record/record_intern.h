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

}  // namespace record
