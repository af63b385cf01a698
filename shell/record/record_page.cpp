#include "shell/record/record_page.h"

#include <sqlite3.h>

#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

#include "shell/record/record.h"

namespace record {

namespace {

void (*g_written)() = nullptr;

int CommitHook(void* /*unused*/) {
  if (g_written != nullptr) g_written();
  return 0;  // let the commit go on
}

// Run by SQLite for each connection it opens.
int WatchCommits(sqlite3* db, char** /*error*/, const sqlite3_api_routines* /*api*/) {
  sqlite3_commit_hook(db, CommitHook, nullptr);
  return SQLITE_OK;
}

// A desktop's record is in write-ahead-log mode, which needs shared memory the page lacks: in
// exclusive locking mode SQLite keeps the log's index in its own memory, and the file is turned
// back to a rollback journal, after which any connection reads it.
std::string ToRollbackJournal(const std::filesystem::path& path) {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, sqlite3_close_v2);
  if (rc != SQLITE_OK) return sqlite3_errstr(rc);
  if (sqlite3_exec(db.get(), "PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = DELETE",
                   nullptr, nullptr, nullptr) != SQLITE_OK)
    return sqlite3_errmsg(db.get());
  return {};
}

}  // namespace

void OnEveryCommit(void (*written)()) {
  g_written = written;
  // SQLite's cast for entry points of this kind: it calls them with their real arguments.
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(WatchCommits));
}

std::optional<int> AddAnswersFrom(const std::filesystem::path& from, std::string& error) {
  const RecordState& state = GetRecordState();
  if (!state.open) {
    error = "no record is kept in this run";
    return std::nullopt;
  }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(from, ec)) {
    error = from.string() + ": no such file";
    return std::nullopt;
  }
  if (const std::string problem = ToRollbackJournal(from); !problem.empty()) {
    error = from.string() + ": " + problem;
    return std::nullopt;
  }
  constexpr auto kFirst = std::numeric_limits<std::int64_t>::min();
  constexpr auto kLast = std::numeric_limits<std::int64_t>::max();
  const std::optional<std::vector<Answer>> incoming = ReadAnswers(from, kFirst, kLast, error);
  if (!incoming) return std::nullopt;
  const std::optional<std::vector<Answer>> kept = ReadAnswers(state.path, kFirst, kLast, error);
  if (!kept) return std::nullopt;

  std::unordered_set<std::string> known;
  for (const Answer& a : *kept) known.insert(a.id);
  int added = 0;
  for (const Answer& a : *incoming) {
    if (!known.insert(a.id).second) continue;
    RecordAnswer(a);
    if (!state.open || state.told_loss) {  // the answer was let go
      error = "the record " + state.path.string() + " cannot take more answers";
      return std::nullopt;
    }
    ++added;
  }
  return added;
}

}  // namespace record
