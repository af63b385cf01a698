// The record on a throwaway PostgreSQL server: answers arrive once each, whatever the server
// does meanwhile; many writers at once; the roles' rights; the sums the report reads.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <sstream>
#include <thread>

#include "shell/record/server/server.h"
#include "testsupport/postgres_server.h"
#include "testsupport/testsupport.h"

namespace {

using record::Answer;
using record::Stage;
namespace server = record::server;

constexpr std::int64_t kDay_us = 86'400'000'000;
constexpr std::int64_t kDay0_us = 20'809 * kDay_us;  // 2026-12-22, local midnight

Answer Make(const std::string& child, std::int64_t session_us, int task, std::int64_t at_us,
            int topic, bool right, Stage stage) {
  Answer a;
  a.child = child;
  a.session_us = session_us;
  a.task = task;
  a.at_us = at_us;
  a.topic = topic;
  a.variant = 1;
  a.question = "7 + 8 = ";
  a.typed = right ? "15" : "14";
  a.solution = "15";
  a.right = right;
  a.stage = stage;
  a.seconds = 2.25;
  return a;
}

class ServerRecord : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string why;
    g_server = testsupport::PostgresServer::Start(why).release();
    if (g_server == nullptr) g_why_not = why;
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }
  void SetUp() override {
    if (g_server == nullptr) GTEST_SKIP() << g_why_not;
    // A database of its own for each test.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    db_ = "t_" + name;
    for (char& c : db_) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    Admin("DROP DATABASE IF EXISTS " + db_);
    Admin("CREATE DATABASE " + db_);
  }

  // Runs SQL as the superuser, in the test's database once there is one.
  void Admin(const std::string& sql, const std::string& db = "postgres") {
    PGconn* conn = PQconnectdb(g_server->Uri("postgres", db).c_str());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);  // "… does not exist, skipping"
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType status = PQresultStatus(r);
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQresultErrorMessage(r);
    PQclear(r);
    PQfinish(conn);
  }
  std::string Uri(const std::string& user = "postgres") const { return g_server->Uri(user, db_); }
  server::StoreOptions Options() const {
    server::StoreOptions o;
    o.queue = dir_ / "state" / "warteschlange.sqlite";
    o.first_retry_ms = 50;
    o.max_retry_ms = 200;
    return o;
  }
  std::vector<Answer> All(const std::string& user = "postgres") {
    std::string error;
    auto rows = server::ReadAnswers(Uri(user), INT64_MIN, INT64_MAX, error);
    EXPECT_TRUE(rows) << error;
    return rows.value_or(std::vector<Answer>{});
  }
  // How many times each task of the child is on the server: none may be missing or twice.
  static void ExpectEachOnce(const std::vector<Answer>& rows, const std::string& child, int tasks) {
    std::vector<int> seen(static_cast<std::size_t>(tasks) + 1, 0);
    for (const Answer& a : rows)
      if (a.child == child && a.task >= 1 && a.task <= tasks) ++seen[static_cast<std::size_t>(a.task)];
    for (int t = 1; t <= tasks; ++t) EXPECT_EQ(seen[static_cast<std::size_t>(t)], 1) << child << " task " << t;
  }

  static testsupport::PostgresServer* g_server;
  static std::string g_why_not;
  std::string db_;
  testsupport::TestFolder dir_{"server_record"};
};
testsupport::PostgresServer* ServerRecord::g_server = nullptr;
std::string ServerRecord::g_why_not;

TEST(ServerUri, PasswordsAndBadAddressesAreRefused) {
  struct Case {
    const char* uri;
    const char* problem;  // a part of the message; empty: usable
  } cases[] = {
      {"postgresql://lehrer@schule.example:5433/mathe", ""},
      {"postgres://schule.example/mathe?sslmode=require", ""},
      {"postgresql://lehrer:geheim@schule.example/mathe", "carries a password"},
      {"postgresql://lehrer@schule.example/mathe?password=geheim", "carries a password"},
      {"postgresql://schule.example/mathe?farbe=blau", "is not valid"},
  };
  for (const Case& c : cases) {
    const std::string problem = server::UriProblem(c.uri);
    if (std::string(c.problem).empty())
      EXPECT_EQ(problem, "") << c.uri;
    else
      EXPECT_NE(problem.find(c.problem), std::string::npos) << c.uri << ": " << problem;
    EXPECT_EQ(problem.find("geheim"), std::string::npos) << problem;
  }
  EXPECT_TRUE(server::IsServerUri("postgres://h/db"));
  EXPECT_FALSE(server::IsServerUri("verlauf.sqlite"));
}

TEST_F(ServerRecord, AnswersArriveWholeAndAnIdSentTwiceIsStoredOnce) {
  std::ostringstream err;
  Answer named = Make("Jürgen", kDay0_us, 1, kDay0_us + 5, 3, false, Stage::FirstTry);
  named.question = "(12 - 4) · 3 = ";
  named.seconds = 0.1;
  named.id = "0123456789abcdef0123456789abcdef";
  const Answer unnamed = Make("", kDay0_us, 2, kDay0_us + 9, 3, true, Stage::AfterRepeat);
  {
    server::Store store(Uri(), err, Options());
    store.Write(named);
    store.Write(named);
    store.Write(unnamed);
    EXPECT_TRUE(store.WaitSent(10'000));
  }
  server::Store again(Uri(), err, Options());
  again.Write(named);
  EXPECT_TRUE(again.WaitSent(10'000));

  const std::vector<Answer> rows = All();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], named);
  Answer expected = unnamed;
  expected.id = rows[1].id;  // given on writing
  EXPECT_EQ(rows[1], expected);
  EXPECT_EQ(rows[1].id.size(), 32u);
  EXPECT_EQ(err.str(), "");
}

TEST_F(ServerRecord, AQueueThatCannotBeAFileWaitsInMemory) {
  std::ostringstream err;
  server::StoreOptions o = Options();
  o.queue = dir_.Path();  // a folder
  {
    server::Store store(Uri(), err, o);
    store.Write(Make("Anna", kDay0_us, 1, kDay0_us, 1, true, Stage::FirstTry));
    EXPECT_TRUE(store.WaitSent(10'000));
  }
  EXPECT_EQ(All().size(), 1u);
  const std::string said = err.str();
  EXPECT_NE(said.find("in memory"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(ServerRecord, EightWritersAtOnceMakeTheTablesAndLoseNothing) {
  constexpr int kTasks = 150;
  std::vector<std::thread> writers;
  std::vector<std::ostringstream> errs(8);
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&, w] {
      server::StoreOptions o = Options();
      o.queue = dir_ / ("queue" + std::to_string(w) + ".sqlite");
      server::Store store(Uri(), errs[static_cast<std::size_t>(w)], o);
      for (int t = 1; t <= kTasks; ++t)
        store.Write(Make("Kind " + std::to_string(w), kDay0_us + w, t, kDay0_us + t, 1, true,
                         Stage::FirstTry));
    });
  }
  for (std::thread& t : writers) t.join();
  const std::vector<Answer> rows = All();
  EXPECT_EQ(rows.size(), 8u * kTasks);
  for (int w = 0; w < 8; ++w) {
    ExpectEachOnce(rows, "Kind " + std::to_string(w), kTasks);
    EXPECT_EQ(errs[static_cast<std::size_t>(w)].str(), "");
  }
}

TEST_F(ServerRecord, AServerAwayMidSessionGetsEveryAnswerOnceWhenBack) {
  std::ostringstream err;
  {
    server::Store store(Uri(), err, Options());
    int task = 0;
    for (; task < 10; ++task)
      store.Write(Make("Anna", kDay0_us, task + 1, kDay0_us + task, 1, true, Stage::FirstTry));
    ASSERT_TRUE(store.WaitSent(10'000));
    ASSERT_TRUE(g_server->Stop());
    for (; task < 20; ++task)
      store.Write(Make("Anna", kDay0_us, task + 1, kDay0_us + task, 1, true, Stage::FirstTry));
    EXPECT_FALSE(store.WaitSent(300));
    ASSERT_TRUE(g_server->Restart());
    for (; task < 30; ++task)
      store.Write(Make("Anna", kDay0_us, task + 1, kDay0_us + task, 1, true, Stage::FirstTry));
    EXPECT_TRUE(store.WaitSent(20'000));
  }
  const std::vector<Answer> rows = All();
  EXPECT_EQ(rows.size(), 30u);
  ExpectEachOnce(rows, "Anna", 30);
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_LT(rows[i - 1].at_us, rows[i].at_us);
  const std::string said = err.str();
  EXPECT_NE(said.find("are kept in"), std::string::npos) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

TEST_F(ServerRecord, AnswersKeptWhileAwayAreSentAtTheNextStart) {
  std::ostringstream err;
  ASSERT_TRUE(g_server->Stop());
  {
    server::StoreOptions o = Options();
    o.close_wait_ms = 200;
    server::Store store(Uri(), err, o);
    for (int task = 1; task <= 5; ++task)
      store.Write(Make("Ben", kDay0_us, task, kDay0_us + task, 1, true, Stage::FirstTry));
  }
  ASSERT_TRUE(g_server->Restart());
  {
    server::Store store(Uri(), err, Options());
    EXPECT_TRUE(store.WaitSent(20'000));
  }
  ExpectEachOnce(All(), "Ben", 5);
  EXPECT_EQ(All().size(), 5u);
}

// Answers kept for a server that has moved are not sent to another; a program started with
// another address says, once, that they wait and for whom.
TEST_F(ServerRecord, AnswersKeptForAnotherAddressAreNamedNotSent) {
  const std::string old_uri = "postgresql://postgres@127.0.0.1:1/alt";  // nothing listens
  std::ostringstream err;
  {
    server::StoreOptions o = Options();
    o.close_wait_ms = 50;
    server::Store store(old_uri, err, o);
    for (int task = 1; task <= 3; ++task)
      store.Write(Make("Ben", kDay0_us, task, kDay0_us + task, 1, true, Stage::FirstTry));
  }
  std::ostringstream said;
  {
    server::Store store(Uri(), said, Options());
    store.Write(Make("Anna", kDay0_us, 1, kDay0_us, 1, true, Stage::FirstTry));
    EXPECT_TRUE(store.WaitSent(10'000));
  }
  const std::vector<Answer> rows = All();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].child, "Anna");
  const std::string text = said.str();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
  EXPECT_NE(text.find("3 answers"), std::string::npos) << text;
  EXPECT_NE(text.find("--verlauf " + old_uri), std::string::npos) << text;
}

TEST_F(ServerRecord, PupilsMayOnlyAddAndTeachersOnlyRead) {
  std::ostringstream err;
  ASSERT_EQ(server::SetUpTables(Uri(), err), 0) << err.str();
  // The roles as README gives them.
  Admin("DROP ROLE IF EXISTS schueler_" + db_ + ", lehrer_" + db_);
  Admin("CREATE ROLE schueler_" + db_ + " LOGIN; CREATE ROLE lehrer_" + db_ + " LOGIN");
  Admin("GRANT INSERT ON ziffel_answers TO schueler_" + db_ +
            "; GRANT SELECT ON ziffel_schema TO schueler_" + db_ +
            "; GRANT SELECT ON ziffel_answers, ziffel_schema TO lehrer_" + db_,
        db_);
  Answer a = Make("Anna", kDay0_us, 1, kDay0_us, 1, true, Stage::FirstTry);
  a.id = "00000000000000000000000000000001";
  {
    server::Store pupil(Uri("schueler_" + db_), err, Options());
    pupil.Write(a);
    pupil.Write(a);  // the same id again: the conflict needs no more right
    pupil.Write(Make("Ben", kDay0_us, 1, kDay0_us + 1, 1, true, Stage::FirstTry));
    EXPECT_TRUE(pupil.WaitSent(10'000));
  }
  EXPECT_EQ(err.str(), "");
  std::string error;
  EXPECT_FALSE(server::ReadAnswers(Uri("schueler_" + db_), INT64_MIN, INT64_MAX, error));
  EXPECT_NE(error.find("permission denied"), std::string::npos) << error;
  EXPECT_FALSE(server::ReadChildSums(Uri("schueler_" + db_), INT64_MIN, INT64_MAX, error));
  EXPECT_EQ(All("lehrer_" + db_).size(), 2u);

  // Without the tables a pupil's role cannot make them: the answers wait, with one line.
  const std::string other = db_ + "_leer";
  Admin("DROP DATABASE IF EXISTS " + other);
  Admin("CREATE DATABASE " + other);
  std::ostringstream waiting;
  {
    server::StoreOptions o = Options();
    o.close_wait_ms = 200;
    server::Store pupil(g_server->Uri("schueler_" + db_, other), waiting, o);
    pupil.Write(a);
    EXPECT_FALSE(pupil.WaitSent(300));
  }
  EXPECT_NE(waiting.str().find("--einrichten"), std::string::npos) << waiting.str();
}

TEST_F(ServerRecord, ChildSumsCountTasksDaysHalvesAndTheHelpedTasks) {
  std::ostringstream err;
  std::vector<Answer> answers;
  // Anna, day 0, one session: topic 4 with three tasks (right; wrong then right; right), topic 7
  // with one task that needed the solution (two wrong, then right).
  const std::int64_t s1 = kDay0_us + 9 * 3'600'000'000;
  answers.push_back(Make("Anna", s1, 1, s1 + 10'000'000, 4, true, Stage::FirstTry));
  answers.push_back(Make("Anna", s1, 2, s1 + 20'000'000, 4, false, Stage::FirstTry));
  answers.push_back(Make("Anna", s1, 2, s1 + 25'000'000, 4, true, Stage::AfterRepeat));
  answers.push_back(Make("Anna", s1, 3, s1 + 30'000'000, 7, false, Stage::FirstTry));
  answers.push_back(Make("Anna", s1, 3, s1 + 35'000'000, 7, false, Stage::AfterRepeat));
  answers.push_back(Make("Anna", s1, 3, s1 + 40'000'000, 7, true, Stage::AfterSolution));
  answers.push_back(Make("Anna", s1, 4, s1 + 50'000'000, 4, true, Stage::FirstTry));
  // Anna, day 1: topic 4, one wrong and one right task; Ben, day 1: one right task.
  const std::int64_t s2 = kDay0_us + kDay_us + 8 * 3'600'000'000;
  answers.push_back(Make("Anna", s2, 1, s2 + 60'000'000, 4, false, Stage::FirstTry));
  answers.push_back(Make("Anna", s2, 1, s2 + 70'000'000, 4, true, Stage::AfterRepeat));
  answers.push_back(Make("Anna", s2, 2, s2 + 120'000'000, 4, true, Stage::FirstTry));
  answers.push_back(Make("Ben", s2, 1, s2 + 30'000'000, 4, true, Stage::FirstTry));
  {
    server::Store store(Uri(), err, Options());
    for (const Answer& a : answers) store.Write(a);
    ASSERT_TRUE(store.WaitSent(10'000));
  }
  std::string error;
  const auto sums = server::ReadChildSums(Uri(), INT64_MIN, INT64_MAX, error);
  ASSERT_TRUE(sums) << error;
  ASSERT_EQ(sums->size(), 2u);
  const server::ChildSums& anna = (*sums)[0];
  EXPECT_EQ(anna.child, "Anna");
  // Topic 4: tasks right, wrong, right | wrong, right in order; the first half is two tasks,
  // and ends inside the first session.
  ASSERT_EQ(anna.topics.size(), 2u);
  EXPECT_EQ(anna.topics[0].topic, 4);
  EXPECT_EQ(anna.topics[0].tasks, 5);
  EXPECT_EQ(anna.topics[0].first_right, 3);
  EXPECT_EQ(anna.topics[0].early_tasks, 2);
  EXPECT_EQ(anna.topics[0].early_first_right, 1);
  EXPECT_EQ(anna.topics[1].topic, 7);
  EXPECT_EQ(anna.topics[1].tasks, 1);
  EXPECT_EQ(anna.topics[1].first_right, 0);
  EXPECT_EQ(anna.topics[1].early_tasks, 0);
  ASSERT_EQ(anna.days.size(), 2u);
  EXPECT_EQ(anna.days[0].day_us, kDay0_us);
  EXPECT_EQ(anna.days[0].tasks, 4);
  EXPECT_EQ(anna.days[0].errors, 2);
  EXPECT_DOUBLE_EQ(anna.days[0].minutes, 50.0 / 60);
  EXPECT_EQ(anna.days[1].day_us, kDay0_us + kDay_us);
  EXPECT_EQ(anna.days[1].tasks, 2);
  EXPECT_EQ(anna.days[1].errors, 1);
  EXPECT_DOUBLE_EQ(anna.days[1].minutes, 2.0);
  EXPECT_EQ(anna.last_us, s2 + 120'000'000);
  ASSERT_EQ(anna.helped.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    Answer expected = answers[3 + i];
    expected.id = anna.helped[i].id;
    EXPECT_EQ(anna.helped[i], expected);
  }
  EXPECT_EQ((*sums)[1].child, "Ben");
  EXPECT_TRUE((*sums)[1].helped.empty());

  // A period: day 1 only.
  const auto later = server::ReadChildSums(Uri(), kDay0_us + kDay_us, kDay0_us + 2 * kDay_us, error);
  ASSERT_TRUE(later) << error;
  ASSERT_EQ(later->size(), 2u);
  EXPECT_EQ((*later)[0].topics.at(0).tasks, 2);
  EXPECT_EQ((*later)[0].topics.at(0).early_first_right, 0);
  EXPECT_TRUE((*later)[0].helped.empty());
}

}  // namespace
