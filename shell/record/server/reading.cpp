/*
 * Reads answers back from a PostgreSQL table in three ways: row by row through a cursor, in
 * several time stretches at once on parallel connections, or summed per child. Each reader opens
 * its own connection, starts a read-only transaction, treats a missing table as an empty period,
 * and takes the period as half-open, from `from_us` up to but not including `to_us`. The parallel
 * and the summing readers hold one snapshot throughout, so their several queries agree even while
 * others write. Errors come back as the URI followed by the reason.
 */
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <string_view>
#include <system_error>
#include <thread>

#include "shell/record/server/server.h"
#include "shell/record/server/server_intern.h"

namespace record::server {

namespace {

constexpr std::int64_t kDay_us = 86'400'000'000;
// A FETCH returning fewer rows than asked for marks the cursor's end. With exactly 40000 rows, a
// third, empty FETCH finds it.
constexpr int kFetchRows = 20000;
constexpr int kStretchFetchRows = 4000;  // each of several stretches read at once
constexpr int kFetchesAhead = 2;
// Each split takes seven parameters, so a full query binds 7000, well under the 65535 the protocol
// allows.
constexpr int kSplitsPerQuery = 1000;

// A teacher's reading may take long; reaching the server may not.
constexpr auto kReachTime = std::chrono::seconds(10);
// The deadline is set once per call, so this bounds the whole reading, not each statement.
constexpr auto kReadTime = std::chrono::hours(1);

// Expects results in text format. SQL NULL arrives as an empty string, which from_chars rejects,
// leaving 0.
std::int64_t Int(const PGresult* r, int row, int column) {
  const char* text = PQgetvalue(r, row, column);
  std::int64_t value = 0;
  std::from_chars(text, text + PQgetlength(r, row, column), value);
  return value;
}
double Real(const PGresult* r, int row, int column) {
  const char* text = PQgetvalue(r, row, column);
  double value = 0;
  std::from_chars(text, text + PQgetlength(r, row, column), value);
  return value;
}
std::string Text(const PGresult* r, int row, int column) {
  return std::string(PQgetvalue(r, row, column),
                     static_cast<std::size_t>(PQgetlength(r, row, column)));
}

// AnswerAt reads these columns by position, so the two must change together. The id is returned
// without its hyphens.
constexpr std::string_view kAnswerColumns =
    "replace(id::text, '-', ''), child, session_us, task, at_us, topic, variant, question, typed,"
    " solution, correct, stage, seconds";

Answer AnswerAt(const PGresult* r, int row) {
  Answer a;
  a.id = Text(r, row, 0);
  a.child = Text(r, row, 1);
  a.session_us = Int(r, row, 2);
  a.task = static_cast<int>(Int(r, row, 3));
  a.at_us = Int(r, row, 4);
  a.topic = static_cast<int>(Int(r, row, 5));
  a.variant = static_cast<int>(Int(r, row, 6));
  a.question = Text(r, row, 7);
  a.typed = Text(r, row, 8);
  a.solution = Text(r, row, 9);
  // In text format a boolean arrives as "t" or "f".
  a.right = *PQgetvalue(r, row, 10) == 't';
  const std::int64_t stage = Int(r, row, 11);
  a.stage = stage <= 1 ? Stage::FirstTry : stage == 2 ? Stage::AfterRepeat : Stage::AfterSolution;
  a.seconds = Real(r, row, 12);
  return a;
}

// A connection for reading; nullptr with `error`.
Conn ReadingConnection(const std::string& uri, std::string& error) {
  // A URI with a problem is turned down before any connection is tried.
  if (std::string problem = UriProblem(uri); !problem.empty()) {
    error = problem;
    return nullptr;
  }
  std::string why;
  Conn conn = Connect(uri, Clock::now() + kReachTime, 0, why);
  // Sums of millions of rows: hashed in memory, without compiling the query first.
  if (conn && !Run(conn.get(),
                   "SELECT set_config('jit', 'off', false), set_config('work_mem', '64MB', false)",
                   {}, Clock::now() + kReachTime, why))
    conn.reset();
  if (!conn) error = uri + ": " + why;
  return conn;
}

// Whether the answers' table is there (a server nobody wrote to yet has none).
bool HasTables(PGconn* conn, Clock::time_point deadline, std::string& why, bool& has) {
  // to_regclass gives NULL for an unknown table instead of raising an error, which would abort the
  // transaction the callers have open.
  const Result r = Run(conn, "SELECT to_regclass('ziffel_answers') IS NOT NULL", {}, deadline, why);
  if (r) has = *PQgetvalue(r.get(), 0, 0) == 't';
  return static_cast<bool>(r);
}

// Reads the cursor `answers` to its end, handing each part to `take`, with the next parts asked
// for before the last one is taken so that the server goes on while it is; false with `why`.
bool FetchAhead(PGconn* conn, Clock::time_point deadline, std::string& why,
                const std::function<void(const PGresult*)>& take) {
  // Every FETCH is the same text; the server's cursor remembers the position. With 10000 rows the
  // parts are 4000, 4000, 2000 and a last empty one that had already been asked for.
  const std::string fetch = "FETCH " + std::to_string(kStretchFetchRows) + " FROM answers";
  if (PQenterPipelineMode(conn) == 0) {
    why = "the connection cannot take several statements at once";
    return false;
  }
  int asked = 0;
  bool more = true, failed = false;
  // The flush request makes the server send the rows now; in pipeline mode it could otherwise hold
  // them back until a sync.
  auto ask = [&] {
    if (PQsendQueryParams(conn, fetch.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 0 ||
        PQsendFlushRequest(conn) == 0 || PQflush(conn) != 0) {
      failed = true;
      return;
    }
    ++asked;
  };
  // A result, or nullptr between statements; false when the connection failed or it was late.
  auto next = [&](Result& r) {
    // Waits only while libpq has no complete result, so PQgetResult below does not block past the
    // deadline. A signal that interrupts poll just leads to another round, with the remaining time
    // worked out afresh.
    while (PQisBusy(conn) != 0) {
      pollfd p{PQsocket(conn), POLLIN, 0};
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0 ||
          (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) ||
          PQconsumeInput(conn) == 0)
        return false;
    }
    r.reset(PQgetResult(conn));
    return true;
  };
  // Two FETCHes are under way from the start; after that each finished one is replaced by one
  // more, so the server can work on the next part while `take` handles this one.
  for (int i = 0; i < kFetchesAhead; ++i) ask();
  // A FETCH yields its rows and then a nullptr. `asked` drops only at the nullptr, so the loop
  // also collects FETCHes sent before the end was known.
  while (asked > 0 && !failed) {
    Result r;
    if (!next(r)) {
      failed = true;
      break;
    }
    if (!r) {  // one FETCH done
      --asked;
      if (more) ask();
      continue;
    }
    if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) {
      why = FirstLine(PQresultErrorMessage(r.get()));
      failed = true;
      break;
    }
    // A short part is the last with rows, so nothing more is asked for. `take` may still be handed
    // an empty part after it.
    if (PQntuples(r.get()) < kStretchFetchRows) more = false;
    take(r.get());
  }
  // A server error has already set `why`; this fills in for a failed send, a lost connection or a
  // passed deadline.
  if (failed && why.empty()) why = FirstLine(PQerrorMessage(conn));
  // What was asked for and not taken, then the pipeline's end.
  if (PQpipelineSync(conn) == 0) return false;
  // Everything up to the sync mark has to be read off, or PQexitPipelineMode refuses. The drain
  // also runs after a failed FETCH, whose successors the server skips until the sync.
  for (;;) {
    Result r;
    if (!next(r)) return false;
    if (r && PQresultStatus(r.get()) == PGRES_PIPELINE_SYNC) break;
  }
  return PQexitPipelineMode(conn) != 0 && !failed;
}

// The day a local time falls on, as its midnight.
std::int64_t DayOf(std::int64_t at_us) {
  // C++ `%` keeps the sign of the dividend, so a day is added to bring the remainder into 0 up to
  // one day. For at_us = -1 the remainder becomes 86399999999 and the result is -86400000000, the
  // midnight before, not 0.
  const std::int64_t rest = ((at_us % kDay_us) + kDay_us) % kDay_us;
  return at_us - rest;
}

}  // namespace

// Hands over the answers one at a time in order of time, then id, holding at most one FETCH of
// rows in memory. `take` runs while reading goes on, so on false it may already have received part
// of the period.
bool VisitAnswers(const std::string& uri, std::int64_t from_us, std::int64_t to_us,
                  const std::function<void(Answer&&)>& take, std::string& error) {
  const Conn conn = ReadingConnection(uri, error);
  if (!conn) return false;
  const Clock::time_point deadline = Clock::now() + kReadTime;
  std::string why;
  const std::vector<std::string> period = {std::to_string(from_us), std::to_string(to_us)};
  auto failed = [&] {
    error = uri + ": " + why;
    return false;
  };
  bool has = false;
  // The cursor below lives only inside a transaction, which is why even a plain read begins one.
  if (!Run(conn.get(), "BEGIN READ ONLY", {}, deadline, why) ||
      !HasTables(conn.get(), deadline, why, has))
    return failed();
  if (!has) return true;
  if (!Run(conn.get(),
           "DECLARE answers NO SCROLL CURSOR FOR SELECT " + std::string(kAnswerColumns) +
               " FROM ziffel_answers WHERE at_us >= $1 AND at_us < $2 ORDER BY at_us, id",
           period, deadline, why))
    return failed();
  for (;;) {
    const Result r = Run(conn.get(), "FETCH " + std::to_string(kFetchRows) + " FROM answers", {},
                         deadline, why);
    if (!r) return failed();
    const int rows = PQntuples(r.get());
    for (int row = 0; row < rows; ++row) take(AnswerAt(r.get(), row));
    if (rows < kFetchRows) break;
  }
  // Nothing was written and all rows are delivered, so the outcome of the COMMIT does not matter.
  Run(conn.get(), "COMMIT", {}, deadline, why);
  return true;
}

// Splits the period by time into stretches read on separate connections. `begin` is called once
// with their number before any `take`, with 0 when the period is empty. `take` runs on several
// threads at the same time, but for one stretch its calls come one after another in order of time
// and id, so data kept per stretch needs no lock. If the reading fails before the split, `begin`
// is not called.
bool VisitAnswerStretches(const std::string& uri, std::int64_t from_us, std::int64_t to_us,
                          const std::optional<std::string>& child, unsigned most,
                          std::int64_t rows_each, const std::function<void(unsigned)>& begin,
                          const std::function<void(unsigned, const CountedAnswer&)>& take,
                          std::string& error) {
  const Conn conn = ReadingConnection(uri, error);
  if (!conn) return false;
  const Clock::time_point deadline = Clock::now() + kReadTime;
  std::string why;
  auto failed = [&] {
    error = uri + ": " + why;
    return false;
  };
  bool has = false;
  // REPEATABLE READ fixes one snapshot for the whole transaction. The other connections need the
  // same level, since PostgreSQL refuses to import a snapshot under READ COMMITTED.
  if (!Run(conn.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, deadline, why) ||
      !HasTables(conn.get(), deadline, why, has))
    return failed();
  if (!has) {
    begin(0);
    return true;
  }
  // The snapshot the other connections take, the period's first and last answer, and the
  // table's size as the server estimates it.
  const Result head = Run(conn.get(),
                          "SELECT pg_export_snapshot(), min(at_us), max(at_us),"
                          " greatest((SELECT reltuples::bigint FROM pg_class"
                          "  WHERE oid = 'ziffel_answers'::regclass),"
                          "  pg_relation_size('ziffel_answers') / 200)"
                          " FROM ziffel_answers WHERE at_us >= $1 AND at_us < $2",
                          {std::to_string(from_us), std::to_string(to_us)}, deadline, why);
  // The larger of the planner's row estimate and a figure from the table's size is used, so a
  // table not yet analyzed still counts as more than empty. It covers the whole table, not just
  // the period.
  if (!head) return failed();
  const std::string snapshot = Text(head.get(), 0, 0);
  // min() over no rows is NULL: the period has no answers. The child filter plays no part here, so
  // a child without answers still gets stretches, just empty ones.
  if (PQgetisnull(head.get(), 0, 1) != 0) {
    begin(0);
    return true;
  }
  // SET TRANSACTION SNAPSHOT accepts no parameter, so the name is pasted into the statement below;
  // letting through nothing but hex digits and hyphens keeps it inside its quotes.
  if (snapshot.empty() ||
      snapshot.find_first_not_of("0123456789ABCDEFabcdef-") != std::string::npos) {
    why = "the server gave no snapshot to share";
    return failed();
  }
  const std::int64_t first = Int(head.get(), 0, 1), last = Int(head.get(), 0, 2);
  const std::int64_t rows = Int(head.get(), 0, 3);
  // With an estimate of 1000000 rows and 300000 per stretch this gives 3, or 2 if `most` is 2.
  // When `rows_each` is not positive, `most` decides. The upper limit is at least 1 because
  // std::clamp needs its bounds in order.
  const unsigned n = static_cast<unsigned>(std::clamp<std::int64_t>(
      rows_each > 0 ? rows / rows_each : most, 1, std::max(1u, most)));
  begin(n);

  // Stretch i holds the answers from bound[i] up to but not including bound[i + 1].
  std::vector<std::int64_t> bound(n + 1);
  // Unsigned arithmetic, as the distance between two signed times can exceed the signed range.
  // Quotient and remainder are multiplied separately so that span * i is not formed. For span 10
  // and n 4 the inner bounds lie 2, 5 and 7 after `first`.
  const std::uint64_t span = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
  for (unsigned i = 1; i < n; ++i)
    bound[i] = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + span / n * i +
                                         span % n * i / n);
  // Inner bounds divide the time between the first and last answer, but the outer ones are the
  // caller's. With `last` as the end, the half-open last stretch would miss that very answer.
  bound[0] = from_us;
  bound[n] = to_us;
  std::vector<std::string> errors(n);
  // Char rather than bool: vector<bool> packs its flags into shared words, and threads writing
  // neighbouring flags would race. Here each thread writes only its own elements.
  std::vector<char> done(n, 0), here(n, 0);
  // Reads stretch i on a connection in a transaction of the snapshot.
  auto read_on = [&](PGconn* c, unsigned i) {
    std::string& why = errors[i];
    std::vector<std::string> params = {std::to_string(bound[i]), std::to_string(bound[i + 1])};
    if (child) params.push_back(*child);
    bool read_all =
        Run(c,
            "DECLARE answers NO SCROLL CURSOR FOR SELECT child, session_us, task, at_us, topic,"
            " correct, stage, question, typed, solution FROM ziffel_answers"
            " WHERE at_us >= $1 AND at_us < $2" +
                std::string(child ? " AND child = $3" : "") + " ORDER BY at_us, id",
            params, deadline, why) != nullptr;
    // Each step runs only if the one before succeeded, so `why` keeps the first failure.
    read_all = read_all && FetchAhead(c, deadline, why, [&](const PGresult* g) {
      const int count = PQntuples(g);
      auto view = [&](int row, int column) {
        // The view points into the result `g`, which FetchAhead frees once the part is taken; text
        // needed after `take` has to be copied.
        return std::string_view(PQgetvalue(g, row, column),
                                static_cast<std::size_t>(PQgetlength(g, row, column)));
      };
      for (int row = 0; row < count; ++row) {
        CountedAnswer a;
        a.child = view(row, 0);
        a.session_us = Int(g, row, 1);
        a.task = static_cast<int>(Int(g, row, 2));
        a.at_us = Int(g, row, 3);
        a.topic = static_cast<int>(Int(g, row, 4));
        a.right = *PQgetvalue(g, row, 5) == 't';
        a.stage = static_cast<int>(Int(g, row, 6));
        a.question = view(row, 7);
        a.typed = view(row, 8);
        a.solution = view(row, 9);
        take(i, a);
      }
    });
    // The first connection may read several stretches in one transaction, and each declares a
    // cursor of this name, so it must be closed before the next.
    read_all = read_all && Run(c, "CLOSE answers", {}, deadline, why) != nullptr;
    if (!read_all) why = uri + ": " + why;
    done[i] = read_all ? 1 : 0;
  };
  // A stretch whose own connection cannot be had (the server or the role allows no more) is
  // read afterwards on the first one, which holds the snapshot until the end.
  auto read = [&](unsigned i) {
    // Deliberately apart from errors[i]: failing to get a connection is no error of the stretch,
    // which is read later.
    std::string why;
    Conn own = ReadingConnection(uri, why);
    // The snapshot has to be set before the transaction runs its first query, so it directly
    // follows BEGIN.
    const bool same = own &&
                      Run(own.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {},
                          deadline, why) &&
                      Run(own.get(), "SET TRANSACTION SNAPSHOT '" + snapshot + "'", {}, deadline,
                          why);
    if (!same) {
      here[i] = 1;
      return;
    }
    read_on(own.get(), i);
    Run(own.get(), "COMMIT", {}, deadline, why);
  };
  std::vector<std::thread> threads;
  unsigned started = 0;
  try {
    // `started` advances only after a thread exists. If the system refuses the third of five, it
    // stays at 2 and stretches 2 to 4 are read on this thread below.
    for (; started < n; ++started) threads.emplace_back(read, started);
  } catch (const std::system_error&) {  // the rest are read here
  }
  for (unsigned i = started; i < n; ++i) read(i);
  // Joining comes before `here`, `done` and `errors` are read, and before the first connection is
  // used for leftover stretches.
  for (std::thread& t : threads) t.join();
  for (unsigned i = 0; i < n; ++i)
    if (here[i] != 0) read_on(conn.get(), i);
  // Ends the exporting transaction only now, because a snapshot can be imported only while the
  // transaction that exported it is open.
  Run(conn.get(), "COMMIT", {}, deadline, why);
  // If several stretches failed, the one earliest in time gives the error.
  for (unsigned i = 0; i < n; ++i)
    if (done[i] == 0) {
      error = errors[i];
      return false;
    }
  return true;
}

// Collects VisitAnswers into a vector. A failure partway drops what was gathered; an empty vector
// means there were no answers.
std::optional<std::vector<Answer>> ReadAnswers(const std::string& uri, std::int64_t from_us,
                                               std::int64_t to_us, std::string& error) {
  std::vector<Answer> answers;
  if (!VisitAnswers(
          uri, from_us, to_us, [&](Answer&& a) { answers.push_back(std::move(a)); }, error))
    return std::nullopt;
  return answers;
}

// Lets the server group the answers by child, session, topic and day, then builds day and topic
// sums from those groups in memory. Two things the groups cannot tell are queried afterwards: the
// right answers in a topic's first half when that half ends inside a group, and the full answers
// of tasks that needed help. All of it runs in one snapshot, so the later queries match the
// groups.
std::optional<std::vector<ChildSums>> ReadChildSums(const std::string& uri, std::int64_t from_us,
                                                    std::int64_t to_us, std::string& error) {
  const Conn conn = ReadingConnection(uri, error);
  if (!conn) return std::nullopt;
  const Clock::time_point deadline = Clock::now() + kReadTime;
  std::string why;
  auto failed = [&]() -> std::optional<std::vector<ChildSums>> {
    error = uri + ": " + why;
    return std::nullopt;
  };
  const std::vector<std::string> period = {std::to_string(from_us), std::to_string(to_us)};
  bool has = false;
  if (!Run(conn.get(), "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", {}, deadline, why) ||
      !HasTables(conn.get(), deadline, why, has))
    return failed();
  if (!has) return std::vector<ChildSums>{};

  // Each session's answers by topic and day: the tasks (their first answers) and how they went.
  const Result groups = Run(
      conn.get(),
      "SELECT child, session_us, topic, at_us - ((at_us % 86400000000) + 86400000000) % 86400000000,"
      " count(*) FILTER (WHERE stage = 1), count(*) FILTER (WHERE stage = 1 AND correct),"
      " coalesce(min(at_us) FILTER (WHERE stage = 1), 0), max(at_us)"
      " FROM ziffel_answers WHERE at_us >= $1 AND at_us < $2 GROUP BY 1, 2, 3, 4",
      period, deadline, why);
  if (!groups) return failed();

  // `tasks` counts the stage 1 answers and `first_right` the correct ones among them; `first_us`
  // is the time of the earliest.
  struct Group {
    std::int64_t session_us, day_us, first_us;
    int topic, tasks, first_right;
  };
  struct Child {
    std::vector<Group> groups;
    std::map<std::int64_t, std::int64_t> sessions;  // start -> last answer
    std::int64_t last_us = 0;
  };
  std::map<std::string, Child> children;
  const PGresult* g = groups.get();
  for (int row = 0; row < PQntuples(g); ++row) {
    Child& c = children[Text(g, row, 0)];
    const Group group{Int(g, row, 1), Int(g, row, 3),        Int(g, row, 6),
                      static_cast<int>(Int(g, row, 2)), static_cast<int>(Int(g, row, 4)),
                      static_cast<int>(Int(g, row, 5))};
    const std::int64_t last = Int(g, row, 7);
    // A session has one group per topic and day, so its last answer is the latest over all its
    // groups.
    std::int64_t& session_last = c.sessions.try_emplace(group.session_us, last).first->second;
    session_last = std::max(session_last, last);
    c.last_us = std::max(c.last_us, last);
    // A group without first answers adds no tasks, but above it has already extended its session
    // and the child's last time.
    if (group.tasks > 0) c.groups.push_back(group);
  }

  std::vector<ChildSums> sums;
  // Where a topic's first half ends inside a group, the first-try answers of that group's first
  // tasks are counted on the server.
  struct Split {
    // Positions rather than pointers, because `sums` and its topics still grow while splits are
    // gathered. The Group pointer holds since `children` is not changed after the sort below.
    std::size_t child, topic;
    const Group* group;
    int take;
  };
  std::vector<Split> splits;
  for (auto& [name, c] : children) {
    ChildSums s;
    s.child = name;
    s.last_us = c.last_us;
    // Order of first answer decides which groups make up a topic's first half. It must come before
    // the pointers into `groups` are taken.
    std::sort(c.groups.begin(), c.groups.end(),
              [](const Group& a, const Group& b) { return a.first_us < b.first_us; });
    std::map<std::int64_t, DaySums> days;
    std::map<int, std::vector<const Group*>> topics;
    for (const Group& group : c.groups) {
      DaySums& d = days[group.day_us];
      d.day_us = group.day_us;
      d.tasks += group.tasks;
      d.errors += group.tasks - group.first_right;
      topics[group.topic].push_back(&group);
    }
    for (const auto& [start, last] : c.sessions) {
      // A session's whole length goes to the day it began: from 23:50 to 00:20 adds 30 minutes to
      // the first day and none to the second.
      DaySums& d = days[DayOf(start)];
      d.day_us = DayOf(start);
      d.minutes += static_cast<double>(std::max<std::int64_t>(0, last - start)) / 60e6;
    }
    for (const auto& [day, d] : days) s.days.push_back(d);
    for (const auto& [topic, list] : topics) {
      TopicSums t;
      t.topic = topic;
      for (const Group* group : list) t.tasks += group->tasks;
      // Rounded down, so with 15 tasks the first half is 7.
      t.early_tasks = t.tasks / 2;
      int counted = 0;
      for (const Group* group : list) {
        t.first_right += group->first_right;
        // With groups of 5, 4 and 6 tasks and a first half of 7, the first group counts whole, the
        // second is split with `take` 2, and the third falls outside. At most one group per topic
        // is split.
        if (counted + group->tasks <= t.early_tasks) {
          t.early_first_right += group->first_right;
        } else if (counted < t.early_tasks) {
          // Both sizes are the positions that this child and this topic will get when they are
          // pushed below.
          splits.push_back({sums.size(), s.topics.size(), group, t.early_tasks - counted});
        }
        counted += group->tasks;
      }
      s.topics.push_back(t);
    }
    sums.push_back(std::move(s));
  }

  for (std::size_t first = 0; first < splits.size(); first += kSplitsPerQuery) {
    const std::size_t end = std::min(splits.size(), first + kSplitsPerQuery);
    std::string values;
    std::vector<std::string> params;
    for (std::size_t i = first; i < end; ++i) {
      const Split& split = splits[i];
      // Parameters are numbered from 1 across the whole query: the first split uses $1 to $7, the
      // second $8 to $14.
      const std::size_t n = params.size();
      values += (i == first ? "" : ", ");
      values += "($" + std::to_string(n + 1) + "::int, $" + std::to_string(n + 2) + "::text, $" +
                std::to_string(n + 3) + "::bigint, $" + std::to_string(n + 4) + "::int, $" +
                std::to_string(n + 5) + "::bigint, $" + std::to_string(n + 6) + "::bigint, $" +
                std::to_string(n + 7) + "::int)";
      const std::int64_t day = split.group->day_us;
      // The group's day is cut to the period, since the first or last day may lie only partly
      // inside it and the group was counted within the period only.
      params.insert(params.end(),
                    {std::to_string(i), sums[split.child].child,
                     std::to_string(split.group->session_us), std::to_string(split.group->topic),
                     std::to_string(std::max(day, from_us)),
                     std::to_string(std::min(day + kDay_us, to_us)), std::to_string(split.take)});
    }
    // The inner query takes the group's first `take` first-try answers by time, and the outer one
    // counts the correct ones.
    const Result counts = Run(
        conn.get(),
        "SELECT s.n, (SELECT count(*) FILTER (WHERE t.correct) FROM (SELECT a.correct"
        " FROM ziffel_answers a WHERE a.session_us = s.session AND a.child = s.child"
        " AND a.topic = s.topic AND a.stage = 1 AND a.at_us >= s.lo AND a.at_us < s.hi"
        " ORDER BY a.at_us LIMIT s.take) t) FROM (VALUES " + values +
            ") AS s (n, child, session, topic, lo, hi, take)",
        params, deadline, why);
    if (!counts) return failed();
    for (int row = 0; row < PQntuples(counts.get()); ++row) {
      // The rows need not come back in order: each carries its index into `splits`, which runs on
      // across batches.
      const Split& split = splits[static_cast<std::size_t>(Int(counts.get(), row, 0))];
      sums[split.child].topics[split.topic].early_first_right +=
          static_cast<int>(Int(counts.get(), row, 1));
    }
  }

  // The tasks with a second wrong answer, read whole: each task's answers through the task
  // index (OFFSET 0 keeps the server from hashing the whole table instead).
  if (!Run(conn.get(),
           "DECLARE helped NO SCROLL CURSOR FOR SELECT a.* FROM (SELECT DISTINCT child,"
           " session_us, task FROM ziffel_answers WHERE at_us >= $1 AND at_us < $2 AND stage >= 2"
           " AND NOT correct) AS h, LATERAL (SELECT " + std::string(kAnswerColumns) +
               " FROM ziffel_answers WHERE session_us = h.session_us AND task = h.task"
               " AND child = h.child AND at_us >= $1 AND at_us < $2 OFFSET 0) AS a",
           period, deadline, why))
    return failed();
  // Positions by child name, so that each row fetched below finds its sums without a search
  // through the vector.
  std::map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < sums.size(); ++i) index[sums[i].child] = i;
  for (;;) {
    const Result r = Run(conn.get(), "FETCH " + std::to_string(kFetchRows) + " FROM helped", {},
                         deadline, why);
    if (!r) return failed();
    const int rows = PQntuples(r.get());
    for (int row = 0; row < rows; ++row) {
      Answer a = AnswerAt(r.get(), row);
      if (const auto it = index.find(a.child); it != index.end())
        sums[it->second].helped.push_back(std::move(a));
    }
    if (rows < kFetchRows) break;
  }
  Run(conn.get(), "COMMIT", {}, deadline, why);
  // The cursor promises no order, so each child's answers are sorted here by time, with the id
  // settling ties so that the result is the same each time.
  for (ChildSums& s : sums)
    std::sort(s.helped.begin(), s.helped.end(), [](const Answer& a, const Answer& b) {
      return a.at_us != b.at_us ? a.at_us < b.at_us : a.id < b.id;
    });
  return sums;
}

}  // namespace record::server
