/*
 * Talks to the school's PostgreSQL server through libpq's non-blocking calls, where each wait on
 * the socket ends at a deadline the caller gives. Connect opens a connection and Run carries one
 * statement to its end on it; the schema functions are built on these two. CheckForWriting only
 * reads the version and goes on to Migrate when the tables are missing or older, while SetUpTables
 * goes to Migrate directly. kInsertSql and InsertParams belong together as one answer's INSERT.
 * Failures come back as a null handle or a Schema value, with a line of text in `error`.
 */
#include <poll.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string_view>

#include "platform/error/error.h"
#include "platform/error/exit_codes.h"
#include "platform/i18n/i18n.h"
#include "shell/record/server/server.h"
#include "shell/record/server/server_intern.h"

namespace record::server {

namespace {

// Schema steps: step n brings the tables from version n - 1 to n. The answers' order is their
// time; the id makes an answer sent twice one row.
constexpr std::array<std::string_view, kServerSchemaVersion> kSteps = {
    "CREATE TABLE ziffel_answers ("
    " id uuid PRIMARY KEY,"
    " child text NOT NULL,"
    " session_us bigint NOT NULL,"
    " task integer NOT NULL,"
    " at_us bigint NOT NULL,"
    " topic integer NOT NULL,"
    " variant integer NOT NULL,"
    " question text NOT NULL,"
    " typed text NOT NULL,"
    " solution text NOT NULL,"
    " correct boolean NOT NULL,"
    " stage smallint NOT NULL,"
    " seconds double precision NOT NULL);"
    "CREATE INDEX ziffel_answers_at ON ziffel_answers (at_us);"
    "CREATE INDEX ziffel_answers_task ON ziffel_answers (session_us, task);"
    "CREATE INDEX ziffel_answers_helped ON ziffel_answers (at_us) INCLUDE (child, session_us, task)"
    " WHERE stage >= 2 AND NOT correct;"
    // How many groups the sums make, so that the server sums in parallel.
    "CREATE STATISTICS ziffel_answers_groups (ndistinct) ON child, session_us, topic,"
    " (at_us - ((at_us % 86400000000) + 86400000000) % 86400000000) FROM ziffel_answers",
};

// Taken by whoever makes or changes the tables, for the rest of its transaction.
constexpr std::string_view kSchemaLock = "SELECT pg_advisory_xact_lock(7362801190447211)";

// Whole milliseconds, cut off and never negative: 0.9 ms left gives 0, which WaitSocket takes as
// the deadline having passed. A negative number would make poll wait without end.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// Waits until the socket can be read (or written); false when the deadline passed first.
bool WaitSocket(PGconn* conn, bool write, Clock::time_point deadline, std::string& error) {
  // PQsocket gives -1 when there is no open connection. poll ignores negative descriptors and
  // would just sleep until the deadline.
  pollfd p{PQsocket(conn), static_cast<short>(write ? POLLOUT : POLLIN), 0};
  if (p.fd < 0) {
    error = _("the connection is closed");
    return false;
  }
  for (;;) {
    // Worked out anew in each round, so a signal that interrupts poll does not lengthen the wait.
    const int ms = RemainingMs(deadline);
    if (ms == 0) {
      error = _("the server did not answer in time");
      return false;
    }
    const int r = poll(&p, 1, ms);
    // poll also reports a hang-up or socket error this way; the libpq call that follows the wait
    // then finds the failure and has the message for it.
    if (r > 0) return true;
    if (r < 0 && errno != EINTR) {
      error = _("the connection failed");
      return false;
    }
  }
}

}  // namespace

// Makes a libpq or server message fit a one-line report: "ERROR:  no such table\nLINE 1: ..."
// becomes "no such table". Null is allowed, and the result is never empty.
std::string FirstLine(const char* message) {
  std::string text = message != nullptr ? message : "";
  if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  for (const std::string_view level : {"ERROR:  ", "FATAL:  "})
    if (text.starts_with(level)) text.erase(0, level.size());
  return text.empty() ? _("no reason given") : text;
}

bool IsServerUri(std::string_view text) {
  return text.starts_with("postgresql://") || text.starts_with("postgres://");
}

// Parses the address without connecting; an empty result means no problem was found.
std::string UriProblem(const std::string& uri) {
  char* message = nullptr;
  PQconninfoOption* options = PQconninfoParse(uri.c_str(), &message);
  if (options == nullptr) {
    std::string why = message != nullptr ? FirstLine(message) : _("it cannot be read");
    PQfreemem(message);
    return pc::Fill(_("the server address %s is not valid: %s"), {uri, why});
  }
  bool password = false;
  // PQconninfoParse fills in no defaults, so `val` is set only for what the address itself names.
  // A password from the environment or a password file does not count here.
  for (const PQconninfoOption* o = options; o->keyword != nullptr; ++o)
    if (std::string_view(o->keyword) == "password" && o->val != nullptr) password = true;
  PQconninfoFree(options);
  if (password)
    return _(
        "the server address carries a password; put it in ~/.pgpass (or the file "
        "PGPASSFILE names) and give the address without it");
  return {};
}

Conn Connect(const std::string& uri, Clock::time_point deadline, int statement_timeout_ms,
             std::string& error) {
  // The last argument of PQconnectStartParams lets "dbname" hold a whole address, which is
  // expanded in place. Later keys win over earlier ones, so the application name set here replaces
  // one given in the address.
  const std::array<const char*, 3> keys = {"dbname", "application_name", nullptr};
  const std::array<const char*, 3> values = {uri.c_str(), "ziffel", nullptr};
  Conn conn(PQconnectStartParams(keys.data(), values.data(), 1));
  if (!conn) {
    error = _("out of memory");
    return nullptr;
  }
  // libpq asks that a fresh connection be treated as if it had last wanted to write, so the loop
  // waits for that before its first PQconnectPoll.
  PostgresPollingStatusType status = PGRES_POLLING_WRITING;
  while (status != PGRES_POLLING_OK) {
    if (status == PGRES_POLLING_FAILED || PQstatus(conn.get()) == CONNECTION_BAD) {
      error = FirstLine(PQerrorMessage(conn.get()));
      return nullptr;
    }
    if (!WaitSocket(conn.get(), status == PGRES_POLLING_WRITING, deadline, error)) return nullptr;
    status = PQconnectPoll(conn.get());
  }
  // SET takes no parameters, hence set_config; its `false` makes the limit last for the whole
  // connection, not just one transaction. With 0 the server's own setting stays.
  if (statement_timeout_ms > 0 &&
      !Run(conn.get(), "SELECT set_config('statement_timeout', $1, false)",
           {std::to_string(statement_timeout_ms)}, deadline, error))
    return nullptr;
  return conn;
}

// Sends one statement and returns its last good result, or null with `error`. `sqlstate` is filled
// only when the server itself refused the statement; it stays empty after a timeout or a lost
// connection, which is how CheckForWriting tells them apart. After a timeout the statement is
// still under way, so `conn` takes no further one.
Result Run(PGconn* conn, const std::string& sql, const std::vector<std::string>& params,
           Clock::time_point deadline, std::string& error, std::string* sqlstate) {
  if (sqlstate != nullptr) sqlstate->clear();
  std::vector<const char*> values;
  values.reserve(params.size());
  for (const std::string& p : params) values.push_back(p.c_str());
  // The values go as text and the server infers their types from the statement. The pointers
  // borrow from `params`, which outlives the call.
  if (PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                        values.data(), nullptr, nullptr, 0) == 0) {
    error = FirstLine(PQerrorMessage(conn));
    return nullptr;
  }
  Result last;
  bool failed = false;
  // Results are read until libpq gives null, even after an error, because the connection accepts
  // no new statement before that. The first error is the one kept.
  for (;;) {
    while (PQisBusy(conn) != 0) {
      if (!WaitSocket(conn, false, deadline, error)) return nullptr;
      if (PQconsumeInput(conn) == 0) {
        error = FirstLine(PQerrorMessage(conn));
        return nullptr;
      }
    }
    Result r(PQgetResult(conn));
    if (!r) break;
    const ExecStatusType status = PQresultStatus(r.get());
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
      last = std::move(r);
    } else if (!failed) {
      failed = true;
      error = FirstLine(PQresultErrorMessage(r.get()));
      const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
      if (sqlstate != nullptr && state != nullptr && PQstatus(conn) == CONNECTION_OK)
        *sqlstate = state;
    }
  }
  if (failed) return nullptr;
  if (!last) error = FirstLine(PQerrorMessage(conn));
  return last;
}

// Does everything in one transaction. PostgreSQL rolls back table changes too, so a failing step
// leaves the tables and their version as they were.
Schema Migrate(PGconn* conn, Clock::time_point deadline, std::string& error) {
  std::string state;
  auto run = [&](std::string_view sql, const std::vector<std::string>& params = {}) {
    return Run(conn, std::string(sql), params, deadline, error, &state);
  };
  // The ROLLBACK writes its own message to `ignored`, so the caller still sees the error that
  // caused it. SQLSTATE 42501 means insufficient privilege.
  auto fail = [&]() {
    const Schema why = state == "42501" ? Schema::NoRight : Schema::Failed;
    if (PQstatus(conn) == CONNECTION_OK) {
      std::string ignored;
      Run(conn, "ROLLBACK", {}, deadline, ignored);
    }
    return why;
  };
  // The lock comes before the look at the tables: of two programs starting together, the second
  // waits for the first to finish and then reads the version it left.
  if (!run("BEGIN") || !run(kSchemaLock)) return fail();
  // to_regclass gives null for a missing table, where selecting from it would raise an error and
  // abort the transaction.
  const Result exists = run("SELECT to_regclass('ziffel_schema') IS NOT NULL");
  if (!exists) return fail();
  int version = 0;
  if (std::string_view(PQgetvalue(exists.get(), 0, 0)) == "t") {
    const Result current = run("SELECT coalesce(max(version), 0) FROM ziffel_schema");
    if (!current) return fail();
    version = std::atoi(PQgetvalue(current.get(), 0, 0));
  }
  if (version > kServerSchemaVersion) {
    // Called for its rollback, which also releases the lock; its return value does not apply here.
    fail();
    error = _("the tables were made by a newer ziffel");
    return Schema::Newer;
  }
  for (int step = version; step < kServerSchemaVersion; ++step) {
    std::string_view statements = kSteps[static_cast<std::size_t>(step)];
    while (!statements.empty()) {  // one statement at a time: parameters allow no more
      // Cuts at each semicolon: "A;B" runs "A", then "B", where the missing semicolon makes the
      // rest the last statement. A step must therefore hold no semicolon inside a literal or
      // function body.
      const std::size_t end = std::min(statements.find(';'), statements.size());
      if (!run(statements.substr(0, end))) return fail();
      statements.remove_prefix(std::min(end + 1, statements.size()));
    }
  }
  if (version == 0) {
    if (!run("CREATE TABLE ziffel_schema (version integer NOT NULL)") ||
        !run("INSERT INTO ziffel_schema (version) VALUES ($1)",
             {std::to_string(kServerSchemaVersion)}))
      return fail();
  } else if (version < kServerSchemaVersion &&
             !run("UPDATE ziffel_schema SET version = $1", {std::to_string(kServerSchemaVersion)})) {
    return fail();
  }
  if (!run("COMMIT")) return fail();
  return Schema::Ok;
}

// Reads the version first, so that a role without the right to create tables can still write once
// they are up to date. Migrate reads it again under its lock, so a change in between does no harm.
Schema CheckForWriting(PGconn* conn, Clock::time_point deadline, std::string& error) {
  std::string state;
  const Result r =
      Run(conn, "SELECT max(version) FROM ziffel_schema", {}, deadline, error, &state);
  if (r) {
    const int version = std::atoi(PQgetvalue(r.get(), 0, 0));
    if (version == kServerSchemaVersion) return Schema::Ok;
    if (version > kServerSchemaVersion) {
      error = _("the tables were made by a newer ziffel");
      return Schema::Newer;
    }
  } else if (state.empty()) {
    // No SQLSTATE: the server gave no verdict on the tables, so nothing is known about them and
    // Migrate is not tried.
    return Schema::Failed;
  } else if (state != "42P01") {  // anything but a missing table
    return state == "42501" ? Schema::NoRight : Schema::Failed;
  }
  return Migrate(conn, deadline, error);
}

// The id is the only unique key. Naming it as the conflict target would need SELECT on it;
// without a target an INSERT right is enough.
const char* const kInsertSql =
    "INSERT INTO ziffel_answers (id, child, session_us, task, at_us, topic, variant, question,"
    " typed, solution, correct, stage, seconds)"
    " VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13) ON CONFLICT DO NOTHING";

// The order must match $1 to $13 in kInsertSql; the values carry no names, so two swapped texts
// would be stored without an error.
std::vector<std::string> InsertParams(const Answer& a) {
  // to_chars writes the shortest text that reads back as the same double, with a point in every
  // locale: 4.5 gives "4.5". It needs at most 24 characters.
  std::array<char, 32> seconds{};
  const auto end = std::to_chars(seconds.data(), seconds.data() + seconds.size(), a.seconds).ptr;
  return {a.id,
          a.child,
          std::to_string(a.session_us),
          std::to_string(a.task),
          std::to_string(a.at_us),
          std::to_string(a.topic),
          std::to_string(a.variant),
          a.question,
          a.typed,
          a.solution,
          a.right ? "true" : "false",
          std::to_string(static_cast<int>(a.stage)),
          std::string(seconds.data(), end)};
}

std::string NewId() {
  std::array<unsigned char, 16> bytes{};
  std::size_t got = 0;
  while (got < bytes.size()) {
    // getrandom may be interrupted by a signal; only bytes really delivered are counted, and the
    // loop asks for the rest.
    const ssize_t n = getrandom(bytes.data() + got, bytes.size() - got, 0);
    if (n > 0) got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (const unsigned char b : bytes) {
    // High half first, so the byte 0xa7 becomes "a7" and 16 bytes give 32 digits, a form
    // PostgreSQL's uuid type reads without hyphens.
    id += kHex[b >> 4];
    id += kHex[b & 15];
  }
  return id;
}

int SetUpTables(const std::string& uri, std::ostream& err) {
  const pc::Reporter say(err);
  if (const std::string problem = UriProblem(uri); !problem.empty()) {
    say(problem);
    return exit_code::kUsage;
  }
  // One minute for connecting and all steps together, including any wait for another program's
  // schema lock.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
  std::string error;
  const Conn conn = Connect(uri, deadline, 0, error);
  if (!conn) {
    say(pc::Fill(_("cannot reach the school's server: %s"), {error}));
    return exit_code::kFailed;
  }
  switch (Migrate(conn.get(), deadline, error)) {
    case Schema::Ok:
      return exit_code::kOk;
    case Schema::NoRight:
      say(pc::Fill(_("this role may not make the tables (%s); run --einrichten with a role that "
                     "may"),
                   {error}));
      return exit_code::kFailed;
    // Both share the general message below; for Newer, `error` already holds the reason.
    case Schema::Newer:
    case Schema::Failed:
      break;
  }
  say(pc::Fill(_("the tables cannot be made: %s"), {error}));
  return exit_code::kFailed;
}

}  // namespace record::server
