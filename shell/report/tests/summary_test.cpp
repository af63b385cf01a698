// The report counted in the record against the report built from every answer in memory: the
// same text, HTML and PDF for the same answers, over periods, children, several records and a
// school's server.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <random>
#include <regex>
#include <sstream>

#include "shell/record/record.h"
#include "shell/record/record_intern.h"
#include "shell/record/server/server.h"
#include "shell/report/report.h"
#include "shell/report/tests/fixture.h"
#include "testsupport/postgres_server.h"
#include "testsupport/testsupport.h"

namespace {

using report::Day;
using report::testing::AddTask;

const std::vector<int> kTopics = {11, 21, 41, 52, 12, 13};
// Tasks and facts that repeat, in several forms (one with trailing blanks, one without).
const std::vector<std::pair<std::string, std::string>> kQuestions = {
    {"7 x 8 = ", "56"},
    {"7 x 8 =", "56"},
    {"Wenn a x 8 = 56, so a = ", "7"},
    {"64 - 5  ?  55", ">"},
    {"45 + 38 = ", "83"},
    {"(3 + 4) x 2 = ", "14"},
    {"32 - 6 = ", "26"},
    {"Wenn 32 - b = 26, so b = ", "6"}};

// Answers of three children (one unnamed) over nine days: tasks right at once, after one or two
// wrong answers, left after one or two; sessions that run past midnight, with a task across it;
// a task of a topic in sessions of another.
std::vector<record::Answer> VariedAnswers() {
  std::vector<record::Answer> rows;
  std::mt19937 random(20270103);
  const std::vector<std::string> children = {"Ben", "", "Anna"};
  for (int d = 0; d < 9; ++d) {
    const Day day{2026, 12, 20 + d};
    for (int s = 0; s < 3; ++s) {
      const std::string& child = children[static_cast<std::size_t>(d + s) % children.size()];
      // The night's sixth task straddles midnight.
      const int hour = s == 2 ? 23 : 8 + 5 * s;
      const int offset_s = s == 2 ? 2997 : 0;
      const int tasks = 6 + static_cast<int>(random() % 14);
      for (int t = 1; t <= tasks; ++t) {
        const auto& [question, solution] = kQuestions[random() % kQuestions.size()];
        const int topic =
            kTopics[(static_cast<std::size_t>(d) + (t % 4 == 0 ? 1 : 0)) % kTopics.size()];
        std::vector<std::string> typed;
        switch (s == 2 && t == 6 ? 3 : random() % 8) {
          case 0:
            typed = {"1"};
            break;  // left after a wrong answer
          case 1:
            typed = {"1", "2"};
            break;  // left after two
          case 2:
            typed = {"1", solution};
            break;
          case 3:
            typed = {"1", "2", solution};
            break;  // the solution shown
          case 4:
            typed = {"1", "2", "3", solution};
            break;
          default:
            typed = {solution};
            break;
        }
        AddTask(rows, day, hour, t, topic, question, solution, typed, offset_s + 100 * t, 1 + t % 3,
                child);
      }
    }
  }
  for (std::size_t i = 0; i < rows.size(); ++i) {
    char id[33];
    std::snprintf(id, sizeof id, "%032zx", i + 1);
    rows[i].id = id;
  }
  return rows;
}

void Write(const std::filesystem::path& path, const std::vector<record::Answer>& rows) {
  std::ostringstream err;
  ASSERT_TRUE(record::OpenRecord(path, err)) << err.str();
  for (const record::Answer& a : rows) record::RecordAnswer(a);
  record::CloseRecord();
  ASSERT_EQ(err.str(), "");
}

// Answers kept at a program's end beside the record, in the form the record writes.
void WriteWaiting(const std::filesystem::path& record, const std::vector<record::Answer>& rows) {
  std::string text = "ziffel wartende Antworten 1\n";
  for (const record::Answer& a : rows) {
    for (const std::string& field :
         {a.id, a.child, std::to_string(a.session_us), std::to_string(a.task),
          std::to_string(a.at_us), std::to_string(a.topic), std::to_string(a.variant), a.question,
          a.typed, a.solution, std::string(a.right ? "1" : "0"),
          std::to_string(static_cast<int>(a.stage)), std::string("5")})
      text += field + '\t';
    text.back() = '\n';
  }
  testsupport::WriteAll(record.string() + ".wartend-0123", text);
}

// A PDF without the second it was made in.
std::string WithoutDate(std::string pdf) {
  return std::regex_replace(pdf, std::regex("/CreationDate \\(D:[0-9Z+'-]*\\)"), "");
}

struct Case {
  const char* what;
  std::optional<Day> since, until;
  std::optional<std::string> child;
  bool for_class;
};

const std::vector<Case> kCases = {
    {"everything", std::nullopt, std::nullopt, std::nullopt, false},
    {"the class", std::nullopt, std::nullopt, std::nullopt, true},
    {"a period cutting through a night's session", Day{2026, 12, 22}, Day{2026, 12, 25},
     std::nullopt, true},
    {"one day, after a night's session", Day{2026, 12, 23}, Day{2026, 12, 23}, std::nullopt, false},
    {"one child", std::nullopt, std::nullopt, std::string("Anna"), false},
    {"the unnamed child since a day", Day{2026, 12, 24}, std::nullopt, std::string(), false},
    {"a child with no answers", std::nullopt, std::nullopt, std::string("Carla"), false},
};

// The report counted from `paths` against the one built from their answers in memory, for every
// case: text, HTML and PDF.
void ExpectTheReportsInMemory(const std::vector<std::filesystem::path>& paths,
                              const std::filesystem::path& folder) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(paths.size()) + " records from " +
                 paths.front().filename().string());
    const std::int64_t from = c.since ? report::DayStart_us(*c.since) : INT64_MIN;
    const std::int64_t to = c.until ? report::DayStart_us(*c.until) + 86'400'000'000 : INT64_MAX;
    std::string error;
    const auto answers = record::ReadAnswers(paths, from, to, c.child, error);
    ASSERT_TRUE(answers) << error;
    const auto summary = record::ReadSummary(paths, from, to, c.child, error);
    ASSERT_TRUE(summary) << error;
    const report::ReportDocument expected =
        report::BuildReportDocument(*answers, c.since, c.until, c.for_class);
    const report::ReportDocument counted =
        report::BuildReportDocument(*summary, c.since, c.until, c.for_class);
    EXPECT_EQ(report::ReportText(counted), report::ReportText(expected));
    EXPECT_EQ(report::ReportHtml(counted), report::ReportHtml(expected));
    ASSERT_TRUE(report::WriteReportPdf(expected, folder / "expected.pdf", error)) << error;
    ASSERT_TRUE(report::WriteReportPdf(counted, folder / "counted.pdf", error)) << error;
    EXPECT_TRUE(WithoutDate(testsupport::ReadAll(folder / "counted.pdf")) ==
                WithoutDate(testsupport::ReadAll(folder / "expected.pdf")))
        << "the PDFs differ";
  }
}

TEST(ReportSummary, GivesTheReportOfTheAnswersInMemory) {
  testsupport::TestFolder folder("summary");
  const std::vector<record::Answer> rows = VariedAnswers();
  ASSERT_GT(rows.size(), 300u);
  // Two machines' records that share their first third (a copy taken along), the second with
  // answers still waiting beside it, some of them in the first record as well.
  const std::size_t third = rows.size() / 3;
  std::vector<record::Answer> first(rows.begin(), rows.begin() + 2 * static_cast<long>(third));
  std::vector<record::Answer> second(rows.begin(), rows.begin() + static_cast<long>(third));
  second.insert(second.end(), rows.begin() + 2 * static_cast<long>(third), rows.end() - 20);
  std::vector<record::Answer> waiting(rows.end() - 20, rows.end());
  waiting.insert(waiting.end(), rows.begin() + 5, rows.begin() + 9);
  Write(folder / "a.sqlite", first);
  Write(folder / "b.sqlite", second);
  WriteWaiting(folder / "b.sqlite", waiting);

  const std::vector<std::vector<std::filesystem::path>> sources = {
      {folder / "a.sqlite"},
      {folder / "a.sqlite", folder / "b.sqlite"},
      {folder / "b.sqlite", folder / "a.sqlite"},
      {folder / "b.sqlite"}};
  for (const auto& paths : sources) ExpectTheReportsInMemory(paths, folder.Path());
}

// A long record is counted in stretches at once: stretches that end inside tasks and sessions,
// periods whose first task began before them, answers of one child, each as counted in one pass.
TEST(ReportSummary, CountedInStretchesGivesTheReportOfTheAnswersInMemory) {
  testsupport::TestFolder folder("summary");
  Write(folder / "a.sqlite", VariedAnswers());
  for (const unsigned stretches : {2u, 5u, 13u, 64u}) {
    SCOPED_TRACE(std::to_string(stretches) + " stretches");
    record::SetStretches(stretches);
    ExpectTheReportsInMemory({folder / "a.sqlite"}, folder.Path());
  }
  record::SetStretches(0);
}

TEST(ReportSummary, GivesTheReportOfAServersAnswersInMemory) {
  std::string why;
  const auto server = testsupport::PostgresServer::Start(why);
  if (!server) GTEST_SKIP() << why;
  testsupport::TestFolder folder("summary");
  const std::vector<record::Answer> rows = VariedAnswers();
  {
    std::ostringstream err;
    record::server::Store store(server->Uri(), err);
    for (const record::Answer& a : rows) store.Write(a);
    ASSERT_TRUE(store.WaitSent(10'000)) << err.str();
  }
  // A machine's own record that holds the first half as well.
  Write(folder / "a.sqlite", std::vector<record::Answer>(
                                 rows.begin(), rows.begin() + static_cast<long>(rows.size() / 2)));
  const std::vector<std::vector<std::filesystem::path>> sources = {
      {server->Uri()}, {folder / "a.sqlite", server->Uri()}};
  for (const auto& paths : sources) ExpectTheReportsInMemory(paths, folder.Path());
  // One server alone is read in stretches of time at once, that end inside tasks and sessions.
  for (const unsigned stretches : {1u, 3u, 11u}) {
    SCOPED_TRACE(std::to_string(stretches) + " stretches");
    record::SetStretches(stretches);
    ExpectTheReportsInMemory({server->Uri()}, folder.Path());
  }
  // A teacher's role that may hold only two connections: the stretches that get none are read
  // on the first.
  {
    PGconn* conn = PQconnectdb(server->Uri().c_str());
    PGresult* made = PQexec(conn,
                            "CREATE ROLE lehrer LOGIN CONNECTION LIMIT 2;"
                            " GRANT SELECT ON ziffel_answers, ziffel_schema TO lehrer");
    const bool ok = PQresultStatus(made) == PGRES_COMMAND_OK;
    PQclear(made);
    PQfinish(conn);
    ASSERT_TRUE(ok);
    record::SetStretches(4);
    std::string error;
    const auto answers = record::ReadAnswers({server->Uri()}, INT64_MIN, INT64_MAX, std::nullopt,
                                             error);
    const auto summary =
        record::ReadSummary({server->Uri("lehrer")}, INT64_MIN, INT64_MAX, std::nullopt, error);
    ASSERT_TRUE(answers && summary) << error;
    EXPECT_EQ(report::ReportHtml(report::BuildReportDocument(*summary, std::nullopt, std::nullopt,
                                                             true)),
              report::ReportHtml(report::BuildReportDocument(*answers, std::nullopt, std::nullopt,
                                                             true)));
  }
  record::SetStretches(0);

  // A server that cannot be reached is an error naming it.
  ASSERT_TRUE(server->Stop());
  std::string error;
  EXPECT_FALSE(record::ReadSummary({server->Uri()}, INT64_MIN, INT64_MAX, std::nullopt, error));
  EXPECT_NE(error.find(server->Uri()), std::string::npos) << error;
}

// A server's stretches each longer than a part fetched at once: three children answering at the
// same times, 9,000 answers made on the server.
TEST(ReportSummary, AServersLongStretchesGiveTheReportOfTheAnswersInMemory) {
  std::string why;
  const auto server = testsupport::PostgresServer::Start(why);
  if (!server) GTEST_SKIP() << why;
  std::ostringstream err;
  ASSERT_EQ(record::server::SetUpTables(server->Uri(), err), 0) << err.str();
  PGconn* conn = PQconnectdb(server->Uri().c_str());
  PGresult* filled = PQexec(
      conn,
      "INSERT INTO ziffel_answers (id, child, session_us, task, at_us, topic, variant, question,"
      " typed, solution, correct, stage, seconds)"
      " SELECT md5(g::text)::uuid, 'Kind ' || c, s, t, s + k * 5000000, (ARRAY[11, 21, 41, 52])"
      "  [n / 50 % 4 + 1], 1, (n % 9) || ' + 7 = ', CASE WHEN r THEN (n % 9 + 7)::text ELSE '1'"
      "  END, (n % 9 + 7)::text, r, st, 4.5"
      " FROM generate_series(0, 8999) AS g,"
      "  LATERAL (SELECT g % 3 AS c, g / 3 AS n, g / 3 % 50 AS k) AS a,"
      "  LATERAL (SELECT 1798000000000000 + n / 50 * 86400000000 + c * 1000 AS s,"
      "   CASE WHEN k < 3 THEN 1 WHEN k < 11 THEN 2 + (k - 3) / 2 ELSE k - 5 END AS t,"
      "   CASE WHEN k < 3 THEN k + 1 WHEN k < 11 THEN 1 + (k - 3) % 2 ELSE 1 END AS st,"
      "   CASE WHEN k < 3 THEN k = 2 WHEN k < 11 THEN (k - 3) % 2 = 1 ELSE n % 7 <> 0 END AS r)"
      "  AS b");
  const bool ok = PQresultStatus(filled) == PGRES_COMMAND_OK;
  PQclear(filled);
  PQfinish(conn);
  ASSERT_TRUE(ok);
  std::string error;
  const auto answers =
      record::ReadAnswers({server->Uri()}, INT64_MIN, INT64_MAX, std::nullopt, error);
  ASSERT_TRUE(answers) << error;
  ASSERT_EQ(answers->size(), 9000u);
  const report::ReportDocument expected =
      report::BuildReportDocument(*answers, std::nullopt, std::nullopt, true);
  for (const unsigned stretches : {1u, 2u}) {
    SCOPED_TRACE(std::to_string(stretches) + " stretches");
    record::SetStretches(stretches);
    const auto summary =
        record::ReadSummary({server->Uri()}, INT64_MIN, INT64_MAX, std::nullopt, error);
    ASSERT_TRUE(summary) << error;
    const report::ReportDocument counted =
        report::BuildReportDocument(*summary, std::nullopt, std::nullopt, true);
    EXPECT_EQ(report::ReportText(counted), report::ReportText(expected));
    EXPECT_EQ(report::ReportHtml(counted), report::ReportHtml(expected));
  }
  record::SetStretches(0);
}

TEST(ReportSummary, AnUnreadableRecordIsAnError) {
  testsupport::TestFolder folder("summary");
  testsupport::WriteAll(folder / "kaputt.sqlite", "not a database at all");
  for (const auto& paths : std::vector<std::vector<std::filesystem::path>>{
           {folder / "kaputt.sqlite"}, {folder / "fehlt.sqlite", folder / "kaputt.sqlite"}}) {
    std::string error;
    EXPECT_FALSE(record::ReadSummary(paths, INT64_MIN, INT64_MAX, std::nullopt, error));
    EXPECT_NE(error.find("kaputt.sqlite"), std::string::npos) << error;
  }
  std::string error;
  const auto missing =
      record::ReadSummary({folder / "fehlt.sqlite"}, INT64_MIN, INT64_MAX, std::nullopt, error);
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->children.empty());
}

}  // namespace
