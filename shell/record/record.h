// The record of judged answers: one row per answer in a SQLite database, kept for the parents'
// report and the worksheet of mistakes. Writing never stops the session: a database that cannot
// be used is set aside or the answer dropped, with one line on the error stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace record {

// When an answer was given, counted by the wrong answers before it.
enum class Stage : std::uint8_t {
  FirstTry = 1,       // no wrong answer yet
  AfterRepeat = 2,    // after "Wiederhole bitte."
  AfterSolution = 3,  // after the solution was shown
};

// One judged answer. Texts are UTF-8.
struct Answer {
  std::int64_t session_us = 0;  // the session's start, local microseconds since 1970
  int task = 0;                 // the task's number within its session, from 1
  std::int64_t at_us = 0;       // when it was judged, local microseconds since 1970
  int topic = 0;
  int variant = 0;
  std::string question;  // as shown
  std::string typed;     // the digits or the sign typed
  std::string solution;  // the expected number, or the right sign
  bool right = false;
  Stage stage = Stage::FirstTry;
  double seconds = 0;  // from the prompt to the judgement
  std::string child;  // the child's name as written (UTF-8); empty: the unnamed child
  std::string id;     // 32 lowercase hex digits, random, made when the answer is judged
  bool operator==(const Answer&) const = default;
};

// The schema version this program writes.
inline constexpr int kSchemaVersion = 2;

// The default file: ziffel/verlauf.sqlite under XDG_DATA_HOME, else ~/.local/share; empty when
// neither that nor HOME is set.
std::filesystem::path DefaultRecordPath();

// How long a write waits for another program's lock before the database counts as stuck.
inline constexpr int kBusyTimeout_ms = 2000;

// Module state: the open database of this run, if any.
struct RecordState {
  std::filesystem::path path;
  bool open = false;
  bool dropped = false;  // given up for this run; answers are no longer written
  bool reported_loss = false;
  std::ostream* err = nullptr;
  std::function<std::string()> today;
};
const RecordState& GetRecordState();

// Closes any open database; nothing is recorded until OpenRecord.
void InitRecord();
// Opens (or creates) the database at path for writing; its folder is created when missing.
// A postgresql:// or postgres:// path is a school's server (shell/record/server).
// A damaged or stuck database is set aside and a new one started; when even that fails, the
// record is off for this run. Messages go to err, one line each. Returns whether it is on.
// `today` names the day in a set-aside file's name ("2026-12-24"); the host's date without it.
bool OpenRecord(const std::filesystem::path& path, std::ostream& err,
                std::function<std::string()> today = {});
// Writes one answer in its own transaction. A full disk or a read-only file drops the answer;
// a damaged or stuck database is set aside and the answer written to a new one.
void RecordAnswer(const Answer& answer);
// Closes the database.
void CloseRecord();

// Reading for the report: the answers judged from `from_us` up to but not including `to_us`
// (local microseconds), in the order they were written. A missing file is an empty record;
// an unreadable one gives nullopt and `error`.
std::optional<std::vector<Answer>> ReadAnswers(const std::filesystem::path& path,
                                               std::int64_t from_us, std::int64_t to_us,
                                               std::string& error);

// Local microseconds since 1970 as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(std::int64_t local_us);

}  // namespace record
