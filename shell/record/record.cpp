#include "shell/record/record.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

namespace record {

namespace {

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// Schema steps: step n brings a database from version n - 1 to n.
constexpr std::array<std::string_view, kSchemaVersion> kMigrations = {
    "CREATE TABLE answers ("
    " id INTEGER PRIMARY KEY,"
    " session_us INTEGER NOT NULL,"
    " task INTEGER NOT NULL,"
    " at_us INTEGER NOT NULL,"
    " at TEXT NOT NULL,"
    " topic INTEGER NOT NULL,"
    " variant INTEGER NOT NULL,"
    " question TEXT NOT NULL,"
    " typed TEXT NOT NULL,"
    " solution TEXT NOT NULL,"
    " correct INTEGER NOT NULL,"
    " stage INTEGER NOT NULL,"
    " seconds REAL NOT NULL)",
    "CREATE INDEX answers_at ON answers (at_us)",
};

// The journal: the write-ahead log, unless the build chooses another mode.
#ifdef ZIFFEL_RECORD_JOURNAL
constexpr std::string_view kJournal = ZIFFEL_RECORD_JOURNAL;
#else
constexpr std::string_view kJournal = "wal";
#endif

constexpr std::string_view kInsert =
    "INSERT INTO answers (session_us, task, at_us, at, topic, variant, question, typed, solution,"
    " correct, stage, seconds) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

struct Module {
  RecordState state;
  Db db;
  Stmt insert;
};
Module g_record;

std::string HostToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[48];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

std::ostream& Err() {
  static std::ostream null_stream(nullptr);
  return g_record.state.err != nullptr ? *g_record.state.err : null_stream;
}

bool IsDamaged(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
bool IsStuck(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

std::string Reason(int rc) { return sqlite3_errstr(rc); }

int Exec(sqlite3* db, std::string_view sql) {
  return sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, nullptr);
}

// One value of a pragma or a query returning one integer; the result code in rc.
std::int64_t QueryInt(sqlite3* db, std::string_view sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) return 0;
  rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    rc = SQLITE_OK;
    return sqlite3_column_int64(stmt.get(), 0);
  }
  return 0;
}

std::string QueryText(sqlite3* db, std::string_view sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  Stmt stmt(raw);
  if (rc != SQLITE_OK) return {};
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return {};
  rc = SQLITE_OK;
  const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

// Some lock waits (switching the journal, a log being recovered) do not go through the busy
// handler: such steps are tried again until the busy timeout is over.
template <typename Step, typename IsBusy>
auto RetryWhileBusy(Step step, IsBusy busy) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeout_ms);
  auto result = step();
  while (busy(result) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    result = step();
  }
  return result;
}

enum class OpenResult { Ok, Damaged, Stuck, Unusable, Newer };

struct Opened {
  OpenResult result = OpenResult::Unusable;
  int rc = SQLITE_OK;
};

// Opens path, checks it, switches it to its journal mode and brings its schema up to date.
Opened TryOpen(const std::filesystem::path& path) {
  g_record.insert.reset();
  g_record.db.reset();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  auto fail = [](int code) -> Opened {
    if (IsDamaged(code)) return {OpenResult::Damaged, code};
    if (IsStuck(code)) return {OpenResult::Stuck, code};
    return {OpenResult::Unusable, code};
  };
  if (rc != SQLITE_OK) return fail(rc);
  sqlite3_busy_timeout(db.get(), kBusyTimeout_ms);
  sqlite3_extended_result_codes(db.get(), 1);

  // A newer program's database is left exactly as it is.
  if (QueryInt(db.get(), "PRAGMA user_version", rc) > kSchemaVersion)
    return {OpenResult::Newer, SQLITE_OK};
  if (rc != SQLITE_OK) return fail(rc);
  if (QueryText(db.get(), "PRAGMA journal_mode", rc) != kJournal && rc == SQLITE_OK) {
    const std::string journal =
        QueryText(db.get(), "PRAGMA journal_mode = " + std::string(kJournal), rc);
    if (rc == SQLITE_OK && journal != kJournal) rc = SQLITE_BUSY;  // another program holds it
  }
  if (rc != SQLITE_OK) return fail(rc);
  if (const std::string check = QueryText(db.get(), "PRAGMA quick_check", rc); rc != SQLITE_OK) {
    return fail(rc);
  } else if (check != "ok") {
    return fail(SQLITE_CORRUPT);
  }
  if ((rc = Exec(db.get(), "PRAGMA synchronous = NORMAL")) != SQLITE_OK) return fail(rc);

  // Migrations, each in a transaction of its own that holds the write lock from its start, so
  // two programs starting at once do not both migrate.
  for (;;) {
    const std::int64_t version = QueryInt(db.get(), "PRAGMA user_version", rc);
    if (rc != SQLITE_OK) return fail(rc);
    if (version > kSchemaVersion) return {OpenResult::Newer, SQLITE_OK};
    if (version == kSchemaVersion) break;
    if ((rc = Exec(db.get(), "BEGIN IMMEDIATE")) != SQLITE_OK) return fail(rc);
    const std::int64_t now = QueryInt(db.get(), "PRAGMA user_version", rc);
    if (rc == SQLITE_OK && now == version) {
      rc = Exec(db.get(), kMigrations[static_cast<std::size_t>(version)]);
      if (rc == SQLITE_OK)
        rc = Exec(db.get(), "PRAGMA user_version = " + std::to_string(version + 1));
    }
    if (rc != SQLITE_OK) {
      Exec(db.get(), "ROLLBACK");
      return fail(rc);
    }
    if ((rc = Exec(db.get(), "COMMIT")) != SQLITE_OK) {
      Exec(db.get(), "ROLLBACK");
      return fail(rc);
    }
  }

  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v3(db.get(), kInsert.data(), static_cast<int>(kInsert.size()),
                          SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return fail(rc);
  g_record.insert.reset(stmt);
  g_record.db = std::move(db);
  return {OpenResult::Ok, SQLITE_OK};
}

Opened OpenWaiting(const std::filesystem::path& path) {
  return RetryWhileBusy([&] { return TryOpen(path); },
                        [](const Opened& o) { return o.result == OpenResult::Stuck; });
}

// Renames the database (and its log) out of the way; returns the new name, empty on failure.
std::filesystem::path SetAside(const std::filesystem::path& path) {
  g_record.insert.reset();
  g_record.db.reset();
  const std::string today = g_record.state.today ? g_record.state.today() : HostToday();
  std::filesystem::path target;
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::string name = path.string();
    name += ".beschaedigt-";
    name += today;
    if (n > 1) {
      name += '-';
      name += std::to_string(n);
    }
    target = name;
    if (!std::filesystem::exists(target, ec)) break;
  }
  std::filesystem::rename(path, target, ec);
  if (ec) return {};
  std::filesystem::rename(path.string() + "-wal", target.string() + "-wal", ec);
  std::filesystem::remove(path.string() + "-shm", ec);
  return target;
}

void TurnOff(const std::string& why) {
  g_record.insert.reset();
  g_record.db.reset();
  g_record.state.open = false;
  g_record.state.dropped = true;
  Err() << "ziffel: no record of answers in this run: " << why << "\n";
}

// After a damaged or stuck database: set it aside and start a new one.
bool Replace(const Opened& opened) {
  const std::filesystem::path& path = g_record.state.path;
  const std::filesystem::path aside = SetAside(path);
  if (aside.empty()) {
    TurnOff(path.string() + " is " + (opened.result == OpenResult::Stuck ? "locked" : "unusable") +
            " (" + Reason(opened.rc) + ") and cannot be set aside");
    return false;
  }
  const Opened fresh = OpenWaiting(path);
  if (fresh.result != OpenResult::Ok) {
    TurnOff(path.string() + " cannot be created (" + Reason(fresh.rc) + ")");
    return false;
  }
  const char* what = opened.result == OpenResult::Damaged ? "damaged"
                     : opened.result == OpenResult::Stuck ? "locked too long"
                                                          : "unusable";
  Err() << "ziffel: the record " << path.string() << " was " << what << " (" << Reason(opened.rc)
        << "); it is set aside as " << aside.filename().string() << " and a new one is started\n";
  g_record.state.open = true;
  return true;
}

int StepInsert(const Answer& a) {
  sqlite3_stmt* s = g_record.insert.get();
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  const std::string at = LocalTimeText(a.at_us);
  sqlite3_bind_int64(s, 1, a.session_us);
  sqlite3_bind_int(s, 2, a.task);
  sqlite3_bind_int64(s, 3, a.at_us);
  sqlite3_bind_text(s, 4, at.data(), static_cast<int>(at.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(s, 5, a.topic);
  sqlite3_bind_int(s, 6, a.variant);
  sqlite3_bind_text(s, 7, a.question.data(), static_cast<int>(a.question.size()), SQLITE_STATIC);
  sqlite3_bind_text(s, 8, a.typed.data(), static_cast<int>(a.typed.size()), SQLITE_STATIC);
  sqlite3_bind_text(s, 9, a.solution.data(), static_cast<int>(a.solution.size()), SQLITE_STATIC);
  sqlite3_bind_int(s, 10, a.right ? 1 : 0);
  sqlite3_bind_int(s, 11, static_cast<int>(a.stage));
  sqlite3_bind_double(s, 12, a.seconds);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(g_record.db.get());
}

}  // namespace

std::filesystem::path DefaultRecordPath() {
  std::filesystem::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = std::filesystem::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return base / "ziffel" / "verlauf.sqlite";
}

const RecordState& GetRecordState() { return g_record.state; }

void InitRecord() {
  g_record.insert.reset();
  g_record.db.reset();
  g_record.state = RecordState{};
}

bool OpenRecord(const std::filesystem::path& path, std::ostream& err,
                std::function<std::string()> today) {
  InitRecord();
  g_record.state.path = path;
  g_record.state.err = &err;
  g_record.state.today = std::move(today);
  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  const bool existed = std::filesystem::exists(path, ec);
  if (existed && !std::filesystem::is_regular_file(path, ec)) {
    TurnOff(path.string() + " is not a file");  // a folder is never set aside
    return false;
  }
  const Opened opened = OpenWaiting(path);
  switch (opened.result) {
    case OpenResult::Ok:
      g_record.state.open = true;
      return true;
    case OpenResult::Newer:
      TurnOff(path.string() + " was written by a newer ziffel");
      return false;
    case OpenResult::Unusable:
      if ((opened.rc & 0xff) == SQLITE_FULL) {
        TurnOff("the disk is full");
        return false;
      }
      if (!existed) {
        TurnOff(path.string() + " cannot be created (" + Reason(opened.rc) + ")");
        return false;
      }
      return Replace(opened);
    case OpenResult::Damaged:
    case OpenResult::Stuck:
      return Replace(opened);
  }
  return false;
}

void RecordAnswer(const Answer& answer) {
  RecordState& state = g_record.state;
  if (!state.open) return;
  int rc = RetryWhileBusy([&] { return StepInsert(answer); }, IsStuck);
  if (rc == SQLITE_OK) return;
  if (IsDamaged(rc) || IsStuck(rc)) {
    if (!Replace({IsDamaged(rc) ? OpenResult::Damaged : OpenResult::Stuck, rc})) return;
    rc = RetryWhileBusy([&] { return StepInsert(answer); }, IsStuck);
    if (rc == SQLITE_OK) return;
  }
  if (!state.reported_loss) {
    state.reported_loss = true;
    Err() << "ziffel: an answer could not be recorded in " << state.path.string() << " ("
          << Reason(rc) << "); the session goes on\n";
  }
}

void CloseRecord() {
  g_record.insert.reset();
  g_record.db.reset();
  g_record.state.open = false;
}

std::optional<std::vector<Answer>> ReadAnswers(const std::filesystem::path& path,
                                               std::int64_t from_us, std::int64_t to_us,
                                               std::string& error) {
  std::vector<Answer> answers;
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return answers;
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  Db db(raw);
  auto failed = [&](int code) -> std::optional<std::vector<Answer>> {
    error = path.string() + ": " + Reason(code);
    return std::nullopt;
  };
  if (rc != SQLITE_OK) return failed(rc);
  sqlite3_busy_timeout(db.get(), kBusyTimeout_ms);
  const std::int64_t version = QueryInt(db.get(), "PRAGMA user_version", rc);
  if (rc != SQLITE_OK) return failed(rc);
  if (version == 0) return answers;

  // The whole record is read fastest straight through the table; a period through the index.
  const bool whole = from_us == std::numeric_limits<std::int64_t>::min() &&
                     to_us == std::numeric_limits<std::int64_t>::max();
  const std::string_view kSelect =
      whole ? "SELECT session_us, task, at_us, topic, variant, question, typed, solution, correct,"
              " stage, seconds FROM answers WHERE +at_us >= ?1 AND +at_us < ?2 ORDER BY id"
            : "SELECT session_us, task, at_us, topic, variant, question, typed, solution, correct,"
              " stage, seconds FROM answers WHERE at_us >= ?1 AND at_us < ?2 ORDER BY id";
  Exec(db.get(), "PRAGMA mmap_size = 268435456");
  sqlite3_stmt* rawStmt = nullptr;
  rc = sqlite3_prepare_v2(db.get(), kSelect.data(), static_cast<int>(kSelect.size()), &rawStmt,
                          nullptr);
  Stmt stmt(rawStmt);
  if (rc != SQLITE_OK) return failed(rc);
  sqlite3_bind_int64(stmt.get(), 1, from_us);
  sqlite3_bind_int64(stmt.get(), 2, to_us);
  auto text = [&](int column) {
    const unsigned char* t = sqlite3_column_text(stmt.get(), column);
    return t != nullptr ? std::string(reinterpret_cast<const char*>(t)) : std::string();
  };
  while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    Answer a;
    a.session_us = sqlite3_column_int64(stmt.get(), 0);
    a.task = sqlite3_column_int(stmt.get(), 1);
    a.at_us = sqlite3_column_int64(stmt.get(), 2);
    a.topic = sqlite3_column_int(stmt.get(), 3);
    a.variant = sqlite3_column_int(stmt.get(), 4);
    a.question = text(5);
    a.typed = text(6);
    a.solution = text(7);
    a.right = sqlite3_column_int(stmt.get(), 8) != 0;
    const int stage = sqlite3_column_int(stmt.get(), 9);
    a.stage =
        stage <= 1 ? Stage::FirstTry : (stage == 2 ? Stage::AfterRepeat : Stage::AfterSolution);
    a.seconds = sqlite3_column_double(stmt.get(), 10);
    answers.push_back(std::move(a));
  }
  if (rc != SQLITE_DONE) return failed(rc);
  return answers;
}

std::string LocalTimeText(std::int64_t local_us) {
  const std::int64_t secs = local_us >= 0 ? local_us / 1'000'000 : (local_us - 999'999) / 1'000'000;
  const std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

}  // namespace record
