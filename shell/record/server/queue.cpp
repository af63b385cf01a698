/*
 * Stores answers in an SQLite table, each row tagged with its target, and hands them back oldest
 * first. Open creates the table and keeps the connection in `db_`, which the other methods share;
 * until it succeeds, Push reports an error and the reading methods return nothing. Oldest takes
 * nothing out, so it can return the same answers again until Remove is called with them.
 * Statements are prepared per call and finalized before the call returns.
 */
#include <sqlite3.h>

#include <string_view>
#include <system_error>

#include "platform/i18n/i18n.h"
#include "shell/record/server/server_intern.h"

namespace record::server {

namespace {

struct StmtFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Runs on each Open; IF NOT EXISTS leaves an existing table and its rows alone. `seq` grows with
// each insert and so records the order of arrival, and the index on (target, seq) lets Oldest read
// in that order without sorting. The index on `id` is not unique: the same id can be queued twice.
constexpr std::string_view kMake =
    "CREATE TABLE IF NOT EXISTS queue ("
    " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
    " target TEXT NOT NULL,"
    " id TEXT NOT NULL,"
    " child TEXT NOT NULL,"
    " session_us INTEGER NOT NULL,"
    " task INTEGER NOT NULL,"
    " at_us INTEGER NOT NULL,"
    " topic INTEGER NOT NULL,"
    " variant INTEGER NOT NULL,"
    " question TEXT NOT NULL,"
    " typed TEXT NOT NULL,"
    " solution TEXT NOT NULL,"
    " correct INTEGER NOT NULL,"
    " stage INTEGER NOT NULL,"
    " seconds REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS queue_target ON queue (target, seq);"
    "CREATE INDEX IF NOT EXISTS queue_id ON queue (id)";

Stmt Prepare(sqlite3* db, std::string_view sql) {
  // Stays null when the SQL does not compile, so callers test the returned Stmt before they bind.
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  return Stmt(raw);
}

// SQLITE_STATIC means SQLite keeps the pointer and makes no copy: `text` must stay alive and
// unchanged until the statement has been stepped.
void BindText(sqlite3_stmt* s, int n, const std::string& text) {
  sqlite3_bind_text(s, n, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
}

// Copies the column, since SQLite's pointer is good only until the next step or finalize. NULL
// becomes an empty string.
std::string Text(sqlite3_stmt* s, int column) {
  const unsigned char* t = sqlite3_column_text(s, column);
  return t != nullptr ? reinterpret_cast<const char*>(t) : "";
}

}  // namespace

void Queue::Close::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

// Closes the current database first, so after a failure the queue is closed, not still on the old
// file. An empty path gives a database in memory that is gone when closed.
bool Queue::Open(const std::filesystem::path& path, std::string& error) {
  db_.reset();
  std::error_code ec;
  // With `ec` a failure here does not throw; the open below then fails and supplies the message.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.empty() ? ":memory:" : path.c_str(), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // Owns the handle even after a failed open, because SQLite usually returns one then too, and it
  // has to be closed.
  std::unique_ptr<sqlite3, Close> db(raw);
  if (rc == SQLITE_OK) {
    // Another connection's lock is waited for up to two seconds before a statement fails as busy.
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_exec(db.get(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    rc = sqlite3_exec(db.get(), "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
  }
  // `data()` is enough here because kMake views a string literal, which ends in a zero byte.
  if (rc == SQLITE_OK) rc = sqlite3_exec(db.get(), kMake.data(), nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    // The message is copied while `db` still holds the handle; it belongs to the connection.
    error = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    return false;
  }
  db_ = std::move(db);
  return true;
}

bool Queue::Push(const std::string& target, const Answer& a, std::string& error) {
  if (!db_) {
    error = _("the queue is not open");
    return false;
  }
  // No BEGIN is issued here, so each insert commits by itself. The bind numbers below follow this
  // column list.
  const Stmt s = Prepare(db_.get(),
                         "INSERT INTO queue (target, id, child, session_us, task, at_us, topic,"
                         " variant, question, typed, solution, correct, stage, seconds)"
                         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
  if (!s) {
    error = sqlite3_errmsg(db_.get());
    return false;
  }
  BindText(s.get(), 1, target);
  BindText(s.get(), 2, a.id);
  BindText(s.get(), 3, a.child);
  sqlite3_bind_int64(s.get(), 4, a.session_us);
  sqlite3_bind_int(s.get(), 5, a.task);
  sqlite3_bind_int64(s.get(), 6, a.at_us);
  sqlite3_bind_int(s.get(), 7, a.topic);
  sqlite3_bind_int(s.get(), 8, a.variant);
  BindText(s.get(), 9, a.question);
  BindText(s.get(), 10, a.typed);
  BindText(s.get(), 11, a.solution);
  sqlite3_bind_int(s.get(), 12, a.right ? 1 : 0);
  sqlite3_bind_int(s.get(), 13, static_cast<int>(a.stage));
  sqlite3_bind_double(s.get(), 14, a.seconds);
  if (sqlite3_step(s.get()) != SQLITE_DONE) {
    error = sqlite3_errmsg(db_.get());
    return false;
  }
  return true;
}

// An empty result means nothing queued for the target, or a closed queue or failed query; the
// caller cannot tell which.
std::vector<Answer> Queue::Oldest(const std::string& target, int limit) {
  std::vector<Answer> answers;
  if (!db_) return answers;
  const Stmt s = Prepare(db_.get(),
                         "SELECT id, child, session_us, task, at_us, topic, variant, question,"
                         " typed, solution, correct, stage, seconds FROM queue WHERE target = ?1"
                         " ORDER BY seq LIMIT ?2");
  if (!s) return answers;
  BindText(s.get(), 1, target);
  sqlite3_bind_int(s.get(), 2, limit);
  while (sqlite3_step(s.get()) == SQLITE_ROW) {
    Answer a;
    a.id = Text(s.get(), 0);
    a.child = Text(s.get(), 1);
    a.session_us = sqlite3_column_int64(s.get(), 2);
    a.task = sqlite3_column_int(s.get(), 3);
    a.at_us = sqlite3_column_int64(s.get(), 4);
    a.topic = sqlite3_column_int(s.get(), 5);
    a.variant = sqlite3_column_int(s.get(), 6);
    a.question = Text(s.get(), 7);
    a.typed = Text(s.get(), 8);
    a.solution = Text(s.get(), 9);
    a.right = sqlite3_column_int(s.get(), 10) != 0;
    const int stage = sqlite3_column_int(s.get(), 11);
    // Inverse of the cast in Push, with out-of-range numbers folded in: 0 reads as FirstTry, 7 as
    // AfterSolution.
    a.stage = stage <= 1 ? Stage::FirstTry : stage == 2 ? Stage::AfterRepeat : Stage::AfterSolution;
    a.seconds = sqlite3_column_double(s.get(), 12);
    answers.push_back(std::move(a));
  }
  return answers;
}

// Deletes by id alone, whatever the target, and takes all rows that share the id.
void Queue::Remove(const std::vector<Answer>& sent) {
  if (!db_ || sent.empty()) return;
  const Stmt s = Prepare(db_.get(), "DELETE FROM queue WHERE id = ?1");
  if (!s) return;
  // One transaction around the loop makes the whole batch a single commit instead of one per
  // answer.
  sqlite3_exec(db_.get(), "BEGIN", nullptr, nullptr, nullptr);
  for (const Answer& a : sent) {
    BindText(s.get(), 1, a.id);
    sqlite3_step(s.get());
    // A statement must be reset before it can be bound again for the next id.
    sqlite3_reset(s.get());
  }
  sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr);
}

std::int64_t Queue::Count(const std::string& target) {
  if (!db_) return 0;
  const Stmt s = Prepare(db_.get(), "SELECT count(*) FROM queue WHERE target = ?1");
  if (!s) return 0;
  BindText(s.get(), 1, target);
  return sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : 0;
}

// Counts the waiting answers of each target except the given one, in target order; targets without
// rows do not appear.
std::vector<std::pair<std::string, std::int64_t>> Queue::Others(const std::string& target) {
  std::vector<std::pair<std::string, std::int64_t>> others;
  if (!db_) return others;
  const Stmt s = Prepare(db_.get(),
                         "SELECT target, count(*) FROM queue WHERE target <> ?1 GROUP BY target"
                         " ORDER BY target");
  if (!s) return others;
  BindText(s.get(), 1, target);
  while (sqlite3_step(s.get()) == SQLITE_ROW)
    others.emplace_back(Text(s.get(), 0), sqlite3_column_int64(s.get(), 1));
  return others;
}

}  // namespace record::server
