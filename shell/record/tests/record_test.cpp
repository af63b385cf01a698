// The record's database: answers in and out, schema migration, two writers at once, and the
// files it cannot use (damaged, locked, in a folder it cannot write).
#include "shell/record/record.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "shell/record/tests/answers.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using record::Answer;
using record::Stage;
using record_tests::MakeAnswer;
using record_tests::ReadAll;

// A statement on a connection of the test's own.
void Exec(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

class Record : public testing::Test {
 protected:
  void TearDown() override { record::InitRecord(); }
  bool Open(const fs::path& path) {
    return record::OpenRecord(path, err_, [] { return std::string("2026-12-24"); });
  }
  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    std::istringstream in(err_.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  testsupport::TestFolder dir_{"record"};
  std::ostringstream err_;
};

TEST_F(Record, KeepsEveryFieldOfEachAnswerAndCreatesItsFolder) {
  const fs::path path = dir_ / "neu" / "ziffel" / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  std::vector<Answer> written = {MakeAnswer(1), MakeAnswer(2, false, Stage::FirstTry),
                                 MakeAnswer(2, false, Stage::AfterRepeat),
                                 MakeAnswer(2, true, Stage::AfterSolution)};
  written[0].question = "Gilt 29 - 6  ?  22";
  written[0].typed = ">";
  written[0].solution = ">";
  written[1].question = "Wenn a + 6 = 27, so a = ?  'Ü' \"; DROP TABLE answers; --";
  for (const Answer& a : written) record::RecordAnswer(a);
  EXPECT_TRUE(fs::exists(path.string() + "-wal")) << "write-ahead log";
  EXPECT_EQ(ReadAll(path), written);
  EXPECT_EQ(err_.str(), "");
}

TEST_F(Record, ReadsOnlyTheAskedPeriod) {
  ASSERT_TRUE(Open(dir_ / "v.sqlite"));
  for (int n = 1; n <= 5; ++n) record::RecordAnswer(MakeAnswer(n));
  std::string error;
  const auto middle =
      record::ReadAnswers(dir_ / "v.sqlite", MakeAnswer(2).at_us, MakeAnswer(4).at_us, error);
  ASSERT_TRUE(middle);
  ASSERT_EQ(middle->size(), 2u);  // from inclusive, to exclusive
  EXPECT_EQ((*middle)[0].task, 2);
  EXPECT_EQ((*middle)[1].task, 3);
}

TEST_F(Record, AMissingFileIsAnEmptyRecord) {
  std::string error;
  const auto answers = record::ReadAnswers(dir_ / "nie.sqlite", INT64_MIN, INT64_MAX, error);
  ASSERT_TRUE(answers);
  EXPECT_TRUE(answers->empty());
  EXPECT_FALSE(fs::exists(dir_ / "nie.sqlite"));
}

TEST_F(Record, MigratesTheFirstSchemaKeepingItsRows) {
  const fs::path path = dir_ / "alt.sqlite";
  Exec(path,
       "CREATE TABLE answers (id INTEGER PRIMARY KEY, session_us INTEGER NOT NULL,"
       " task INTEGER NOT NULL, at_us INTEGER NOT NULL, at TEXT NOT NULL, topic INTEGER NOT NULL,"
       " variant INTEGER NOT NULL, question TEXT NOT NULL, typed TEXT NOT NULL,"
       " solution TEXT NOT NULL, correct INTEGER NOT NULL, stage INTEGER NOT NULL,"
       " seconds REAL NOT NULL);"
       "INSERT INTO answers VALUES (1, 10, 1, 20, '1970-01-01 00:00:00', 12, 1, '30 + 6 = ', '36',"
       " '36', 1, 1, 1.5);"
       "PRAGMA user_version = 1;");
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(3));
  record::CloseRecord();
  const std::vector<Answer> rows = ReadAll(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].question, "30 + 6 = ");
  EXPECT_EQ(rows[1], MakeAnswer(3));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &s, nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), record::kSchemaVersion);
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master WHERE name = 'answers_at'", -1, &s,
                     nullptr);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 1);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST_F(Record, LeavesADatabaseOfANewerProgramAlone) {
  const fs::path path = dir_ / "neuer.sqlite";
  Exec(path, "CREATE TABLE other (x); PRAGMA user_version = 99;");
  const std::string before = testsupport::ReadAll(path);
  EXPECT_FALSE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  EXPECT_TRUE(testsupport::ReadAll(path) == before) << "the file was changed";
  ASSERT_EQ(ErrLines().size(), 1u);
  EXPECT_NE(ErrLines()[0].find("newer"), std::string::npos);
}

TEST_F(Record, TwoProgramsWritingAtOnceLoseNothing) {
  const fs::path path = dir_ / "zwei.sqlite";
  constexpr int kEach = 300;
  std::vector<pid_t> children;
  for (int program = 0; program < 2; ++program) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::ostringstream err;
      if (!record::OpenRecord(path, err)) _exit(3);
      for (int n = 1; n <= kEach; ++n) {
        Answer a = MakeAnswer(n);
        a.session_us = program;
        record::RecordAnswer(a);
      }
      record::CloseRecord();
      if (!err.str().empty()) std::fputs(err.str().c_str(), stderr);
      _exit(err.str().empty() ? 0 : 4);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  const std::vector<Answer> rows = ReadAll(path);
  ASSERT_EQ(rows.size(), 2u * kEach);
  int tasks[2] = {0, 0};
  for (const Answer& a : rows) EXPECT_EQ(a.task, ++tasks[a.session_us]) << "in order per program";
}

TEST_F(Record, SetsADamagedFileAsideAndStartsANewOne) {
  const fs::path path = dir_ / "verlauf.sqlite";
  const std::string garbage = std::string(4096, 'Z') + "kein SQLite";
  testsupport::WriteAll(path, garbage);
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  EXPECT_EQ(ReadAll(path), std::vector<Answer>{MakeAnswer(1)});
  EXPECT_TRUE(testsupport::ReadAll(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24") == garbage);
  ASSERT_EQ(ErrLines().size(), 1u);
  EXPECT_NE(ErrLines()[0].find("set aside as verlauf.sqlite.beschaedigt-2026-12-24"),
            std::string::npos);

  // Damaged again the same day: the first one set aside stays.
  record::CloseRecord();
  testsupport::WriteAll(path, garbage);
  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(testsupport::ReadAll(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24-2") == garbage);
  EXPECT_TRUE(testsupport::ReadAll(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24") == garbage);
}

TEST_F(Record, ADatabaseLockedTooLongIsSetAsideAndTheAnswerKept) {
  const fs::path path = dir_ / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  record::RecordAnswer(MakeAnswer(2));  // waits out the busy timeout
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ReadAll(path), std::vector<Answer>{MakeAnswer(2)});
  EXPECT_EQ(ReadAll(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24"),
            std::vector<Answer>{MakeAnswer(1)});
  ASSERT_EQ(ErrLines().size(), 1u);
  EXPECT_NE(ErrLines()[0].find("locked"), std::string::npos);
}

TEST_F(Record, AFolderItCannotWriteTurnsTheRecordOff) {
  // A folder that cannot be made (a file stands in its place) and, for a user root does not
  // override, a folder without write permission.
  testsupport::WriteAll(dir_ / "datei", "");
  fs::create_directory(dir_ / "ordner");
  std::vector<fs::path> places = {dir_ / "datei" / "verlauf.sqlite", dir_ / "ordner"};
  if (geteuid() != 0) {
    fs::create_directory(dir_ / "nur-lesen");
    fs::permissions(dir_ / "nur-lesen", fs::perms::owner_read | fs::perms::owner_exec);
    places.push_back(dir_ / "nur-lesen" / "verlauf.sqlite");
  }
  for (const fs::path& path : places) {
    err_.str("");
    EXPECT_FALSE(Open(path)) << path;
    record::RecordAnswer(MakeAnswer(1));  // nothing happens, nothing is said
    EXPECT_FALSE(record::GetRecordState().open);
    ASSERT_EQ(ErrLines().size(), 1u) << path;
    EXPECT_NE(ErrLines()[0].find("no record of answers in this run"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "ordner")) << "a folder named as the record stays";
  if (geteuid() != 0) fs::permissions(dir_ / "nur-lesen", fs::perms::owner_all);
}

TEST_F(Record, DefaultPathFollowsXdgDataHome) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const std::string kept = xdg ? xdg : "";
  setenv("XDG_DATA_HOME", "/daten", 1);
  EXPECT_EQ(record::DefaultRecordPath(), fs::path("/daten/ziffel/verlauf.sqlite"));
  setenv("XDG_DATA_HOME", "relativ", 1);  // not absolute: ignored
  setenv("HOME", "/home/kind", 1);
  EXPECT_EQ(record::DefaultRecordPath(), fs::path("/home/kind/.local/share/ziffel/verlauf.sqlite"));
  if (xdg) {
    setenv("XDG_DATA_HOME", kept.c_str(), 1);
  } else {
    unsetenv("XDG_DATA_HOME");
  }
}

}  // namespace
