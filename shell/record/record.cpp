#include "shell/record/record.h"
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <functional>
#include <limits>
#include <map>
#include <locale>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/error/error.h"
#include "platform/i18n/i18n.h"
#include "shell/record/record_intern.h"
#ifndef __EMSCRIPTEN__  // the page keeps no server record
#include "shell/record/server/server.h"
#endif

namespace record {

namespace {

namespace fs = std::filesystem;

struct DbClose {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalize {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Db = std::unique_ptr<sqlite3, DbClose>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalize>;

// The columns that make an answer of a record written before answers had ids.
constexpr std::string_view kOldIdColumns =
    "session_us, task, at_us, topic, variant, question, typed, solution, correct, stage";

// Schema steps: step n brings a database from version n - 1 to n. Rows from before the answer
// id get one made from their own fields, so that two copies of one record merge without twins.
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
    "ALTER TABLE answers ADD COLUMN child TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE answers ADD COLUMN answer_id TEXT;"
    "UPDATE answers SET answer_id = ziffel_old_id(session_us, task, at_us, topic, variant,"
    " question, typed, solution, correct, stage);"
    "CREATE UNIQUE INDEX answers_answer_id ON answers (answer_id)",
};

constexpr std::string_view kInsert =
    "INSERT OR IGNORE INTO answers (session_us, task, at_us, at, topic, variant, question, typed,"
    " solution, correct, stage, seconds, child, answer_id)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)";

constexpr std::string_view kWaitingInfix = ".wartend-";
constexpr std::string_view kWaitingHead = "ziffel wartende Antworten 1";

struct Module {
  RecordState state;
  Db db;
  Stmt insert;
#ifndef __EMSCRIPTEN__
  std::unique_ptr<server::Store> server;  // a postgresql:// record instead of the file
#endif
  std::deque<Answer> waiting;             // oldest first
  std::vector<fs::path> taken;            // waiting files whose answers are all in `waiting`
  bool checked = false;                   // the file passed its integrity check in this run
  std::function<std::optional<long>(const fs::path&)> fs_type;
  std::function<int(const fs::path&)> create_file;
  std::mutex mutex;
  std::condition_variable wake;
  std::thread retry;
  bool retrying = false;
  bool stop = false;
  ~Module() {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    wake.notify_all();
    if (retry.joinable()) retry.join();
  }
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

// Where answers wait that the record's folder cannot take: ziffel/ under XDG_STATE_HOME, else
// ~/.local/state; empty when neither that nor HOME is set.
fs::path StateFolder() {
  if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/')
    return fs::path(state) / "ziffel";
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0')
    return fs::path(home) / ".local" / "state" / "ziffel";
  return {};
}

// The start of the names of a record's waiting files in the state folder: its file name and a
// hash of its whole path, so that records of one name in several folders keep theirs apart.
std::string StatePrefix(const fs::path& record) {
  std::error_code ec;
  fs::path whole = fs::absolute(record, ec).lexically_normal();
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const unsigned char c : whole.string()) h = (h ^ c) * 0x100000001b3ULL;
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
  return record.filename().string() + "-" + hash + std::string(kWaitingInfix);
}

std::ostream& Err() {
  static std::ostream null_stream(nullptr);
  return g_record.state.err != nullptr ? *g_record.state.err : null_stream;
}

// What a result code means for the record.
enum class Fault {
  None,
  Damaged,      // not a database, or damaged: set aside
  Locked,       // another program holds it: answers wait
  CannotWrite,  // full disk, I/O error, no write access now: answers are dropped
  Unusable,     // anything else: the record is off
};

Fault FaultOf(int rc) {
  switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
      return Fault::None;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return Fault::Damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Fault::Locked;
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_NOMEM:
    case SQLITE_PROTOCOL:
    case SQLITE_NOLFS:
      return Fault::CannotWrite;
    default:
      return Fault::Unusable;
  }
}

std::string Reason(int rc) { return sqlite3_errstr(rc); }

int Exec(sqlite3* db, std::string_view sql) {
  return sqlite3_exec(db, std::string(sql).c_str(), nullptr, nullptr, nullptr);
}

Stmt Prepare(sqlite3* db, std::string_view sql, int& rc) {
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  return Stmt(raw);
}

// One value of a pragma or a query returning one integer; the result code in rc.
std::int64_t QueryInt(sqlite3* db, std::string_view sql, int& rc) {
  Stmt stmt = Prepare(db, sql, rc);
  if (rc != SQLITE_OK) return 0;
  rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    rc = SQLITE_OK;
    return sqlite3_column_int64(stmt.get(), 0);
  }
  if (rc == SQLITE_DONE) rc = SQLITE_OK;
  return 0;
}

std::string QueryText(sqlite3* db, std::string_view sql, int& rc) {
  Stmt stmt = Prepare(db, sql, rc);
  if (rc != SQLITE_OK) return {};
  rc = sqlite3_step(stmt.get());
  if (rc != SQLITE_ROW) return {};
  rc = SQLITE_OK;
  const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

// ziffel_old_id(columns…): the id of a row recorded before answers had one, 128 bits hashed from
// its fields (two FNV-1a lanes, each mixed at the end).
void OldIdFunction(sqlite3_context* context, int argc, sqlite3_value** argv) {
  std::uint64_t lanes[2] = {0xcbf29ce484222325ULL, 0x84222325cbf29ce4ULL};
  auto feed = [&](const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      lanes[0] = (lanes[0] ^ p[i]) * 0x100000001b3ULL;
      lanes[1] = (lanes[1] ^ p[i]) * 0x00000100000001b3ULL + 0x9e3779b97f4a7c15ULL;
    }
  };
  for (int i = 0; i < argc; ++i) {
    const unsigned char* text = sqlite3_value_text(argv[i]);
    const int n = sqlite3_value_bytes(argv[i]);
    if (text != nullptr) feed(text, static_cast<std::size_t>(n));
    const unsigned char separator = 0x1f;
    feed(&separator, 1);
  }
  unsigned char bytes[16];
  for (int lane = 0; lane < 2; ++lane) {
    std::uint64_t z = lanes[lane];
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    for (int b = 0; b < 8; ++b) bytes[lane * 8 + b] = static_cast<unsigned char>(z >> (56 - 8 * b));
  }
  const std::string id = Hex(bytes, sizeof bytes);
  sqlite3_result_text(context, id.data(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
}

void AddFunctions(sqlite3* db) {
  sqlite3_create_function(db, "ziffel_old_id", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                          OldIdFunction, nullptr, nullptr);
}

enum class FileKind { Missing, Empty, Database, Other };

// What stands at path, by its first bytes: SQLite would take a short file of anything for an
// empty database and write over it.
FileKind KindOfFile(const fs::path& path) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return fs::exists(path, ec) ? FileKind::Other : FileKind::Missing;
  if (size == 0) return FileKind::Empty;
  static constexpr char kMagic[] = "SQLite format 3";  // with its terminating zero: 16 bytes
  char head[sizeof kMagic] = {};
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return FileKind::Database;  // unreadable: SQLite says why
  const ssize_t got = ::read(fd, head, sizeof head);
  ::close(fd);
  if (got < 0) return FileKind::Database;
  return got == static_cast<ssize_t>(sizeof head) && std::equal(head, head + sizeof head, kMagic)
             ? FileKind::Database
             : FileKind::Other;
}

// A new file is made with the permissions the user's umask leaves of 0666, as other files.
int CreateFile(const fs::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

std::optional<long> HostFileSystemType(const fs::path& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<long>(info.f_type);
}

std::string_view JournalModeAt(const fs::path& path) {
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const auto probe = g_record.fs_type ? g_record.fs_type : HostFileSystemType;
  const std::optional<long> type = probe(folder);
  return type ? JournalModeFor(*type) : "wal";
}

void Disconnect() {
  g_record.insert.reset();
  g_record.db.reset();
  g_record.state.connected = false;
}

// Opens the record for writing: checks it, sets its journal and brings its schema up to date.
// The fault and its code on failure.
Fault Connect(int& rc) {
  Disconnect();
  const fs::path& path = g_record.state.path;
  switch (KindOfFile(path)) {
    case FileKind::Other:
      rc = SQLITE_NOTADB;
      return Fault::Damaged;
    case FileKind::Missing:
      if (const int fd = CreateFile(path); fd >= 0) ::close(fd);
      break;
    case FileKind::Empty:
    case FileKind::Database:
      break;
  }
  sqlite3* raw = nullptr;
  rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc != SQLITE_OK) return FaultOf(rc);
  sqlite3_busy_timeout(db.get(), kBusyTimeout_ms);
  sqlite3_extended_result_codes(db.get(), 1);
  AddFunctions(db.get());

  // A newer program's database is left exactly as it is.
  if (QueryInt(db.get(), "PRAGMA user_version", rc) > kSchemaVersion) {
    rc = SQLITE_OK;
    return Fault::Unusable;
  }
  if (rc != SQLITE_OK) return FaultOf(rc);
  const std::string_view journal = JournalModeAt(path);
  if (QueryText(db.get(), "PRAGMA journal_mode", rc) != journal && rc == SQLITE_OK) {
    const std::string now =
        QueryText(db.get(), "PRAGMA journal_mode = " + std::string(journal), rc);
    if (rc == SQLITE_OK && now != journal) rc = SQLITE_BUSY;  // another program holds it
  }
  if (rc != SQLITE_OK) return FaultOf(rc);
  // Checked once a run: a lock makes the retry connect again and again.
  if (!g_record.checked) {
    const std::string check = QueryText(db.get(), "PRAGMA quick_check", rc);
    if (rc != SQLITE_OK) return FaultOf(rc);
    if (check != "ok") {
      rc = SQLITE_CORRUPT;
      return Fault::Damaged;
    }
    g_record.checked = true;
  }
  rc = Exec(db.get(),
            journal == "wal" ? "PRAGMA synchronous = NORMAL" : "PRAGMA synchronous = FULL");
  if (rc != SQLITE_OK) return FaultOf(rc);

  // Every step in one transaction that holds the write lock from its start, so two programs
  // starting at once do not both migrate.
  if (QueryInt(db.get(), "PRAGMA user_version", rc) < kSchemaVersion && rc == SQLITE_OK) {
    if ((rc = Exec(db.get(), "BEGIN IMMEDIATE")) != SQLITE_OK) return FaultOf(rc);
    std::int64_t version = QueryInt(db.get(), "PRAGMA user_version", rc);
    for (; rc == SQLITE_OK && version < kSchemaVersion; ++version)
      rc = Exec(db.get(), kMigrations[static_cast<std::size_t>(version)]);
    if (rc == SQLITE_OK && version <= kSchemaVersion)
      rc = Exec(db.get(), "PRAGMA user_version = " + std::to_string(version));
    if (rc == SQLITE_OK) rc = Exec(db.get(), "COMMIT");
    if (rc != SQLITE_OK) {
      Exec(db.get(), "ROLLBACK");
      return FaultOf(rc);
    }
  }
  if (rc != SQLITE_OK) return FaultOf(rc);

  sqlite3_stmt* stmt = nullptr;
  rc = sqlite3_prepare_v3(db.get(), kInsert.data(), static_cast<int>(kInsert.size()),
                          SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (rc != SQLITE_OK) return FaultOf(rc);
  g_record.insert.reset(stmt);
  g_record.db = std::move(db);
  g_record.state.connected = true;
  return Fault::None;
}

// Whether the open database fails its integrity check (not when the check cannot run).
bool FailsCheck() {
  if (!g_record.db) return false;
  int rc = SQLITE_OK;
  const std::string check = QueryText(g_record.db.get(), "PRAGMA quick_check", rc);
  return rc == SQLITE_OK && check != "ok";
}

// Renames the database (and its journals) out of the way; returns the new name, empty on failure.
fs::path SetAside(const fs::path& path) {
  Disconnect();
  g_record.checked = false;
  const std::string today = g_record.state.today ? g_record.state.today() : HostToday();
  fs::path target;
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
    if (!fs::exists(target, ec)) break;
  }
  fs::rename(path, target, ec);
  if (ec) return {};
  for (const char* journal : {"-wal", "-journal"})
    fs::rename(path.string() + journal, target.string() + journal, ec);
  fs::remove(path.string() + "-shm", ec);
  return target;
}

void TurnOff(const std::string& why) {
  Disconnect();
  g_record.state.open = false;
  g_record.state.dropped = true;
  pc::Reporter{Err()}(pc::Fill(_("no record of answers in this run: %s"), {why}));
}

// After a damaged database: set it aside so that a new one is started.
bool SetDamagedAside(int rc) {
  const fs::path& path = g_record.state.path;
  const fs::path aside = SetAside(path);
  if (aside.empty()) {
    TurnOff(pc::Fill(_("%s is damaged (%s) and cannot be set aside"), {path.string(), Reason(rc)}));
    return false;
  }
  pc::Reporter{Err()}(
      pc::Fill(_("the record %s was damaged (%s); it is set aside as %s and a new one is started"),
               {path.string(), Reason(rc), aside.filename().string()}));
  return true;
}

void TellWaiting() {
  if (g_record.state.told_waiting) return;
  g_record.state.told_waiting = true;
  pc::Reporter{Err()}(pc::Fill(_("the record %s is locked by another program; answers wait and "
                                 "are written when it is free"),
                               {g_record.state.path.string()}));
}

void TellLoss(int rc) {
  if (g_record.state.told_loss) return;
  g_record.state.told_loss = true;
  pc::Reporter{Err()}(pc::Fill(_("an answer could not be recorded in %s (%s); the session goes on"),
                               {g_record.state.path.string(), Reason(rc)}));
}

// The answers that cannot be written now are let go; those from waiting files stay in them.
void DropWaiting(int rc) {
  g_record.waiting.clear();
  g_record.taken.clear();
  TellLoss(rc);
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
  sqlite3_bind_text(s, 13, a.child.data(), static_cast<int>(a.child.size()), SQLITE_STATIC);
  sqlite3_bind_text(s, 14, a.id.data(), static_cast<int>(a.id.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(g_record.db.get());
}

// Writes what waits, oldest first, until it is written or cannot be.
void Flush() {
  Module& m = g_record;
  while (m.state.open && !m.waiting.empty()) {
    int rc = SQLITE_OK;
    Fault fault = m.state.connected ? Fault::None : Connect(rc);
    if (fault == Fault::None) {
      rc = StepInsert(m.waiting.front());
      fault = FaultOf(rc);
      if (fault == Fault::Damaged && !FailsCheck()) fault = Fault::CannotWrite;
      if (fault == Fault::None) {
        m.waiting.pop_front();
        m.state.told_loss = false;
        continue;
      }
      if (fault == Fault::Unusable) {  // this answer only
        m.waiting.pop_front();
        TellLoss(rc);
        continue;
      }
    }
    switch (fault) {
      case Fault::None:
        break;
      case Fault::Locked:
        TellWaiting();
        m.state.waiting = m.waiting.size();
        return;
      case Fault::Damaged:
        if (!SetDamagedAside(rc)) return;
        break;
      case Fault::CannotWrite:
        DropWaiting(rc);
        break;
      case Fault::Unusable:
        if (rc == SQLITE_OK) {
          TurnOff(pc::Fill(_("%s was written by a newer ziffel"), {m.state.path.string()}));
        } else {
          TurnOff(pc::Fill(_("%s cannot be used (%s)"), {m.state.path.string(), Reason(rc)}));
        }
        return;
    }
  }
  m.state.waiting = m.waiting.size();
  if (!m.waiting.empty()) return;
  m.state.told_waiting = false;
  std::error_code ec;
  for (const fs::path& file : m.taken) fs::remove(file, ec);
  m.taken.clear();
}

#ifdef __EMSCRIPTEN__
// The page has no threads: what waits is tried again with the next answer.
void StartRetry() {}
#else
void RetryLoop() {
  std::unique_lock lock(g_record.mutex);
  while (!g_record.stop) {
    g_record.wake.wait_for(lock, std::chrono::milliseconds(kRetryInterval_ms));
    if (g_record.stop) break;
    Flush();
    if (g_record.waiting.empty() || !g_record.state.open) break;
  }
  g_record.retrying = false;
}

// Called with the mutex held.
void StartRetry() {
  if (g_record.retrying) return;
  if (g_record.retry.joinable()) g_record.retry.join();  // it has ended
  g_record.retrying = true;
  g_record.retry = std::thread(RetryLoop);
}
#endif

// Called without the mutex.
void StopRetry() {
  {
    std::lock_guard lock(g_record.mutex);
    g_record.stop = true;
  }
  g_record.wake.notify_all();
  if (g_record.retry.joinable()) g_record.retry.join();
  std::lock_guard lock(g_record.mutex);
  g_record.stop = false;
  g_record.retrying = false;
}

// The waiting file's text fields: backslash, tab and line end escaped.
void PutField(std::string& line, std::string_view text) {
  for (const char c : text) {
    if (c == '\\') {
      line += "\\\\";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  line += '\t';
}

std::vector<std::string> SplitFields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '\t') {
      fields.emplace_back();
    } else if (c == '\\' && i + 1 < line.size()) {
      const char e = line[++i];
      fields.back() += e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e;
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

template <typename Number>
bool ParseNumber(const std::string& text, Number& value) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc{} && end == text.data() + text.size();
}

#ifdef __cpp_lib_to_chars
// Seconds as the shortest text that reads back exactly.
std::string SecondsText(double seconds) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, seconds);
  return std::string(text, ec == std::errc{} ? end : text);
}
#else
// The page's C++ library has no floating-point to_chars: a stream in the classic locale, with
// every digit a double needs to read back exactly.
std::string SecondsText(double seconds) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(std::numeric_limits<double>::max_digits10);
  out << seconds;
  return out.str();
}

template <>
bool ParseNumber(const std::string& text, double& value) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  in >> value;
  return !text.empty() && !in.fail() && in.peek() == std::char_traits<char>::eof();
}
#endif

std::string WaitingText(const std::deque<Answer>& answers) {
  std::string text(kWaitingHead);
  text += '\n';
  for (const Answer& a : answers) {
    std::string line;
    for (const std::string& field :
         {a.id, a.child, std::to_string(a.session_us), std::to_string(a.task),
          std::to_string(a.at_us), std::to_string(a.topic), std::to_string(a.variant), a.question,
          a.typed, a.solution, std::string(a.right ? "1" : "0"),
          std::to_string(static_cast<int>(a.stage)),
          SecondsText(a.seconds)})
      PutField(line, field);
    line.back() = '\n';
    text += line;
  }
  return text;
}

// The answers of a waiting file; nullopt when it is not one.
std::optional<std::vector<Answer>> ReadWaitingFile(const fs::path& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return std::nullopt;
  std::string text;
  char buffer[8192];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) text.append(buffer, n);
  std::fclose(f);
  std::vector<Answer> answers;
  std::size_t start = 0;
  bool head = true;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) return std::nullopt;  // cut short: not written whole
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    if (head) {
      if (line != kWaitingHead) return std::nullopt;
      head = false;
      continue;
    }
    const std::vector<std::string> f = SplitFields(line);
    if (f.size() != 13) return std::nullopt;
    Answer a;
    a.id = f[0];
    a.child = f[1];
    int stage = 0;
    if (!ParseNumber(f[2], a.session_us) || !ParseNumber(f[3], a.task) ||
        !ParseNumber(f[4], a.at_us) || !ParseNumber(f[5], a.topic) ||
        !ParseNumber(f[6], a.variant) || !ParseNumber(f[11], stage) ||
        !ParseNumber(f[12], a.seconds) || stage < 1 || stage > 3 || a.id.empty())
      return std::nullopt;
    a.question = f[7];
    a.typed = f[8];
    a.solution = f[9];
    a.right = f[10] == "1";
    a.stage = static_cast<Stage>(stage);
    answers.push_back(std::move(a));
  }
  if (head) return std::nullopt;
  return answers;
}

// Writes `text` to a new file `kept`, whole or not at all.
bool WriteWhole(const fs::path& kept, const std::string& text, std::string& error) {
  const fs::path temporary = kept.string() + "~";
  const int fd = g_record.create_file ? g_record.create_file(temporary) : CreateFile(temporary);
  bool ok = fd >= 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  if (!ok) error = std::strerror(errno);
  if (fd >= 0) {
    if (ok && ::fsync(fd) != 0) {
      ok = false;
      error = std::strerror(errno);
    }
    ::close(fd);
  }
  if (ok && ::rename(temporary.c_str(), kept.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) ::unlink(temporary.c_str());
  return ok;
}

// Writes the waiting answers to a new file beside the record or, when its folder cannot take
// it, in the state folder; whole or not at all.
bool KeepWaiting(std::string& error, fs::path& kept) {
  const fs::path& path = g_record.state.path;
  const std::string id = NewAnswerId();
  const std::string text = WaitingText(g_record.waiting);
  kept = path.string() + std::string(kWaitingInfix) + id;
  bool ok = WriteWhole(kept, text, error);
  if (const fs::path state = StateFolder(); !ok && !state.empty()) {
    std::error_code ec;
    fs::create_directories(state, ec);
    std::string beside = error;
    kept = state / (StatePrefix(path) + id);
    ok = WriteWhole(kept, text, error);
    if (!ok) error = beside + "; in " + state.string() + ": " + error;
  }
  if (!ok) return false;
  std::error_code ec;
  for (const fs::path& file : g_record.taken) fs::remove(file, ec);
  g_record.taken.clear();
  return true;
}

// Takes the answers kept at an earlier end into the queue, oldest file first.
void TakeWaitingFiles() {
  std::vector<std::pair<std::int64_t, fs::path>> files;
  std::vector<std::vector<Answer>> contents;
  for (const fs::path& file : WaitingFiles(g_record.state.path)) {
    std::optional<std::vector<Answer>> answers = ReadWaitingFile(file);
    if (!answers) continue;  // not ours, or being written: left alone
    files.emplace_back(answers->empty() ? 0 : answers->front().at_us, file);
    contents.push_back(std::move(*answers));
  }
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return files[a] < files[b]; });
  for (const std::size_t i : order) {
    for (Answer& a : contents[i]) g_record.waiting.push_back(std::move(a));
    g_record.taken.push_back(files[i].second);
  }
  g_record.state.waiting = g_record.waiting.size();
}

// A file name as a SQLite URI path.
std::string UriPath(const fs::path& path) {
  const std::string absolute = fs::absolute(path).string();
  std::string uri = "file:";
  for (const unsigned char c : absolute) {
    if (c == '?' || c == '#' || c == '%' || c < 0x21 || c >= 0x7f) {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    } else {
      uri += static_cast<char>(c);
    }
  }
  return uri;
}

// A private copy of a record and its log, removed with the object.
struct PrivateCopy {
  fs::path folder;
  ~PrivateCopy() {
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
  }
};

// Where a record was opened for reading, so that more connections can be opened alike.
struct ReadingPlace {
  std::string uri;
  int flags = 0;
};

Db OpenReadingConnection(const ReadingPlace& place, int& rc) {
  sqlite3* raw = nullptr;
  rc = sqlite3_open_v2(place.uri.c_str(), &raw, place.flags | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                       nullptr);
  Db db(raw);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db.get(), 2000);
    sqlite3_extended_result_codes(db.get(), 1);
    AddFunctions(db.get());
    QueryInt(db.get(), "SELECT count(*) FROM sqlite_master", rc);
  }
  return db;
}

// Opens a record for reading only. Where the log's shared memory cannot be made (a read-only
// folder, another account's file) it is read as it stands, or, with a log beside it that may
// hold answers, from a private copy of both. `place` gets where it was opened.
Db OpenForReading(const fs::path& path, PrivateCopy& copy, int& rc,
                  ReadingPlace* place = nullptr) {
  auto open = [&](const std::string& uri, int flags) {
    const ReadingPlace here{uri, flags};
    if (place != nullptr) *place = here;
    return OpenReadingConnection(here, rc);
  };
  Db db = open(UriPath(path) + "?mode=ro", SQLITE_OPEN_READONLY);
  if (FaultOf(rc) != Fault::CannotWrite) return db;
  std::error_code ec;
  const fs::path wal = path.string() + "-wal";
  if (!fs::exists(wal, ec) || fs::file_size(wal, ec) == 0)
    return open(UriPath(path) + "?immutable=1", SQLITE_OPEN_READONLY);
  std::string folder = (fs::temp_directory_path(ec) / "ziffel-lesen-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    rc = SQLITE_CANTOPEN;
    return nullptr;
  }
  copy.folder = folder;
  const fs::path copied = copy.folder / "verlauf.sqlite";
  fs::copy_file(path, copied, ec);
  if (!ec) fs::copy_file(wal, copied.string() + "-wal", ec);
  if (ec) {
    rc = SQLITE_CANTOPEN;
    return nullptr;
  }
  return open(UriPath(copied), SQLITE_OPEN_READWRITE);
}

// Opens a record file for reading, with its schema version; no database when it holds no answers
// (missing, empty, never set up), nullopt with `error` when it cannot be read.
std::optional<Db> OpenRecordFile(const fs::path& path, PrivateCopy& copy, std::int64_t& version,
                                 std::string& error, ReadingPlace* place = nullptr) {
  std::error_code ec;
  if (!fs::exists(path, ec)) return Db();
  auto failed = [&](int code) -> std::optional<Db> {
    error = path.string() + ": " + Reason(code);
    return std::nullopt;
  };
  const FileKind kind = KindOfFile(path);
  if (kind == FileKind::Other) return failed(SQLITE_NOTADB);
  if (kind == FileKind::Empty) return Db();
  int rc = SQLITE_OK;
  Db db = OpenForReading(path, copy, rc, place);
  if (rc != SQLITE_OK) return failed(rc);
  version = QueryInt(db.get(), "PRAGMA user_version", rc);
  if (rc != SQLITE_OK) return failed(rc);
  if (version == 0) return Db();
  return db;
}

// Hands each answer of one record file in the period to `take`, in the order written; false with
// `error` when the file is unreadable.
bool VisitRecordFile(const fs::path& path, std::int64_t from_us, std::int64_t to_us,
                     const std::function<void(Answer&&)>& take, std::string& error,
                     bool mapped = true, bool wrong_only = false) {
  PrivateCopy copy;
  std::int64_t version = 0;
  std::optional<Db> opened = OpenRecordFile(path, copy, version, error);
  if (!opened) return false;
  if (!*opened) return true;
  Db db = std::move(*opened);
  auto failed = [&](int code) {
    error = path.string() + ": " + Reason(code);
    return false;
  };
  int rc = SQLITE_OK;

  // The whole record is read fastest straight through the table; a period through the index.
  const bool whole = from_us == std::numeric_limits<std::int64_t>::min() &&
                     to_us == std::numeric_limits<std::int64_t>::max();
  const std::string old_id = "ziffel_old_id(" + std::string(kOldIdColumns) + ")";
  const std::string select =
      "SELECT session_us, task, at_us, topic, variant, question, typed, solution, correct,"
      " stage, seconds, " +
      (version >= 3 ? "child, coalesce(answer_id, " + old_id + ")" : "'', " + old_id) +
      " FROM answers WHERE " +
      (whole ? "+at_us >= ?1 AND +at_us < ?2" : "at_us >= ?1 AND at_us < ?2") +
      (wrong_only ? " AND NOT correct" : "") + " ORDER BY id";
  if (mapped) Exec(db.get(), "PRAGMA mmap_size = 268435456");
  Stmt stmt = Prepare(db.get(), select, rc);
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
    a.child = text(11);
    a.id = text(12);
    take(std::move(a));
  }
  if (rc != SQLITE_DONE) return failed(rc);
  return true;
}

// ---- The summary for the report ----

constexpr std::int64_t kDay_us = 86'400'000'000;

std::int64_t DayNumber(std::int64_t local_us) {
  return local_us >= 0 ? local_us / kDay_us : -((-local_us + kDay_us - 1) / kDay_us);
}

std::string_view ColumnView(sqlite3_stmt* stmt, int column) {
  const unsigned char* t = sqlite3_column_text(stmt, column);
  return t != nullptr
             ? std::string_view(reinterpret_cast<const char*>(t),
                                static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)))
             : std::string_view();
}

// Where the answers are read from: a table with the columns of an answer, in the order read.
struct Source {
  std::string child;  // the child column, or '' for records from before children
  std::string order;  // the column of the order read, ascending and unique
  std::string from;   // "answers WHERE …" with ?1, ?2 (the period) and ?3 (the child) as used
  std::int64_t from_us = 0, to_us = 0;
  std::optional<std::string> only;  // bound to ?3
  void Bind(sqlite3_stmt* stmt) const {
    const int count = sqlite3_bind_parameter_count(stmt);
    if (count >= 1) sqlite3_bind_int64(stmt, 1, from_us);
    if (count >= 2) sqlite3_bind_int64(stmt, 2, to_us);
    if (count >= 3 && only)
      sqlite3_bind_text(stmt, 3, only->data(), static_cast<int>(only->size()), SQLITE_STATIC);
  }
};

// Counts the answers as they are read, one pass over a stretch of them, holding only the tasks
// with a wrong first answer until their right one, with what was typed, and those of them that
// needed the solution. A task's place in the order is its stretch's place, then its number in
// the stretch, so that consecutive stretches counted apart (at once, in threads) order their
// tasks as one pass would.
class Tallier {
 public:
  struct Row {
    std::string_view child;
    std::int64_t session_us = 0;
    int task = 0;
    std::int64_t at_us = 0;
    int topic = 0;
    bool right = false;
    bool first = false;  // at the first try
    std::string_view question, solution;
    std::string_view typed;  // needed unless the row is right at the first try
  };

  // The stretch's place among consecutive ones; in those after the first a row continuing a
  // task begun before the stretch is kept for Finish.
  explicit Tallier(std::uint32_t index = 0) : index_(index) {}

  // Takes a row that continues a task begun in this pass; false for the first row of a task
  // here (at the first try, or the first in the period of a task begun before it), which
  // Begin then takes with its texts.
  bool Continues(const Row& r) {
    const std::size_t c = ScopeOf(r.child);
    Scope& s = scopes_[c];
    if (s.last == nullptr || s.start_us != r.session_us) {
      s.start_us = r.session_us;
      s.last = &s.sessions.try_emplace(r.session_us, r.at_us).first->second;
    }
    *s.last = std::max(*s.last, r.at_us);
    return !r.first && ContinuesTask(c, r);
  }

  void Begin(const Row& r) {
    if (index_ > 0 && !r.first) {
      loose_.push_back({std::string(r.child), std::string(r.question), std::string(r.solution),
                        std::string(r.typed), r, next_task_++});
      return;
    }
    BeginTask(last_scope_, r, next_task_++);
  }

  // The summary of consecutive stretches counted apart: each child's tally by name, and the
  // whole's. A row a stretch kept continues the task of the latest stretch before that holds
  // it, or begins one.
  static void Finish(std::vector<Tallier>& stretches, Summary& out) {
    for (std::size_t i = 1; i < stretches.size(); ++i)
      for (Loose& l : stretches[i].loose_) {
        Row r = l.row;
        r.child = l.child;
        r.question = l.question;
        r.solution = l.solution;
        r.typed = l.typed;
        bool taken = false;
        for (std::size_t j = i + 1; j-- > 0 && !taken;)
          if (const std::optional<std::size_t> c = stretches[j].FindScope(r.child))
            taken = stretches[j].ContinuesTask(*c, r);
        if (!taken) stretches[i].BeginTask(stretches[i].ScopeOf(r.child), r, l.task);
      }
    // Each child's parts in the stretches, in order, with the tasks that needed the solution.
    struct Part {
      Counted counted;
      std::vector<HelpedRows> helped;
    };
    std::map<std::string, std::vector<Part>> children;
    for (Tallier& t : stretches) {
      std::vector<std::vector<HelpedRows>> helped(t.scopes_.size());
      for (const auto& [key, p] : t.pending_)
        if (p.wrong >= 2) t.helped_.push_back({key.scope, p});
      for (const auto& [scope, p] : t.helped_) {
        const auto& [question, solution] = t.texts_[t.counts_[p.question].text];
        HelpedRows h{p.topic, p.order, p.first_us, question, solution, {}};
        h.typed.reserve(static_cast<std::size_t>(std::count(p.typed.begin(), p.typed.end(), '\0')));
        for (std::size_t at = 0; at < p.typed.size();) {
          const std::size_t end = p.typed.find('\0', at);
          h.typed.push_back(p.typed.substr(at, end - at));
          at = end + 1;
        }
        helped[scope].push_back(std::move(h));
      }
      t.helped_.clear();
      for (std::size_t i = 0; i < t.scopes_.size(); ++i)
        children[t.scopes_[i].child].push_back({{&t, &t.scopes_[i]}, std::move(helped[i])});
    }
    // The texts of all stretches numbered together.
    std::unordered_map<std::string, std::uint32_t> numbers;
    Texts texts;
    for (Tallier& t : stretches) {
      t.text_numbers_.clear();
      for (const auto& [question, solution] : t.texts_) {
        const auto [it, added] = numbers.try_emplace(question + '\x1f' + solution,
                                                     static_cast<std::uint32_t>(texts.size()));
        if (added) texts.emplace_back(question, solution);
        t.text_numbers_.push_back(it->second);
      }
    }
    out = Summary{};
    KeyLists whole_keys;
    for (auto& [child, parts] : children) {
      std::vector<Counted> scopes;
      std::vector<HelpedRows> helped;
      std::size_t count = 0;
      for (const Part& part : parts) count += part.helped.size();
      helped.reserve(count);
      for (Part& part : parts) {
        scopes.push_back(part.counted);
        std::move(part.helped.begin(), part.helped.end(), std::back_inserter(helped));
        std::vector<HelpedRows>().swap(part.helped);
      }
      KeyLists keys;
      out.children.push_back(Sum(child, scopes, texts, std::move(helped), keys));
      for (auto& [code, lists] : keys)
        whole_keys[code].insert(whole_keys[code].end(), lists.begin(), lists.end());
    }
    // The whole: every child's counts together (the tasks that needed the solution are theirs).
    std::vector<Counted> all;
    for (Tallier& t : stretches)
      for (Scope& s : t.scopes_) all.push_back({&t, &s});
    out.whole = Sum("", all, texts, {}, whole_keys);
  }

 private:
  struct TaskKey {
    std::size_t scope;
    std::int64_t session_us;
    int task;
    bool operator==(const TaskKey&) const = default;
  };
  struct TaskKeyHash {
    std::size_t operator()(const TaskKey& k) const {
      return std::hash<std::uint64_t>()(static_cast<std::uint64_t>(k.session_us) * 1'000'003u +
                                        static_cast<std::uint64_t>(k.task) * 131u + k.scope);
    }
  };
  struct Pending {
    int topic = 0;
    int wrong = 0;
    std::int64_t order = 0;
    std::int64_t first_us = 0;
    std::uint32_t question = 0;  // the scope's tally of the task's texts
    std::string typed;           // every answer typed, each ended by a zero byte
  };
  // The tasks of one child set with one question and solution (the stretch's texts `text`).
  struct QuestionCount {
    std::uint32_t text = 0;
    std::uint32_t scope = 0;
    int set = 0;
    int wrong = 0;
    std::uint32_t first = 0;  // the number in the stretch of the first of these tasks
  };
  using Texts = std::vector<std::pair<std::string, std::string>>;
  struct TopicAcc {
    TopicTally tally;
    // Each task as its number in the stretch * 2, + 1 when right at the first try: ascending,
    // but for tasks begun by Finish.
    std::vector<std::uint32_t> keys;
  };
  // One child's counts; the last topic, day and session taken are kept at hand (the elements
  // of node-based containers stay where they are).
  struct Scope {
    std::string child;
    std::uint32_t number = 0;  // in scopes_
    std::unordered_map<int, TopicAcc> topics;
    std::map<std::int64_t, DayTally> days;
    std::unordered_map<std::int64_t, std::int64_t> sessions;
    TopicAcc* topic = nullptr;
    DayTally* day = nullptr;
    std::int64_t start_us = 0;
    std::int64_t* last = nullptr;  // the last answer of the session starting at start_us
  };
  using Counted = std::pair<Tallier*, Scope*>;
  // A row kept for Finish, with its texts.
  struct Loose {
    std::string child, question, solution, typed;
    Row row;
    std::uint32_t task;  // the number the task gets when the row begins one
  };
  // A stretch's tasks of a topic, by (stretch << 32 | key) in the order of all stretches.
  struct KeyList {
    std::uint64_t stretch;
    const std::vector<std::uint32_t>* keys;
    std::size_t UpTo(std::uint64_t key) const {
      if ((key >> 32) != stretch) return (key >> 32) < stretch ? 0 : keys->size();
      return static_cast<std::size_t>(
          std::upper_bound(keys->begin(), keys->end(), static_cast<std::uint32_t>(key)) -
          keys->begin());
    }
  };
  using KeyLists = std::map<int, std::vector<KeyList>>;

  // Right at the first try among the first half (rounded down) of the tasks of ascending lists,
  // taken together in order.
  static int EarlierRight(const std::vector<KeyList>& lists) {
    std::size_t total = 0;
    for (const KeyList& list : lists) total += list.keys->size();
    const std::size_t half = total / 2;
    if (half == 0) return 0;
    // The half-th smallest key: the least key with `half` keys up to it (keys are unique).
    std::uint64_t lo = std::numeric_limits<std::uint64_t>::max(), hi = 0;
    for (const KeyList& list : lists)
      if (!list.keys->empty()) {
        lo = std::min(lo, list.stretch << 32 | list.keys->front());
        hi = std::max(hi, list.stretch << 32 | list.keys->back());
      }
    while (lo < hi) {
      const std::uint64_t mid = lo + (hi - lo) / 2;
      std::size_t up_to = 0;
      for (const KeyList& list : lists) up_to += list.UpTo(mid);
      if (up_to >= half) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    int right = 0;
    for (const KeyList& list : lists) {
      const std::size_t n = list.UpTo(lo);
      for (std::size_t i = 0; i < n; ++i) right += ((*list.keys)[i] & 1) != 0;
    }
    return right;
  }
  // The tally of scopes taken together, with their tasks that needed the solution; `keys` gets
  // each topic's lists of tasks (sorted) for the earlier halves of a wider whole.
  static Tally Sum(const std::string& child, const std::vector<Counted>& scopes,
                   const Texts& texts, std::vector<HelpedRows> helped,
                   KeyLists& keys) {
    Tally t;
    t.child = child;
    std::map<int, TopicTally> topics;
    std::map<std::int64_t, DayTally> days;
    std::map<std::int64_t, std::int64_t> sessions;
    std::vector<QuestionTally> questions;  // by the texts' number, without them
    std::vector<std::uint32_t> numbers;    // of the texts asked, in the order first met
    const bool given = !keys.empty();
    for (const auto& [tallier, s] : scopes) {
      for (auto& [code, acc] : s->topics) {
        TopicTally& w = topics[code];
        w.topic = code;
        w.tasks += acc.tally.tasks;
        w.first_right += acc.tally.first_right;
        w.with_errors += acc.tally.with_errors;
        if (!std::is_sorted(acc.keys.begin(), acc.keys.end()))
          std::sort(acc.keys.begin(), acc.keys.end());
        if (!given) keys[code].push_back({tallier->index_, &acc.keys});
      }
      for (const auto& [day, d] : s->days) {
        DayTally& w = days[day];
        w.day = day;
        w.tasks += d.tasks;
        w.errors += d.errors;
      }
      for (const auto& [start, last] : s->sessions) {
        const auto [it, added] = sessions.try_emplace(start, last);
        if (!added) it->second = std::max(it->second, last);
      }
    }
    std::map<Tallier*, std::vector<char>> taken;  // each stretch's scopes taken
    for (const auto& [tallier, s] : scopes) {
      std::vector<char>& in = taken[tallier];
      in.resize(tallier->scopes_.size());
      in[s->number] = 1;
    }
    for (const auto& [tallier, in] : taken)
      for (const QuestionCount& q : tallier->counts_) {
        if (in[q.scope] == 0) continue;
        const std::uint32_t number = tallier->text_numbers_[q.text];
        if (number >= questions.size()) questions.resize(number + 1);
        QuestionTally& w = questions[number];
        const std::int64_t first = tallier->Order(q.first);
        if (w.set == 0) {
          numbers.push_back(number);
          w.first = first;
        }
        w.set += q.set;
        w.wrong += q.wrong;
        w.first = std::min(w.first, first);
      }
    for (const std::uint32_t number : numbers) {
      QuestionTally& q = questions[number];
      q.question = texts[number].first;
      q.solution = texts[number].second;
      t.questions.push_back(std::move(q));
    }
    for (auto& [code, tally] : topics) {
      tally.earlier_right = EarlierRight(keys[code]);
      t.topics.push_back(tally);
    }
    for (const auto& [day, tally] : days) t.days.push_back(tally);
    for (const auto& [start, last] : sessions) t.sessions.push_back({start, last});
    t.helped = std::move(helped);
    SortByOrder(t);
    return t;
  }

  static void SortByOrder(Tally& t) {
    std::sort(t.questions.begin(), t.questions.end(),
              [](const QuestionTally& a, const QuestionTally& b) { return a.first < b.first; });
    std::sort(t.helped.begin(), t.helped.end(),
              [](const HelpedRows& a, const HelpedRows& b) { return a.order < b.order; });
  }

  // Only a wrong answer is followed by more; a task's answers mostly follow one another.
  bool ContinuesTask(std::size_t c, const Row& r) {
    const TaskKey key{c, r.session_us, r.task};
    if (last_pending_ == nullptr || !(last_key_ == key)) {
      const auto it = pending_.find(key);
      if (it == pending_.end()) return false;
      last_key_ = key;
      last_pending_ = &it->second;
    }
    Pending& p = *last_pending_;
    if (!r.right) ++p.wrong;
    p.typed.append(r.typed).push_back('\0');
    if (r.right) {  // the task is done
      if (p.wrong >= 2) helped_.push_back({key.scope, std::move(p)});
      pending_.erase(key);
      last_pending_ = nullptr;
    }
    return true;
  }

  void BeginTask(std::size_t c, const Row& r, std::uint32_t number) {
    Scope& s = scopes_[c];
    const bool first_right = r.right && r.first;
    const std::int64_t order = Order(number);
    if (s.topic == nullptr || s.topic->tally.topic != r.topic) {
      s.topic = &s.topics[r.topic];
      s.topic->tally.topic = r.topic;
    }
    TopicAcc& t = *s.topic;
    ++t.tally.tasks;
    t.keys.push_back(number * 2 + (first_right ? 1 : 0));
    if (first_right) ++t.tally.first_right;
    const std::int64_t day = DayNumber(r.at_us);
    if (s.day == nullptr || s.day->day != day) {
      s.day = &s.days[day];
      s.day->day = day;
    }
    DayTally& d = *s.day;
    ++d.tasks;
    if (!r.right) ++d.errors;
    const std::uint32_t question = FindQuestion(c, r.question, r.solution, number);
    QuestionCount& qt = counts_[question];
    ++qt.set;
    if (!r.right) {
      ++qt.wrong;
      ++t.tally.with_errors;
      const TaskKey key{c, r.session_us, r.task};
      Pending& p = pending_[key];
      p = Pending{r.topic, 1, order, r.at_us, question, std::string(r.typed)};
      p.typed.push_back('\0');
      last_key_ = key;
      last_pending_ = &p;
    }
  }

  // The scope's tally of these texts, made (with no tasks yet) when missing.
  std::uint32_t FindQuestion(std::size_t c, std::string_view question, std::string_view solution,
                             std::uint32_t first) {
    const auto scope = static_cast<std::uint32_t>(c);
    auto is = [&](std::uint32_t text) {
      return texts_[text].first == question && texts_[text].second == solution;
    };
    return questions_.Find(
        c, question, solution,
        [&](std::uint32_t i) { return counts_[i].scope == scope && is(counts_[i].text); },
        [&] {
          const std::uint32_t text = text_index_.Find(0, question, solution, is, [&] {
            texts_.emplace_back(question, solution);
            return static_cast<std::uint32_t>(texts_.size() - 1);
          });
          counts_.push_back({text, scope, 0, 0, first});
          return static_cast<std::uint32_t>(counts_.size() - 1);
        });
  }

  // The place in the order of all stretches of the stretch's task of this number.
  std::int64_t Order(std::uint32_t number) const {
    return static_cast<std::int64_t>(index_) << 32 | number;
  }

  std::optional<std::size_t> FindScope(std::string_view child) const {
    const auto it = scope_of_.find(child);
    return it != scope_of_.end() ? std::optional<std::size_t>(it->second) : std::nullopt;
  }

  std::size_t ScopeOf(std::string_view child) {
    if (last_scope_ < scopes_.size() && scopes_[last_scope_].child == child) return last_scope_;
    if (const auto it = scope_of_.find(child); it != scope_of_.end())
      return last_scope_ = it->second;
    scopes_.emplace_back();
    scopes_.back().child = child;
    scopes_.back().number = static_cast<std::uint32_t>(scopes_.size() - 1);
    scope_of_.emplace(child, scopes_.size() - 1);
    return last_scope_ = scopes_.size() - 1;
  }

  // Children's names found by a string_view, without making a string.
  struct NameHash {
    using is_transparent = void;  // NOLINT(readability-identifier-naming): the standard's name
    std::size_t operator()(std::string_view name) const {
      return std::hash<std::string_view>()(name);
    }
  };

  std::uint32_t index_ = 0;       // the stretch's place among those of the record
  std::uint32_t next_task_ = 0;   // the number of the stretch's next task
  std::vector<Loose> loose_;
  std::deque<Scope> scopes_;
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> scope_of_;
  std::size_t last_scope_ = 0;
  std::unordered_map<TaskKey, Pending, TaskKeyHash> pending_;  // the tasks not yet right
  std::deque<std::pair<std::size_t, Pending>> helped_;          // by scope, done
  TaskKey last_key_{};
  Pending* last_pending_ = nullptr;
  // The scopes' questions by their texts: open addressing over (hash, index) pairs, so that a
  // look-up touches a tally only when the hash matches.
  class QuestionIndex {
   public:
    // The index of the scope's tally for the texts; `is(index)` tells whether a tally has them,
    // `add()` makes a new one.
    template <typename Is, typename Add>
    std::uint32_t Find(std::size_t scope, std::string_view question, std::string_view solution,
                       Is is, Add add) {
      std::uint64_t h = std::hash<std::string_view>()(question) * 0x9e3779b97f4a7c15ULL;
      h ^= std::hash<std::string_view>()(solution) + scope * 0x100000001b3ULL;
      h |= 1;  // 0 marks a free slot
      if (4 * (used_ + 1) > 3 * slots_.size()) Grow();
      for (std::size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
        Slot& slot = slots_[i];
        if (slot.hash == 0) {
          slot = {static_cast<std::uint32_t>(h), add()};
          ++used_;
          return slot.index;
        }
        if (slot.hash == static_cast<std::uint32_t>(h) && is(slot.index)) return slot.index;
      }
    }

   private:
    struct Slot {
      std::uint32_t hash = 0;
      std::uint32_t index = 0;
    };
    void Grow() {
      std::vector<Slot> old(std::max<std::size_t>(1024, slots_.size() * 2));
      old.swap(slots_);
      for (const Slot& slot : old) {
        if (slot.hash == 0) continue;
        std::size_t i = slot.hash & (slots_.size() - 1);
        while (slots_[i].hash != 0) i = (i + 1) & (slots_.size() - 1);
        slots_[i] = slot;
      }
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };
  std::vector<QuestionCount> counts_;  // every scope's
  QuestionIndex questions_;       // by scope and texts: counts_
  QuestionIndex text_index_;      // by texts: texts_
  Texts texts_;                   // every question and solution of the stretch, once
  std::vector<std::uint32_t> text_numbers_;  // texts_ numbered with the other stretches'
};

// Counts the rows of `source` whose order lies from `first` to `last` on `db`, in a read
// transaction the caller holds.
bool TallyStretch(sqlite3* db, const Source& source, std::int64_t first, std::int64_t last,
                  Tallier& tallier, std::string& error) {
  int rc = Exec(db, "PRAGMA cache_size = -256");  // read straight through: little to keep
  const bool whole = first == std::numeric_limits<std::int64_t>::min() &&
                     last == std::numeric_limits<std::int64_t>::max();
  Stmt scan = Prepare(db,
                      "SELECT " + source.child +
                          ", session_us, task, at_us, topic, correct, stage, question, solution,"
                          " typed, " +
                          source.order + " FROM " + source.from +
                          (whole ? "" : " AND " + source.order + " BETWEEN ?4 AND ?5") +
                          " ORDER BY " + source.order,
                      rc);
  if (rc != SQLITE_OK) {
    error = Reason(rc);
    return false;
  }
  source.Bind(scan.get());
  if (!whole) {
    sqlite3_bind_int64(scan.get(), 4, first);
    sqlite3_bind_int64(scan.get(), 5, last);
  }
  sqlite3_stmt* s = scan.get();
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    Tallier::Row r;
    r.child = ColumnView(s, 0);
    r.session_us = sqlite3_column_int64(s, 1);
    r.task = sqlite3_column_int(s, 2);
    r.at_us = sqlite3_column_int64(s, 3);
    r.topic = sqlite3_column_int(s, 4);
    r.right = sqlite3_column_int(s, 5) != 0;
    r.first = sqlite3_column_int(s, 6) <= 1;
    if (!(r.right && r.first)) r.typed = ColumnView(s, 9);
    if (tallier.Continues(r)) continue;
    r.question = ColumnView(s, 7);
    r.solution = ColumnView(s, 8);
    tallier.Begin(r);
  }
  if (rc != SQLITE_DONE) {
    error = Reason(rc);
    return false;
  }
  return true;
}

// A read transaction, ended with the object.
class ReadTransaction {
 public:
  explicit ReadTransaction(sqlite3* db) : db_(db) { rc_ = Exec(db, "BEGIN"); }
  ~ReadTransaction() {
    if (rc_ == SQLITE_OK) Exec(db_, "COMMIT");
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;
  int Code() const { return rc_; }

 private:
  sqlite3* db_;
  int rc_;
};

// How many threads count a long record at once, and the fewest rows worth a thread of its own.
#ifdef __EMSCRIPTEN__
constexpr unsigned kMostStretches = 1;  // the page counts in one thread
#else
constexpr unsigned kMostStretches = 8;
#endif
constexpr std::int64_t kRowsPerStretch = 50'000;

unsigned g_stretches = 0;  // fixed by SetStretches; 0: by the rows and the cores

unsigned StretchesFor(std::int64_t rows) {
  if (g_stretches > 0) return static_cast<unsigned>(std::clamp<std::int64_t>(rows, 1, g_stretches));
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const std::int64_t worth = std::max<std::int64_t>(1, rows / kRowsPerStretch);
  return static_cast<unsigned>(std::min<std::int64_t>({worth, cores, kMostStretches}));
}

// Runs count(0) … count(n - 1) at once, each in a thread of its own (the first in this one);
// those no thread could be made for run here after it.
void AtOnce(unsigned n, const std::function<void(unsigned)>& count) {
#ifdef __EMSCRIPTEN__
  for (unsigned i = 0; i < n; ++i) count(i);  // the page has no threads
#else
  std::vector<std::thread> threads;
  unsigned started = 1;
  try {
    for (; started < n; ++started) threads.emplace_back(count, started);
  } catch (const std::system_error&) {  // the rest are counted here
  }
  count(0);
  for (unsigned i = started; i < n; ++i) count(i);
  for (std::thread& t : threads) t.join();
#endif
}

// Counts the rows of a table read on `db`. A long one is split by its order column into
// stretches, each counted on a connection of its own (`open` makes one) in one read transaction
// of the same record: answers are only ever added, so the rows up to the last one `db` sees are
// the same on a connection that sees that last row too.
bool TallySource(sqlite3* db, const Source& source, const std::function<Db(int&)>& open,
                 Summary& out, std::string& error) {
  ReadTransaction transaction(db);
  int rc = transaction.Code();
  auto failed = [&] {
    error = Reason(rc);
    return false;
  };
  if (rc != SQLITE_OK) return failed();
  const std::string table = source.from.substr(0, source.from.find(' '));
  const std::string bounds = "SELECT (SELECT min(" + source.order + ") FROM " + table +
                             "), (SELECT max(" + source.order + ") FROM " + table + ")";
  Stmt query = Prepare(db, bounds, rc);
  if (rc != SQLITE_OK) return failed();
  if ((rc = sqlite3_step(query.get())) != SQLITE_ROW) return failed();
  const std::int64_t first = sqlite3_column_int64(query.get(), 0);
  const std::int64_t last = sqlite3_column_int64(query.get(), 1);
  query.reset();
  unsigned n = open ? StretchesFor(last - first + 1) : 1;
  std::vector<Db> connections;
  std::vector<std::unique_ptr<ReadTransaction>> transactions;
  for (unsigned i = 1; i < n; ++i) {
    int opened = SQLITE_OK;
    Db other = open(opened);
    bool same = opened == SQLITE_OK;
    if (same) {
      transactions.push_back(std::make_unique<ReadTransaction>(other.get()));
      Stmt check = Prepare(other.get(), bounds, opened);
      same = transactions.back()->Code() == SQLITE_OK && opened == SQLITE_OK &&
             sqlite3_step(check.get()) == SQLITE_ROW &&
             sqlite3_column_int64(check.get(), 0) == first &&
             sqlite3_column_int64(check.get(), 1) == last;
    }
    if (!same) {  // counted in one pass
      transactions.clear();
      connections.clear();
      n = 1;
      break;
    }
    connections.push_back(std::move(other));
  }
  std::vector<Tallier> talliers;
  for (unsigned i = 0; i < n; ++i) talliers.emplace_back(i);
  std::vector<std::string> errors(n);
  std::vector<char> done(n, 0);
  const std::int64_t span = (last - first) / static_cast<std::int64_t>(n) + 1;
  AtOnce(n, [&](unsigned i) {
    const std::int64_t from = n == 1 ? std::numeric_limits<std::int64_t>::min()
                                     : first + span * static_cast<std::int64_t>(i);
    const std::int64_t to = n == 1 || i == n - 1 ? std::numeric_limits<std::int64_t>::max()
                                                 : from + span - 1;
    done[i] = TallyStretch(i == 0 ? db : connections[i - 1].get(), source, from, to, talliers[i],
                           errors[i])
                  ? 1
                  : 0;
  });
  for (unsigned i = 0; i < n; ++i)
    if (done[i] == 0) {
      error = errors[i];
      return false;
    }
  Tallier::Finish(talliers, out);
  return true;
}

#ifndef __EMSCRIPTEN__
// One server's answers, each stored there once: counted in stretches of time at once, as they
// arrive.
bool TallyServer(const std::string& uri, std::int64_t from_us, std::int64_t to_us,
                 const std::optional<std::string>& child, Summary& out, std::string& error) {
  std::vector<Tallier> talliers;
  const unsigned most =
      g_stretches > 0 ? g_stretches : StretchesFor(kMostStretches * kRowsPerStretch);
  const bool read = server::VisitAnswerStretches(
      uri, from_us, to_us, child, most, g_stretches > 0 ? 0 : kRowsPerStretch,
      [&](unsigned n) {
        for (unsigned i = 0; i < n; ++i) talliers.emplace_back(i);
      },
      [&](unsigned stretch, const server::CountedAnswer& a) {
        Tallier& t = talliers[stretch];
        Tallier::Row r;
        r.child = a.child;
        r.session_us = a.session_us;
        r.task = a.task;
        r.at_us = a.at_us;
        r.topic = a.topic;
        r.right = a.right;
        r.first = a.stage <= 1;
        if (!(r.right && r.first)) r.typed = a.typed;
        if (t.Continues(r)) return;
        r.question = a.question;
        r.solution = a.solution;
        t.Begin(r);
      },
      error);
  if (!read) return false;
  if (talliers.empty()) talliers.emplace_back(0);
  Tallier::Finish(talliers, out);
  return true;
}
#endif

// Several records (or one with answers kept beside it, or a server's): every answer once, by its
// id, the first read kept, in a private temporary table.
bool TallyMerged(const std::vector<fs::path>& paths, std::int64_t from_us, std::int64_t to_us,
                 const std::optional<std::string>& child, Summary& out, std::string& error) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2("", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Db db(raw);
  if (rc == SQLITE_OK)
    rc = Exec(db.get(),
              "CREATE TABLE merged (pos INTEGER PRIMARY KEY, answer_id TEXT NOT NULL UNIQUE,"
              " child TEXT NOT NULL, session_us INTEGER NOT NULL, task INTEGER NOT NULL,"
              " at_us INTEGER NOT NULL, topic INTEGER NOT NULL, question TEXT NOT NULL,"
              " typed TEXT NOT NULL, solution TEXT NOT NULL, correct INTEGER NOT NULL,"
              " stage INTEGER NOT NULL); BEGIN");
  Stmt insert;
  if (rc == SQLITE_OK)
    insert = Prepare(db.get(),
                     "INSERT OR IGNORE INTO merged (answer_id, child, session_us, task, at_us,"
                     " topic, question, typed, solution, correct, stage)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)",
                     rc);
  if (rc != SQLITE_OK) {
    error = "a temporary table: " + Reason(rc);
    return false;
  }
  auto take = [&](Answer&& a) {
    if (rc != SQLITE_OK || (child && a.child != *child)) return;
    sqlite3_stmt* s = insert.get();
    sqlite3_reset(s);
    auto text = [&](int n, const std::string& t) {
      sqlite3_bind_text(s, n, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
    };
    text(1, a.id);
    text(2, a.child);
    sqlite3_bind_int64(s, 3, a.session_us);
    sqlite3_bind_int(s, 4, a.task);
    sqlite3_bind_int64(s, 5, a.at_us);
    sqlite3_bind_int(s, 6, a.topic);
    text(7, a.question);
    text(8, a.typed);
    text(9, a.solution);
    sqlite3_bind_int(s, 10, a.right ? 1 : 0);
    sqlite3_bind_int(s, 11, static_cast<int>(a.stage));
    if (const int step = sqlite3_step(s); step != SQLITE_DONE) rc = step;
  };
  for (const fs::path& path : paths) {
#ifndef __EMSCRIPTEN__
    if (server::IsServerUri(path.string())) {  // a server keeps no waiting files
      if (!server::VisitAnswers(path.string(), from_us, to_us, take, error)) return false;
    } else
#endif
    {
      if (!VisitRecordFile(path, from_us, to_us, take, error, false)) return false;
      for (const fs::path& file : WaitingFiles(path)) {
        std::optional<std::vector<Answer>> waiting = ReadWaitingFile(file);
        if (!waiting) continue;
        for (Answer& a : *waiting)
          if (a.at_us >= from_us && a.at_us < to_us) take(std::move(a));
      }
    }
    if (rc != SQLITE_OK) {
      error = "a temporary table: " + Reason(rc);
      return false;
    }
  }
  insert.reset();
  if ((rc = Exec(db.get(), "COMMIT")) != SQLITE_OK) {
    error = "a temporary table: " + Reason(rc);
    return false;
  }
  Source source;
  source.child = "child";
  source.order = "pos";
  source.from = "merged WHERE 1";
  return TallySource(db.get(), source, {}, out, error);
}

}  // namespace

std::string NewAnswerId() {
  unsigned char bytes[16];
  // getentropy: the kernel's random bytes on Linux (getrandom), the browser's in the page.
  if (::getentropy(bytes, sizeof bytes) != 0) {
    std::random_device device;
    for (unsigned char& b : bytes) b = static_cast<unsigned char>(device());
  }
  return Hex(bytes, sizeof bytes);
}

std::filesystem::path DefaultRecordPath() {
  fs::path base;
  if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/') {
    base = data;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    base = fs::path(home) / ".local" / "share";
  } else {
    return {};
  }
  return base / "ziffel" / "verlauf.sqlite";
}

std::string_view JournalModeFor(long f_type) {
#ifdef __EMSCRIPTEN__
  // The page's file systems share no memory between connections and report no type.
  static_cast<void>(f_type);
  return "truncate";
#else
  switch (static_cast<std::uint32_t>(f_type)) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFF534D42:  // CIFS
    case 0xFE534D42:  // SMB2
    case 0x01021997:  // 9p
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x65735546:  // FUSE (sshfs and other remote ones)
      return "delete";
    default:
      return "wal";
  }
#endif
}

const RecordState& GetRecordState() { return g_record.state; }

RecordState& GetRecordStateMutable() { return g_record.state; }

std::size_t WaitingAnswers() {
  std::lock_guard lock(g_record.mutex);
  return g_record.waiting.size();
}

void SetFileSystemTypeProbe(
    std::function<std::optional<long>(const std::filesystem::path&)> probe) {
  std::lock_guard lock(g_record.mutex);
  g_record.fs_type = std::move(probe);
}

void SetWaitingFileCreator(std::function<int(const std::filesystem::path&)> create) {
  std::lock_guard lock(g_record.mutex);
  g_record.create_file = std::move(create);
}

void SetStretches(unsigned count) { g_stretches = count; }

void SetChild(std::string name) {
  std::lock_guard lock(g_record.mutex);
  g_record.state.child = std::move(name);
}

void InitRecord() {
  StopRetry();
  std::lock_guard lock(g_record.mutex);
#ifndef __EMSCRIPTEN__
  g_record.server.reset();
#endif
  Disconnect();
  g_record.state = RecordState{};
  g_record.waiting.clear();
  g_record.taken.clear();
  g_record.checked = false;
}

bool OpenRecord(const std::filesystem::path& path, std::ostream& err,
                std::function<std::string()> today) {
  InitRecord();
  std::lock_guard lock(g_record.mutex);
  RecordState& state = g_record.state;
  state.path = path;
  state.err = &err;
  state.today = std::move(today);
#ifndef __EMSCRIPTEN__
  if (server::IsServerUri(path.string())) {
    if (const std::string problem = server::UriProblem(path.string()); !problem.empty()) {
      TurnOff(problem);
      return false;
    }
    g_record.server = std::make_unique<server::Store>(
        path.string(), err, server::StoreOptions{.queue = server::DefaultQueuePath()});
    state.open = true;
    return true;
  }
#endif
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  const bool existed = fs::exists(path, ec);
  if (existed && !fs::is_regular_file(path, ec)) {
    TurnOff(path.string() + " is not a file");  // a folder is never set aside
    return false;
  }
  int rc = SQLITE_OK;
  Fault fault = Connect(rc);
  if (fault == Fault::Damaged) {
    if (!SetDamagedAside(rc)) return false;
    fault = Connect(rc);
  }
  switch (fault) {
    case Fault::None:
    case Fault::Locked:
      break;
    case Fault::CannotWrite:
      if (!existed) {
        TurnOff(pc::Fill(_("%s cannot be created (%s)"), {path.string(), Reason(rc)}));
        return false;
      }
      break;  // it stays; answers are tried when they come
    case Fault::Damaged:
      TurnOff(pc::Fill(_("%s cannot be created (%s)"), {path.string(), Reason(rc)}));
      return false;
    case Fault::Unusable:
      TurnOff(rc == SQLITE_OK
                  ? pc::Fill(_("%s was written by a newer ziffel"), {path.string()})
                  : pc::Fill(_("%s cannot be used (%s)"), {path.string(), Reason(rc)}));
      return false;
  }
  state.open = true;
  TakeWaitingFiles();
  if (fault == Fault::Locked) TellWaiting();
  if (state.connected) Flush();
  if (!g_record.waiting.empty() && state.open) StartRetry();
  return state.open;
}

void RecordAnswer(const Answer& answer) {
  std::lock_guard lock(g_record.mutex);
  if (!g_record.state.open) return;
#ifndef __EMSCRIPTEN__
  if (g_record.server) return g_record.server->Write(answer);
#endif
  g_record.waiting.push_back(answer);
  if (g_record.waiting.back().id.empty()) g_record.waiting.back().id = NewAnswerId();
  Flush();
  if (!g_record.waiting.empty() && g_record.state.open) StartRetry();
}

void CloseRecord(int wait_ms) {
  StopRetry();
  std::lock_guard lock(g_record.mutex);
  Module& m = g_record;
#ifndef __EMSCRIPTEN__
  if (m.server) {  // sends what it can, keeps the rest in its queue
    m.server.reset();
    m.state.open = false;
    return;
  }
#endif
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    Flush();
    if (m.waiting.empty() || !m.state.open || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (!m.waiting.empty()) {
    std::string error;
    fs::path kept;
    if (KeepWaiting(error, kept)) {
      // Beside the record its name is enough; in the state folder the whole path says where.
      const fs::path shown =
          kept.parent_path() == m.state.path.parent_path() ? kept.filename() : kept;
      pc::Reporter{Err()}(pc::Fill(_("%s answers wait for the record %s; they are kept in %s and "
                                     "added at the next start"),
                                   {std::to_string(m.waiting.size()), m.state.path.string(),
                                    shown.string()}));
    } else {
      pc::Reporter{Err()}(pc::Fill(_("%s answers for the record %s are lost: %s"),
                                   {std::to_string(m.waiting.size()), m.state.path.string(),
                                    error}));
    }
    m.waiting.clear();
    m.state.waiting = 0;
  }
  Disconnect();
  m.state.open = false;
}

std::vector<std::filesystem::path> WaitingFiles(const std::filesystem::path& record) {
  std::vector<fs::path> files;
  auto look = [&](const fs::path& folder, const std::string& prefix) {
    const std::size_t first = files.size();
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.rfind(prefix, 0) == 0 && name.back() != '~') files.push_back(folder / name);
    }
    std::sort(files.begin() + static_cast<std::ptrdiff_t>(first), files.end());
  };
  look(record.parent_path(), record.filename().string() + std::string(kWaitingInfix));
  if (const fs::path state = StateFolder(); !state.empty()) look(state, StatePrefix(record));
  return files;
}

std::optional<std::vector<Answer>> ReadAnswers(const std::filesystem::path& path,
                                               std::int64_t from_us, std::int64_t to_us,
                                               std::string& error) {
  return ReadAnswers(std::vector<fs::path>{path}, from_us, to_us, std::nullopt, error);
}

namespace {

std::optional<std::vector<Answer>> ReadAnswersOf(const std::vector<fs::path>& paths,
                                                 std::int64_t from_us, std::int64_t to_us,
                                                 const std::optional<std::string>& child,
                                                 bool wrong_only, std::string& error) {
  std::vector<Answer> answers;
  std::size_t sources = 0;
  for (const fs::path& path : paths) {
#ifndef __EMSCRIPTEN__
    if (server::IsServerUri(path.string())) {
      if (!server::VisitAnswers(
              path.string(), from_us, to_us,
              [&](Answer&& a) {
                if (!(wrong_only && a.right)) answers.push_back(std::move(a));
              },
              error))
        return std::nullopt;
      ++sources;
      continue;
    }
#endif
    if (!VisitRecordFile(
            path, from_us, to_us, [&](Answer&& a) { answers.push_back(std::move(a)); }, error, true,
            wrong_only))
      return std::nullopt;
    ++sources;
    for (const fs::path& file : WaitingFiles(path)) {
      std::optional<std::vector<Answer>> waiting = ReadWaitingFile(file);
      if (!waiting) continue;
      ++sources;
      for (Answer& a : *waiting)
        if (a.at_us >= from_us && a.at_us < to_us && !(wrong_only && a.right))
          answers.push_back(std::move(a));
    }
  }
  // One file's own ids are unique; only what comes together from several is sorted out.
  if (sources > 1 || child) {
    std::unordered_set<std::string> seen;
    std::erase_if(answers, [&](const Answer& a) {
      return (child && a.child != *child) || (sources > 1 && !seen.insert(a.id).second);
    });
  }
  return answers;
}

}  // namespace

std::optional<std::vector<Answer>> ReadAnswers(const std::vector<std::filesystem::path>& paths,
                                               std::int64_t from_us, std::int64_t to_us,
                                               const std::optional<std::string>& child,
                                               std::string& error) {
  return ReadAnswersOf(paths, from_us, to_us, child, false, error);
}

std::optional<std::vector<Answer>> ReadWrongAnswers(const std::vector<std::filesystem::path>& paths,
                                                    std::int64_t from_us, std::int64_t to_us,
                                                    const std::optional<std::string>& child,
                                                    std::string& error) {
  return ReadAnswersOf(paths, from_us, to_us, child, true, error);
}

std::optional<Summary> ReadSummary(const std::vector<std::filesystem::path>& paths,
                                   std::int64_t from_us, std::int64_t to_us,
                                   const std::optional<std::string>& child, std::string& error) {
  Summary summary;
  // A server's answers together with others' are counted like several records.
#ifdef __EMSCRIPTEN__
  const bool from_server = false;  // the page keeps no server record
#else
  const bool from_server = server::IsServerUri(paths.front().string());
#endif
#ifndef __EMSCRIPTEN__
  if (paths.size() == 1 && from_server) {
    if (!TallyServer(paths.front().string(), from_us, to_us, child, summary, error))
      return std::nullopt;
    return summary;
  }
#endif
  if (paths.size() != 1 || from_server || !WaitingFiles(paths.front()).empty()) {
    if (!TallyMerged(paths, from_us, to_us, child, summary, error)) return std::nullopt;
    return summary;
  }
  // One record: counted where it lies.
  const fs::path& path = paths.front();
  PrivateCopy copy;
  std::int64_t version = 0;
  ReadingPlace place;
  std::optional<Db> opened = OpenRecordFile(path, copy, version, error, &place);
  if (!opened) return std::nullopt;
  if (!*opened) return summary;
  Db db = std::move(*opened);
  auto failed = [&](int code) -> std::optional<Summary> {
    error = path.string() + ": " + Reason(code);
    return std::nullopt;
  };
  int rc = SQLITE_OK;
  // The table is read in the order written; a short period of a long record is found through
  // the index of times and put in that order (a long one so would cost a sort of most of it).
  bool through_index = false;
  if (from_us != std::numeric_limits<std::int64_t>::min() ||
      to_us != std::numeric_limits<std::int64_t>::max()) {
    Stmt count =
        Prepare(db.get(), "SELECT count(*) FROM answers WHERE at_us >= ?1 AND at_us < ?2", rc);
    if (rc != SQLITE_OK) return failed(rc);
    sqlite3_bind_int64(count.get(), 1, from_us);
    sqlite3_bind_int64(count.get(), 2, to_us);
    const std::int64_t in_period =
        sqlite3_step(count.get()) == SQLITE_ROW ? sqlite3_column_int64(count.get(), 0) : 0;
    const std::int64_t rows = QueryInt(db.get(), "SELECT max(id) FROM answers", rc);
    if (rc != SQLITE_OK) return failed(rc);
    through_index = in_period * 4 < rows;
  }
  Source source;
  source.child = version >= 3 ? "child" : "''";
  source.order = "id";
  source.from = std::string("answers WHERE ") +
                (through_index ? "at_us >= ?1 AND at_us < ?2" : "+at_us >= ?1 AND +at_us < ?2") +
                (child ? " AND " + source.child + " = ?3" : std::string());
  source.from_us = from_us;
  source.to_us = to_us;
  source.only = child;
  std::string why;
  // The whole table (or most of it) is counted in stretches at once.
  const auto open = [&](int& rc) { return OpenReadingConnection(place, rc); };
  if (!TallySource(db.get(), source, through_index ? std::function<Db(int&)>() : open, summary,
                   why)) {
    error = path.string() + ": " + why;
    return std::nullopt;
  }
  return summary;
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
