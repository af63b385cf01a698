// The school's server under a class's load, on a throwaway PostgreSQL server that syncs its
// commits: the class's sums over 30 children with 100,000 answers each, and one answer written.
// Prints the figures; not run by the tests.
#include <libpq-fe.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <vector>

#include "shell/record/server/server.h"
#include "testsupport/postgres_server.h"
#include "testsupport/testsupport.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// The kernel keeps the highest resident size so far and never lowers it. A second reading can
// therefore only show growth, and memory freed in between still counts.
long PeakRss_kB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Takes both statuses as success because a command without rows and a query with rows end
// differently. The message belongs to the result, so it is printed before PQclear.
bool Exec(PGconn* conn, const char* sql) {
  PGresult* r = PQexec(conn, sql);
  const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
  if (!ok) std::cerr << sql << ": " << PQresultErrorMessage(r);
  PQclear(r);
  return ok;
}

// 30 children, 100,000 answers each, in sessions of 50 answers a day apart: a task that needed
// the solution (three answers), four repeated ones (two each) and 39 first tries, one in seven
// of them wrong.
constexpr const char* kFill =
    "INSERT INTO ziffel_answers (id, child, session_us, task, at_us, topic, variant, question,"
    " typed, solution, correct, stage, seconds)"
    " SELECT md5(g::text)::uuid, 'Kind ' || c, s, t, s + k * 5000000, (n % 32) + 1, 1,"
    "  '47 + 8 = ', CASE WHEN r THEN '55' ELSE '54' END, '55', r, st, 4.5"
    " FROM generate_series(0, 2999999) AS g,"
    "  LATERAL (SELECT g / 100000 AS c, (g % 100000) / 50 AS n, g % 50 AS k) AS a,"
    "  LATERAL (SELECT 1798000000000000 + n * 86400000000 + c * 1000 AS s,"
    "   CASE WHEN k < 3 THEN 1 WHEN k < 11 THEN 2 + (k - 3) / 2 ELSE k - 5 END AS t,"
    "   CASE WHEN k < 3 THEN k + 1 WHEN k < 11 THEN 1 + (k - 3) % 2 ELSE 1 END AS st,"
    "   CASE WHEN k < 3 THEN k = 2 WHEN k < 11 THEN (k - 3) % 2 = 1 ELSE k % 7 <> 0 END AS r) AS b";

}  // namespace

int main() {
  std::string why;
  const auto server = testsupport::PostgresServer::Start(why, true);
  if (!server) {
    std::cerr << "server_bench: " << why << "\n";
    return 1;
  }
  const std::string uri = server->Uri();
  std::ostringstream err;
  if (record::server::SetUpTables(uri, err) != 0) {
    std::cerr << err.str();
    return 1;
  }
  {
    // PQconnectdb hands back a connection object even when the server could not be reached, so a
    // failed connect shows up as the first Exec failing with its message.
    PGconn* conn = PQconnectdb(uri.c_str());
    const auto start = Clock::now();
    // VACUUM cannot run inside a transaction, and statements sent in one string share one, so it
    // goes alone. It also gathers the planner's statistics, including the group counts of
    // ziffel_answers_groups; without them the sums would be planned on guesses.
    if (!Exec(conn, kFill) || !Exec(conn, "VACUUM ANALYZE ziffel_answers")) return 1;
    std::printf("filled 3,000,000 answers in %.1f s\n", Seconds(start));
    PQfinish(conn);
  }

  // Read before the first sums, so that the difference to the last reading is what fetching them
  // added to the peak.
  const long before_kB = PeakRss_kB();
  for (int run = 0; run < 3; ++run) {
    std::string error;
    const auto start = Clock::now();
    const auto sums = record::server::ReadChildSums(uri, INT64_MIN, INT64_MAX, error);
    const double took = Seconds(start);
    if (!sums) {
      std::cerr << error << "\n";
      return 1;
    }
    // The fill gives a session 1 + 4 + 39 = 44 tasks; with 2,000 sessions for each of 30 children
    // that is 2,640,000 tasks to compare the printed figure with.
    std::size_t helped = 0;
    long tasks = 0;
    for (const auto& child : *sums) {
      helped += child.helped.size();
      for (const auto& topic : child.topics) tasks += topic.tasks;
    }
    std::printf("class sums: %zu children, %ld tasks, %zu answers of helped tasks read whole: %.3f s\n",
                sums->size(), tasks, helped, took);
  }
  std::printf("peak memory of this process: %.1f MB (%.1f MB before reading)\n",
              static_cast<double>(PeakRss_kB()) / 1024, static_cast<double>(before_kB) / 1024);

  testsupport::TestFolder dir("server_bench");
  record::server::StoreOptions options;
  options.queue = dir / "warteschlange.sqlite";
  record::server::Store store(uri, err, options);
  std::vector<double> ms;
  for (int i = 0; i < 300; ++i) {
    record::Answer a;
    a.child = "Messung";
    a.session_us = 1;
    a.task = i + 1;
    a.at_us = 1'900'000'000'000'000 + i;
    a.question = "7 + 8 = ";
    a.typed = "15";
    a.solution = "15";
    a.right = true;
    const auto start = Clock::now();
    store.Write(a);
    // Waiting here before the next answer is written keeps the samples apart: each one covers a
    // single answer's whole way, not a share of a batch.
    if (!store.WaitSent(10'000)) {
      std::cerr << "an answer was not sent: " << err.str();
      return 1;
    }
    ms.push_back(Seconds(start) * 1000);
  }
  std::sort(ms.begin(), ms.end());
  // With 300 sorted samples the indexes are 150 and 270, the 151st and the 271st smallest; no
  // values are averaged.
  std::printf("one answer written (queued, sent, committed on the server): median %.2f ms, "
              "90th percentile %.2f ms\n",
              ms[ms.size() / 2], ms[ms.size() * 9 / 10]);
  return 0;
}
