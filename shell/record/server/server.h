// The record on a school's PostgreSQL server (libpq; only this library sees libpq-fe.h).
// Answers go first into a local SQLite queue and from there, in order, to the server by a
// sender thread of their own, so a server that is slow, away or gone never stops the session;
// each answer's id makes a second sending harmless (INSERT … ON CONFLICT DO NOTHING).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/record/record.h"

namespace record::server {

// The schema version of the server's tables this program writes.
inline constexpr int kServerSchemaVersion = 1;

// postgresql://… or postgres://…
bool IsServerUri(std::string_view text);
// Why the URI cannot be used (it is malformed, or it carries a password: passwords belong in
// ~/.pgpass or PGPASSFILE); empty when it can.
std::string UriProblem(const std::string& uri);

// The local queue: ziffel/warteschlange.sqlite under XDG_STATE_HOME, else ~/.local/state;
// empty when neither that nor HOME is set.
std::filesystem::path DefaultQueuePath();

struct StoreOptions {
  std::filesystem::path queue;  // the queue's file; empty: kept in memory only
  int connect_timeout_ms = 2000;
  int statement_timeout_ms = 3000;
  int first_retry_ms = 500;  // the wait after a failure, doubled up to max_retry_ms
  int max_retry_ms = 30000;
  int close_wait_ms = 3000;  // how long closing may go on sending what is queued
};

// Writes a session's answers. Messages go to err, one line each.
class Store {
 public:
  Store(std::string uri, std::ostream& err, StoreOptions options = {});
  // Sends what is still queued, for at most close_wait_ms; the rest waits for a later start.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // Queues the answer (an answer without an id is given one) and wakes the sender.
  void Write(const Answer& answer);
  // Waits until nothing of this store's is queued or timeout_ms has passed; true when sent.
  bool WaitSent(int timeout_ms);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Makes the tables (or brings them up to date). Returns 0; 1 with a line on err; 2 for an
// address that cannot be used.
int SetUpTables(const std::string& uri, std::ostream& err);

// The answers judged from `from_us` up to but not including `to_us`, ordered by time; none
// while the tables are not made; nullopt with `error` when the server cannot be read.
std::optional<std::vector<Answer>> ReadAnswers(const std::string& uri, std::int64_t from_us,
                                               std::int64_t to_us, std::string& error);
// The same answers handed to `take` one by one as they arrive; false with `error` as above.
bool VisitAnswers(const std::string& uri, std::int64_t from_us, std::int64_t to_us,
                  const std::function<void(Answer&&)>& take, std::string& error);

// The fields of an answer the report counts; the texts hold only during the call.
struct CountedAnswer {
  std::string_view child, question, typed, solution;
  std::int64_t session_us = 0;
  int task = 0;
  std::int64_t at_us = 0;
  int topic = 0;
  bool right = false;
  int stage = 1;
};
// The answers judged from `from_us` up to but not including `to_us` (with `child`, only that
// child's) in consecutive stretches of time, read at once on a connection and thread each, all
// of one snapshot: at most `most` stretches, one for each `rows_each` answers the table holds
// (0: `most` stretches). `begin(n)` tells how many before any answer; a stretch's answers go to
// `take(stretch, answer)` on its thread, in the order ReadAnswers gives them. None while the
// tables are not made; false with `error` when the server cannot be read.
bool VisitAnswerStretches(const std::string& uri, std::int64_t from_us, std::int64_t to_us,
                          const std::optional<std::string>& child, unsigned most,
                          std::int64_t rows_each, const std::function<void(unsigned)>& begin,
                          const std::function<void(unsigned, const CountedAnswer&)>& take,
                          std::string& error);

// A child's practice summed up on the server. A task is counted by its first answer; its day is
// that answer's day. Local days are given by their midnight in local microseconds.
struct TopicSums {
  int topic = 0;
  int tasks = 0;
  int first_right = 0;        // tasks right at the first try
  int early_tasks = 0;        // the first half of the topic's tasks (rounded down)
  int early_first_right = 0;  // of which right at the first try
};
struct DaySums {
  std::int64_t day_us = 0;
  int tasks = 0;
  int errors = 0;        // tasks with at least one wrong answer
  double minutes = 0;    // of the sessions that started that day
};
struct ChildSums {
  std::string child;
  std::vector<TopicSums> topics;  // by topic number
  std::vector<DaySums> days;      // each day with a task or a session's start, in order
  std::int64_t last_us = 0;       // the last answer
  std::vector<Answer> helped;     // every answer of the tasks with two wrong answers or more
};
// One entry per child (by name), from `from_us` up to but not including `to_us`; only the
// helped tasks' answers are read whole.
std::optional<std::vector<ChildSums>> ReadChildSums(const std::string& uri, std::int64_t from_us,
                                                    std::int64_t to_us, std::string& error);

}  // namespace record::server
