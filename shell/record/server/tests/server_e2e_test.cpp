// ziffel's sessions recorded on a throwaway PostgreSQL server: eight programs at once, and
// programs that ran while the server was away.
#include <gtest/gtest.h>

#include <set>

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
    std::string line;
    for (int i = 1; i <= count; ++i) {
      const std::string n = std::to_string(i);
      const std::string state = one_state ? "state" : "state" + n;
      line += "XDG_STATE_HOME=" + ShellQuoted((dir_ / state).string()) + " " +
              ShellQuoted(ZIFFEL_PROGRAM) +
              " --headless --script script.txt --no-mouse --clock '2026-12-22 10:00:02'"
              " --verlauf " + ShellQuoted(server_->Uri()) + " 2>err" + n + " & ";
    }
    return testsupport::RunIn(dir_.Path(), "{ " + line + "wait; }");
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

}  // namespace
