// ziffel's sessions recorded on a throwaway PostgreSQL server: eight programs at once, programs
// that ran while the server was away, and sessions through which the server stopped and started.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <thread>

#include "shell/record/server/server.h"
#include "testsupport/postgres_server.h"
#include "testsupport/testsupport.h"

namespace {

using testsupport::ShellQuoted;

// The title ends; topic 1D's first task is answered "<", "<", "=", ">": four answers.
const std::string kSession =
    "wait 200\nkey Space\nwait 3000\nalt 1\nkey d\nwait 3000\n"
    "key <\nwait 3000\nkey <\nwait 3000\nkey =\nwait 3000\nkey >\nwait 3000\n"
    "key Space\nwait 2000\nkey Esc\nwait 1000\nalt e\nkey e\nwait 500\nkey Enter\n";
constexpr std::size_t kAnswers = 4;

class ServerE2e : public testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = testsupport::PostgresServer::Start(why);
    if (!server_) GTEST_SKIP() << why;
    testsupport::WriteAll(dir_ / "script.txt", kSession);
  }
  // `count` programs at once, each with a state folder of its own (state1, state2, ...) or
  // all with one (as on one machine); their messages in err1, err2, ...
  testsupport::CommandResult RunPrograms(int count, bool one_state = false) {
    return testsupport::RunIn(dir_.Path(),
                              ProgramsLine(std::vector<std::string>(count), one_state));
  }
  // The shell line that runs one program for each child of `kinds` (no --kind for ""), the
  // script `script` with shots into shots1, shots2, ...; all on one clock, so that only the
  // answers' ids tell the programs apart.
  std::string ProgramsLine(const std::vector<std::string>& kinds, bool one_state = false,
                           const std::string& script = "script.txt") {
    std::string line;
    for (std::size_t i = 1; i <= kinds.size(); ++i) {
      const std::string n = std::to_string(i);
      const std::string state = one_state ? "state" : "state" + n;
      std::filesystem::create_directories(dir_ / ("shots" + n));
      const std::string& kind = kinds[i - 1];
      line += "XDG_STATE_HOME=" + ShellQuoted((dir_ / state).string()) + " " +
              ShellQuoted(ZIFFEL_PROGRAM) + " --headless --script " + script + " --shots shots" +
              n + " --no-mouse --clock '2026-12-22 10:00:02' --verlauf " +
              ShellQuoted(server_->Uri()) + (kind.empty() ? "" : " --kind " + ShellQuoted(kind)) +
              " 2>err" + n + " & ";
    }
    return "{ " + line + "wait; }";
  }
  std::vector<record::Answer> Rows() {
    std::string error;
    auto rows = record::server::ReadAnswers(server_->Uri(), INT64_MIN, INT64_MAX, error);
    EXPECT_TRUE(rows) << error;
    return rows.value_or(std::vector<record::Answer>{});
  }
  static std::set<std::string> Ids(const std::vector<record::Answer>& rows) {
    std::set<std::string> ids;
    for (const record::Answer& a : rows) ids.insert(a.id);
    return ids;
  }

  std::unique_ptr<testsupport::PostgresServer> server_;
  testsupport::TestFolder dir_{"server_e2e"};
};

TEST_F(ServerE2e, EightProgramsAtOnceStoreEveryAnswerOnce) {
  for (const bool one_state : {false, true}) {  // eight machines, or one with a shared queue
    ASSERT_EQ(RunPrograms(8, one_state).code, 0);
    const std::vector<record::Answer> rows = Rows();
    EXPECT_EQ(rows.size(), (one_state ? 16 : 8) * kAnswers);
    EXPECT_EQ(Ids(rows).size(), rows.size());
    for (int i = 1; i <= 8; ++i)
      EXPECT_EQ(testsupport::ReadAll(dir_ / ("err" + std::to_string(i))), "") << i;
  }
}

TEST_F(ServerE2e, SessionsWhileTheServerIsAwayArriveWithTheNextOne) {
  ASSERT_TRUE(server_->Stop());
  ASSERT_EQ(RunPrograms(2).code, 0);
  for (const char* err : {"err1", "err2"}) {
    const std::string said = testsupport::ReadAll(dir_ / err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("warteschlange.sqlite"), std::string::npos) << said;
  }
  ASSERT_TRUE(server_->Restart());
  ASSERT_EQ(RunPrograms(2).code, 0);
  const std::vector<record::Answer> rows = Rows();
  EXPECT_EQ(rows.size(), 4 * kAnswers);
  EXPECT_EQ(Ids(rows).size(), rows.size());
  EXPECT_EQ(testsupport::ReadAll(dir_ / "err1"), "");
}

TEST_F(ServerE2e, SetUpMakesTheTablesAndTheReportReadsThem) {
  const std::string uri = ShellQuoted(server_->Uri());
  const testsupport::CommandResult setup =
      testsupport::RunIn(dir_.Path(), ShellQuoted(ZIFFEL_PROGRAM) + " --verlauf " + uri + " --einrichten");
  EXPECT_EQ(setup.code, 0) << setup.err;
  ASSERT_EQ(RunPrograms(1).code, 0);
  const testsupport::CommandResult report = testsupport::RunIn(
      dir_.Path(), ShellQuoted(ZIFFEL_PROGRAM) + " --bericht --verlauf " + uri);
  EXPECT_EQ(report.code, 0) << report.err;
  EXPECT_NE(report.out.find("1 Aufgabe"), std::string::npos) << report.out;

  const testsupport::CommandResult refused = testsupport::RunIn(
      dir_.Path(), ShellQuoted(ZIFFEL_PROGRAM) + " --bericht --verlauf " +
                       ShellQuoted("postgresql://lehrer:geheim@127.0.0.1/mathe"));
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("password"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.err.find("geheim"), std::string::npos) << refused.err;
}

// Topic 2E: "0" is wrong for every task. The first task's first answer goes to the server;
// then, while the test has the server stopped, its second and third answers (the solution is
// shown) and a second task's first answer; after the server is back its second answer. The
// session ends once the test has seen every answer on the server.
const std::string kThroughTheOutage =
    "wait 200\nkey Space\nwait 3000\nalt 2\nkey e\nwait 3000\n"
    "type 0\nkey Enter\nwait 3000\n"
    "waitfile stopped\n"
    "type 0\nkey Enter\nwait 3000\ntype 0\nkey Enter\nwait 3000\nkey Esc\nwait 1000\n"
    "alt 2\nkey e\nwait 3000\ntype 0\nkey Enter\nwait 3000\n"
    "shot away\nwaitfile started\n"
    "type 0\nkey Enter\nwait 3000\n"
    "waitfile done\n"
    "key Esc\nwait 1000\nalt e\nkey e\nwait 500\nkey Enter\n";
constexpr std::size_t kOutageAnswers = 5, kOutageTasks = 2;

// The times of a child's answers in the order the server stored them (by transaction, then
// place in the table).
std::vector<std::int64_t> StoredOrder(const std::string& uri, const std::string& child) {
  std::vector<std::int64_t> times;
  PGconn* conn = PQconnectdb(uri.c_str());
  const char* params[] = {child.c_str()};
  PGresult* r = PQexecParams(conn,
                             "SELECT at_us FROM ziffel_answers WHERE child = $1"
                             " ORDER BY xmin::text::bigint, ctid",
                             1, nullptr, params, nullptr, nullptr, 0);
  EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(conn);
  for (int row = 0; row < PQntuples(r); ++row) times.push_back(std::stoll(PQgetvalue(r, row, 0)));
  PQclear(r);
  PQfinish(conn);
  return times;
}

// True once `done` holds, looking every 20 ms for at most a minute of real time (a bound for
// the programs and the server to get there, not a measure).
bool Eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

// Eight machines, children shared among them, each in a session through which the server is
// stopped and started again: every program goes on, says one line, and sends the answers kept
// meanwhile while its session still runs; each child's count is exact on the server and in the
// class report.
TEST_F(ServerE2e, TheServerStoppedAndStartedDuringSessionsLosesNoAnswerAndDoublesNone) {
  const std::vector<std::string> kinds = {"Anna", "Ben",   "Anna", "Carla",
                                          "Ben",  "Dario", "Emil", "Anna"};
  testsupport::WriteAll(dir_ / "outage.txt", kThroughTheOutage);
  const std::string line = ProgramsLine(kinds, false, "outage.txt");
  testsupport::CommandResult run;
  std::thread programs([&] { run = testsupport::RunIn(dir_.Path(), line); });
  const auto on_server = [&] {
    std::string error;
    const auto rows = record::server::ReadAnswers(server_->Uri(), INT64_MIN, INT64_MAX, error);
    return rows ? rows->size() : std::size_t{0};
  };
  const auto all_shots_away = [&] {
    for (std::size_t i = 1; i <= kinds.size(); ++i)
      if (!std::filesystem::exists(dir_ / ("shots" + std::to_string(i)) / "away.png")) return false;
    return true;
  };
  // Each step is checked, not asserted, so that the programs are always let go to their end.
  EXPECT_TRUE(Eventually([&] { return on_server() == kinds.size(); }));
  EXPECT_TRUE(server_->Stop());
  testsupport::WriteAll(dir_ / "stopped", "");
  EXPECT_TRUE(Eventually(all_shots_away)) << "the sessions stood still while the server was away";
  EXPECT_TRUE(server_->Restart());
  testsupport::WriteAll(dir_ / "started", "");
  EXPECT_TRUE(Eventually([&] { return on_server() == kinds.size() * kOutageAnswers; }))
      << "the kept answers were not sent during the sessions: " << on_server();
  testsupport::WriteAll(dir_ / "done", "");
  programs.join();
  ASSERT_EQ(run.code, 0) << run.err;

  const std::vector<record::Answer> rows = Rows();
  EXPECT_EQ(rows.size(), kinds.size() * kOutageAnswers);
  EXPECT_EQ(Ids(rows).size(), rows.size());
  std::map<std::string, std::size_t> sessions, answers;
  for (const std::string& kind : kinds) ++sessions[kind];
  for (const record::Answer& a : rows) ++answers[a.child];
  ASSERT_EQ(answers.size(), sessions.size());
  for (const auto& [kind, n] : sessions) {
    EXPECT_EQ(answers[kind], n * kOutageAnswers) << kind;
    if (n > 1) continue;
    // One machine's answers were sent in the order they were given, the kept ones too.
    const std::vector<std::int64_t> order = StoredOrder(server_->Uri(), kind);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end())) << kind;
  }
  for (std::size_t i = 1; i <= kinds.size(); ++i) {
    const std::string said = testsupport::ReadAll(dir_ / ("err" + std::to_string(i)));
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << i << ": " << said;
    EXPECT_NE(said.find("warteschlange.sqlite"), std::string::npos) << i << ": " << said;
  }

  const testsupport::CommandResult report = testsupport::RunIn(
      dir_.Path(),
      ShellQuoted(ZIFFEL_PROGRAM) + " --bericht --klasse --verlauf " + ShellQuoted(server_->Uri()));
  ASSERT_EQ(report.code, 0) << report.err;
  EXPECT_NE(report.out.find(std::to_string(kinds.size() * kOutageTasks) + " Aufgaben, davon 0"),
            std::string::npos)
      << report.out;
  for (const auto& [kind, n] : sessions) {
    // The overview's row: name, days, minutes, tasks.
    std::smatch row;
    const std::regex pattern("\n  " + kind + " +1 +\\d+ +(\\d+) ");
    ASSERT_TRUE(std::regex_search(report.out, row, pattern)) << kind << "\n" << report.out;
    EXPECT_EQ(row[1], std::to_string(n * kOutageTasks)) << kind;
  }
}

}  // namespace
