// Inside the server record: the libpq connection with deadlines, and the local queue.
#pragma once

#include <libpq-fe.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shell/record/record.h"

struct sqlite3;

namespace record::server {

using Clock = std::chrono::steady_clock;

struct ConnClose {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct ResultClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, ConnClose>;
using Result = std::unique_ptr<PGresult, ResultClear>;

// The first line of a libpq message, without its level ("ERROR:  ").
std::string FirstLine(const char* message);

// Connects without blocking past `deadline`; sets the statement timeout (0: the server's).
// nullptr with a one-line `error`.
Conn Connect(const std::string& uri, Clock::time_point deadline, int statement_timeout_ms,
             std::string& error);

// Runs one statement with text parameters and waits for it until `deadline`. Returns its result
// when it succeeded; nullptr with `error` (and `sqlstate`, empty when the connection failed or
// the deadline passed) otherwise.
Result Run(PGconn* conn, const std::string& sql, const std::vector<std::string>& params,
           Clock::time_point deadline, std::string& error, std::string* sqlstate = nullptr);

enum class Schema { Ok, Newer, NoRight, Failed };
// Makes the tables or brings them up to date, under a lock so that programs starting at once
// do not both do it.
Schema Migrate(PGconn* conn, Clock::time_point deadline, std::string& error);
// For a writer: the tables are there at this program's version (made when the role may).
Schema CheckForWriting(PGconn* conn, Clock::time_point deadline, std::string& error);

// The insert statement's parameters for one answer.
std::vector<std::string> InsertParams(const Answer& a);
extern const char* const kInsertSql;

// A fresh id: 32 lowercase hex digits from the system's random source.
std::string NewId();

// The queue of answers not yet on the server, in a SQLite file (or in memory). Not thread-safe.
class Queue {
 public:
  // Opens (or makes) the file, its folder too; empty path: in memory.
  bool Open(const std::filesystem::path& path, std::string& error);
  bool Push(const std::string& target, const Answer& a, std::string& error);
  // The oldest `limit` answers for `target`, in the order they were pushed.
  std::vector<Answer> Oldest(const std::string& target, int limit);
  void Remove(const std::vector<Answer>& sent);
  std::int64_t Count(const std::string& target);
  // How many answers wait for each other address than `target`, by address.
  std::vector<std::pair<std::string, std::int64_t>> Others(const std::string& target);

 private:
  struct Close {
    void operator()(sqlite3* db) const;
  };
  std::unique_ptr<sqlite3, Close> db_;
};

}  // namespace record::server
