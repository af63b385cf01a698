// The record of judged answers: one row per answer in a SQLite database, kept for the parents'
// report and the worksheet of mistakes. Writing never stops the session: while another program
// holds the database answers wait in memory, a full disk drops them, and only a file that is not
// a sound database is set aside; each with one line on the error stream.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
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
  std::string child;   // the child's name as written (UTF-8); empty: the unnamed child
  std::string id;      // 32 lowercase hex digits, random, made when the answer is judged
  bool operator==(const Answer&) const = default;
};

// The schema version this program writes.
inline constexpr int kSchemaVersion = 3;

// A fresh answer id: 128 random bits as 32 lowercase hex digits.
std::string NewAnswerId();

// The default file: ziffel/verlauf.sqlite under XDG_DATA_HOME, else ~/.local/share; empty when
// neither that nor HOME is set.
std::filesystem::path DefaultRecordPath();

// How long one write waits for another program's lock before its answer waits in memory.
inline constexpr int kBusyTimeout_ms = 100;
// How often waiting answers are tried again while the session goes on.
inline constexpr int kRetryInterval_ms = 250;
// How long CloseRecord waits for a lock to go before it keeps the waiting answers in a file.
inline constexpr int kCloseWait_ms = 3000;

// Module state: the record of this run. Read it between calls; a background retry changes it
// only while answers wait.
struct RecordState {
  std::filesystem::path path;
  bool open = false;       // answers are taken (written, or waiting for a lock to go)
  bool connected = false;  // the database is open for writing
  bool dropped = false;    // given up for this run; answers are no longer written
  bool told_waiting = false;
  bool told_loss = false;
  std::size_t waiting = 0;  // answers held in memory until the lock is gone
  std::string child;        // the run's child, for the answers the session hands over
  std::ostream* err = nullptr;
  std::function<std::string()> today;
};
const RecordState& GetRecordState();
// How many answers wait, safe to ask while the background retry runs.
std::size_t WaitingAnswers();

// The child every answer of this run belongs to (empty: the unnamed child).
void SetChild(std::string name);

// Closes any open database and forgets the run's child; nothing is recorded until OpenRecord.
void InitRecord();
// Opens (or creates) the database at path for writing; its folder is created when missing.
// A postgresql:// or postgres:// path is a school's server (shell/record/server).
// A file that is not a database or fails its integrity check is set aside and a new one
// started; a locked one makes answers wait; one that cannot be written now (full disk, I/O
// error) stays and answers are dropped until there is room. Answers kept at an earlier end
// (path's ".wartend-" files) are added. When no record can be made, or the file is of a newer
// program, the record is off for this run. Messages go to err, one line each. Returns whether
// answers are taken. `today` names the day in a set-aside file's name ("2026-12-24").
bool OpenRecord(const std::filesystem::path& path, std::ostream& err,
                std::function<std::string()> today = {});
// Writes one answer in its own transaction, after those still waiting; an answer whose id the
// record has is left out. An answer without an id gets one.
void RecordAnswer(const Answer& answer);
// Writes what waits, waiting up to wait_ms for a lock to go; what still waits then is kept in a
// file beside the record for the next start. Closes the database.
void CloseRecord(int wait_ms = kCloseWait_ms);

// Where answers kept at a program's end wait for the next start: files named
// "<record>.wartend-<id>" beside the record or, when its folder could not take them, under
// ziffel/ in XDG_STATE_HOME (else ~/.local/state), named after the record and its whole path.
std::vector<std::filesystem::path> WaitingFiles(const std::filesystem::path& record);

// The journal the record keeps on a file system of this statfs f_type: "wal", or "delete" on
// network file systems, whose shared memory does not work between machines; in the browser page,
// which has no shared memory at all, "truncate".
std::string_view JournalModeFor(long f_type);

// Reading for the report: the answers judged from `from_us` up to but not including `to_us`
// (local microseconds), in the order they were written, with those waiting beside the record.
// A missing file is an empty record; an unreadable one gives nullopt and `error`. Reading needs
// no write access.
std::optional<std::vector<Answer>> ReadAnswers(const std::filesystem::path& path,
                                               std::int64_t from_us, std::int64_t to_us,
                                               std::string& error);
// The same over several records, file after file, each answer once (by its id); with `child`,
// only that child's answers.
std::optional<std::vector<Answer>> ReadAnswers(const std::vector<std::filesystem::path>& paths,
                                               std::int64_t from_us, std::int64_t to_us,
                                               const std::optional<std::string>& child,
                                               std::string& error);

// Only the wrong answers of those, for the worksheet of mistakes.
std::optional<std::vector<Answer>> ReadWrongAnswers(const std::vector<std::filesystem::path>& paths,
                                                    std::int64_t from_us, std::int64_t to_us,
                                                    const std::optional<std::string>& child,
                                                    std::string& error);

// The report's figures over a period, counted where the answers are kept. A task counts by its
// first answer in the period (the one at the first try, unless the task began before): its
// topic, its day, its texts, right at the first try or not. Only a wrong answer is followed by
// another, so a task with a wrong first answer is a task with errors, and one with a further
// wrong answer needed the solution. Orders are those of the answers as read (file after file,
// in the order written).
struct TopicTally {
  int topic = 0;
  int tasks = 0;
  int first_right = 0;
  int with_errors = 0;
  int earlier_right = 0;  // right at the first try among the topic's first tasks / 2 tasks
};
struct DayTally {
  std::int64_t day = 0;  // local days since 1970
  int tasks = 0;
  int errors = 0;
};
struct SessionSpan {
  std::int64_t start_us = 0;
  std::int64_t last_us = 0;  // the session's last answer in the period
};
// The tasks set with one question and solution (at their first answer).
struct QuestionTally {
  std::string question, solution;
  int set = 0;
  int wrong = 0;
  std::int64_t first = 0;  // order of the first of these tasks
};
// A task that needed the solution, with every answer typed.
struct HelpedRows {
  int topic = 0;
  std::int64_t order = 0;
  std::int64_t first_us = 0;
  std::string question, solution;
  std::vector<std::string> typed;
};
struct Tally {
  std::string child;  // empty: the unnamed child (or, for the whole, every child)
  std::vector<TopicTally> topics;
  std::vector<DayTally> days;            // in order
  std::vector<SessionSpan> sessions;     // by start
  std::vector<QuestionTally> questions;  // by `first`
  std::vector<HelpedRows> helped;        // by order
};
struct Summary {
  Tally whole;                  // every answer read; `helped` empty: the children's are the whole's
  std::vector<Tally> children;  // by name, the unnamed child first
};

// The summary of the answers ReadAnswers(paths, from_us, to_us, child) would give, each once,
// without holding them.
std::optional<Summary> ReadSummary(const std::vector<std::filesystem::path>& paths,
                                   std::int64_t from_us, std::int64_t to_us,
                                   const std::optional<std::string>& child, std::string& error);

// Local microseconds since 1970 as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeText(std::int64_t local_us);

}  // namespace record
