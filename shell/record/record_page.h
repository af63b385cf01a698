// The record in the browser page: the same database as the desktop's, in a folder that the page
// copies into the browser's storage after each write, and the answers of another record added
// to it ("Verlauf laden").
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace record {

// Calls `written` as each write transaction of every database opened from now on commits. The
// commit is still under way during the call: `written` only schedules what follows it.
void OnEveryCommit(void (*written)());

// Adds the answers of the record file `from` (a copy of this or another device's record) to the
// open record, each once: an answer whose id the record has already is left out.
// A file in write-ahead-log mode is switched to a rollback journal first. Returns how many were
// added; nullopt with `error` when `from` is no record or the answers cannot be kept.
std::optional<int> AddAnswersFrom(const std::filesystem::path& from, std::string& error);

}  // namespace record
