// The record's database: answers in and out, schema migration, two writers at once, and the
// files it cannot use (damaged, locked, in a folder it cannot write).
#include "shell/record/record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include "shell/record/record_intern.h"
#include "shell/record/tests/answers.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using record::Answer;
using record::Stage;
using record_tests::Exec;
using record_tests::MakeAnswer;
using record_tests::ReadAll;
using record_tests::WriteSecondSchema;

// The first column of a query's first row, on a connection of the test's own; what went wrong
// instead.
std::string Query(const fs::path& path, const std::string& sql) {
  // A failed open still sets db to a handle, so the sqlite3_close at the end runs on both paths;
  // closing a null handle does nothing.
  sqlite3* db = nullptr;
  std::string result = "cannot open";
  // Read-only without the create flag: a missing file gives "cannot open" instead of a new empty
  // database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied into
    // result first. A prepare or step that fails leaves SQLite's message there, which then shows
    // up in the failed comparison.
    result = rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW
                 ? reinterpret_cast<const char*>(sqlite3_column_text(s, 0))
                 : sqlite3_errmsg(db);
    sqlite3_finalize(s);
  }
  sqlite3_close(db);
  return result;
}

// The record functions take no handle: the open record is state of the whole process, shared by
// all tests. TearDown therefore calls InitRecord after each test, also after one that an ASSERT
// cut short, and it runs before err_ and dir_ are destroyed.
class Record : public testing::Test {
 protected:
  void TearDown() override { record::InitRecord(); }
  bool Open(const fs::path& path) {
    // The fixed day makes the name of a file set aside predictable:
    // verlauf.sqlite.beschaedigt-2026-12-24.
    return record::OpenRecord(path, err_, [] { return std::string("2026-12-24"); });
  }
  // One entry per message line, so tests can check how often something was said as well as what.
  // The newline after the last message adds no empty entry.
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
  // Two folder levels are missing here, so opening has to make more than the last one.
  const fs::path path = dir_ / "neu" / "ziffel" / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  // Task 2 appears at three stages: answers to the same task must stay separate rows.
  std::vector<Answer> written = {MakeAnswer(1), MakeAnswer(2, false, Stage::FirstTry),
                                 MakeAnswer(2, false, Stage::AfterRepeat),
                                 MakeAnswer(2, true, Stage::AfterSolution)};
  // Double spaces, comparison signs, an umlaut and both kinds of quotes must come back unchanged.
  // The DROP TABLE text would break the insert if questions were pasted into the SQL.
  written[0].question = "Gilt 29 - 6  ?  22";
  written[0].typed = ">";
  written[0].solution = ">";
  written[1].question = "Wenn a + 6 = 27, so a = ?  'Ü' \"; DROP TABLE answers; --";
  for (const Answer& a : written) record::RecordAnswer(a);
  // Checked while the record is still open, because SQLite removes the log when the last
  // connection closes cleanly. ReadAll then also has to find answers that may still be in the log
  // only.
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
  // The widest possible period, so an empty result can only come from the missing file. Reading
  // must not create it either, as the last check shows.
  const auto answers = record::ReadAnswers(dir_ / "nie.sqlite", INT64_MIN, INT64_MAX, error);
  ASSERT_TRUE(answers);
  EXPECT_TRUE(answers->empty());
  EXPECT_FALSE(fs::exists(dir_ / "nie.sqlite"));
}

TEST_F(Record, MigratesTheFirstSchemaKeepingItsRows) {
  const fs::path path = dir_ / "alt.sqlite";
  // One row in the oldest layout, which has neither an answer id nor a child. Version 1 in
  // user_version is what tells OpenRecord to migrate; the migration has to fill in both values, as
  // the checks on rows[0] show.
  Exec(path, std::string(record_tests::kFirstTable) +
       "INSERT INTO answers VALUES (1, 10, 1, 20, '1970-01-01 00:00:00', 12, 1, '30 + 6 = ', '36',"
       " '36', 1, 1, 1.5);"
       "PRAGMA user_version = 1;");
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(3));
  record::CloseRecord();
  const std::vector<Answer> rows = ReadAll(path);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].question, "30 + 6 = ");
  EXPECT_EQ(rows[0].child, "") << "the unnamed child";
  EXPECT_TRUE(std::regex_match(rows[0].id, std::regex("[0-9a-f]{32}"))) << rows[0].id;
  // An answer written after the migration comes back equal in every field, so the migrated table
  // takes the new columns too.
  EXPECT_EQ(rows[1], MakeAnswer(3));
  EXPECT_EQ(Query(path, "PRAGMA user_version"), std::to_string(record::kSchemaVersion));
  EXPECT_EQ(Query(path, "SELECT count(*) FROM sqlite_master WHERE name = 'answers_at'"), "1");
}

TEST(RecordIds, AreFreshRandom128BitHex) {
  std::set<std::string> ids;
  // 32 hex digits of 4 bits make 128 bits. Among 1000 such random ids a repeat is practically
  // impossible, so one repeat means the generator is not random enough.
  for (int i = 0; i < 1000; ++i) {
    const std::string id = record::NewAnswerId();
    ASSERT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}"))) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

TEST_F(Record, CopiesOfAnOlderRecordMergeWithoutTwins) {
  // One record copied to a stick before the update: the copy on the machine is migrated, the
  // stick's stays as it was and is only read.
  WriteSecondSchema(dir_ / "rechner.sqlite");
  // Copied before the first Open, so both files hold the same two rows without ids. Only
  // rechner.sqlite is migrated and given a third answer afterwards.
  fs::copy_file(dir_ / "rechner.sqlite", dir_ / "stick.sqlite");
  ASSERT_TRUE(Open(dir_ / "rechner.sqlite"));
  Answer later = MakeAnswer(7);
  later.child = "Anna";
  record::RecordAnswer(later);
  record::CloseRecord();
  std::string error;
  // 2 rows from the stick and 3 from the migrated file must give 3, not 5. That works only if
  // reading the old file and migrating its copy arrive at the same id for the same row, so ids of
  // old rows have to follow from their content; random ones would produce twins.
  const auto merged = record::ReadAnswers({dir_ / "stick.sqlite", dir_ / "rechner.sqlite"},
                                          INT64_MIN, INT64_MAX, std::nullopt, error);
  ASSERT_TRUE(merged) << error;
  ASSERT_EQ(merged->size(), 3u);
  EXPECT_EQ((*merged)[0].typed, "35");
  EXPECT_EQ((*merged)[1].typed, "36");
  EXPECT_EQ((*merged)[2], later);
  const std::vector<Answer> migrated = ReadAll(dir_ / "rechner.sqlite");
  ASSERT_EQ(migrated.size(), 3u);
  EXPECT_EQ(migrated[0].id, (*merged)[0].id);
  // Two different old rows must not share an id, or merging would drop one of them.
  EXPECT_NE(migrated[0].id, migrated[1].id);
}

TEST_F(Record, SeveralRecordsReadTogetherEachAnswerOnceByChild) {
  auto answer = [](int n, const std::string& child) {
    Answer a = MakeAnswer(n);
    a.child = child;
    return a;
  };
  ASSERT_TRUE(Open(dir_ / "a.sqlite"));
  for (const Answer& a : {answer(1, "Anna"), answer(2, ""), answer(3, "Ben")})
    record::RecordAnswer(a);
  // The first record is not closed before the second is opened: OpenRecord has to switch over, and
  // the next answers must land in b.sqlite.
  ASSERT_TRUE(Open(dir_ / "b.sqlite"));
  for (const Answer& a : {answer(4, "Anna"), answer(1, "Anna"), answer(5, "Jörg")})
    record::RecordAnswer(a);
  record::CloseRecord();
  // No child means everyone, while an empty name means just the unnamed child. Task 1 is in both
  // files with the same id, so "Anna" gives 1 and 4, not 1, 4, 1. The order follows the tasks and
  // not the files: b.sqlite was written as 4, 1, 5. The missing nie.sqlite counts as empty.
  const struct {
    std::optional<std::string> child;
    std::vector<int> tasks;
  } cases[] = {
      {std::nullopt, {1, 2, 3, 4, 5}}, {"Anna", {1, 4}}, {"", {2}}, {"Jörg", {5}}, {"Eva", {}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto answers =
        record::ReadAnswers({dir_ / "a.sqlite", dir_ / "nie.sqlite", dir_ / "b.sqlite"}, INT64_MIN,
                            INT64_MAX, c.child, error);
    ASSERT_TRUE(answers) << error;
    std::vector<int> tasks;
    for (const Answer& a : *answers) tasks.push_back(a.task);
    EXPECT_EQ(tasks, c.tasks) << c.child.value_or("(all)");
  }
  std::string error;
  // Unlike a missing file, a damaged one fails the whole read, even though a.sqlite is readable. A
  // partial result would look like a complete one, so the error names the bad file.
  testsupport::WriteAll(dir_ / "kaputt.sqlite", "kein SQLite");
  EXPECT_FALSE(record::ReadAnswers({dir_ / "a.sqlite", dir_ / "kaputt.sqlite"}, INT64_MIN,
                                   INT64_MAX, std::nullopt, error));
  EXPECT_NE(error.find("kaputt.sqlite"), std::string::npos) << error;
}

TEST_F(Record, LeavesADatabaseOfANewerProgramAlone) {
  const fs::path path = dir_ / "neuer.sqlite";
  Exec(path, "CREATE TABLE other (x); PRAGMA user_version = 99;");
  const std::string before = testsupport::ReadAll(path);
  EXPECT_FALSE(Open(path));
  // After a refused Open, recording must be a silent no-op: the file keeps its bytes, and the one
  // error line is the one from Open.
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
    // Forked before this process opens the record, because an SQLite connection must not be
    // carried across a fork. Each child opens its own.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::ostringstream err;
      // _exit skips the destructors and the rest of the test run, which belong to the parent; a
      // child that returned would go on running tests. Its status tells what failed: 3 for
      // opening, 4 for unexpected messages.
      if (!record::OpenRecord(path, err)) _exit(3);
      for (int n = 1; n <= kEach; ++n) {
        Answer a = MakeAnswer(n);
        // The program's number, 0 or 1, goes into session_us so the parent can tell the writers
        // apart. The fresh id is needed because both programs use the same task numbers, and equal
        // ids would count as one answer.
        a.session_us = program;
        a.id = record::NewAnswerId();
        record::RecordAnswer(a);
      }
      record::CloseRecord();
      // On a busy machine the other's write may outlast the short wait: answers then wait.
      std::istringstream lines(err.str());
      int others = 0;
      for (std::string line; std::getline(lines, line);) {
        if (line.find("answers wait and are written") != std::string::npos) continue;
        std::fprintf(stderr, "%s\n", line.c_str());
        ++others;
      }
      _exit(others == 0 ? 0 : 4);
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
  // The two writers may mix in any way, but each one's tasks must run 1, 2, 3 up to 300. The
  // counter is raised before the comparison, so a lost, doubled or swapped answer shows at the
  // first wrong row.
  for (const Answer& a : rows) EXPECT_EQ(a.task, ++tasks[a.session_us]) << "in order per program";
}

TEST_F(Record, SetsADamagedFileAsideAndStartsANewOne) {
  const fs::path path = dir_ / "verlauf.sqlite";
  // More than 4 KB without the SQLite header. The comparisons below use EXPECT_TRUE on ==, so a
  // failure does not print all of it.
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
  // Written only after CloseRecord, so no open connection can write its own pages over the
  // garbage.
  testsupport::WriteAll(path, garbage);
  ASSERT_TRUE(Open(path));
  // The name for that day is taken, so the second file gets "-2"; renaming onto the first would
  // destroy it.
  EXPECT_TRUE(testsupport::ReadAll(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24-2") == garbage);
  EXPECT_TRUE(testsupport::ReadAll(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24") == garbage);
}

TEST_F(Record, AShortFileThatIsNoDatabaseIsSetAsideNotWrittenOver) {
  // An SQLite file begins with the 16 bytes "SQLite format 3" and a zero. These are shorter than
  // that, stop just before the zero, or have all 16 bytes with a wrong digit. The explicit length
  // 16 keeps the zero in the string.
  const std::string kinds[] = {"x", "SQLite format 3", std::string("SQLite format 2\0", 16),
                               "Ziffel\n"};
  for (const std::string& bytes : kinds) {
    SCOPED_TRACE(bytes);
    // A fresh folder for each kind, so the file set aside has the plain name each time and no
    // "-2".
    const testsupport::TestFolder dir("record_short");
    const fs::path path = dir / "verlauf.sqlite";
    testsupport::WriteAll(path, bytes);
    ASSERT_TRUE(record::OpenRecord(path, err_, [] { return std::string("2026-12-24"); }));
    record::RecordAnswer(MakeAnswer(1));
    record::CloseRecord();
    EXPECT_EQ(testsupport::ReadAll(dir / "verlauf.sqlite.beschaedigt-2026-12-24"), bytes);
    EXPECT_EQ(ReadAll(path), std::vector<Answer>{MakeAnswer(1)});
  }
}

TEST_F(Record, ANewRecordTakesItsPermissionsFromTheUmask) {
  for (const mode_t mask : {022, 002, 077}) {
    // The umask belongs to the whole process, so the old one is kept and put back at the end of
    // each round.
    const mode_t kept = umask(mask);
    const fs::path path = dir_ / ("u" + std::to_string(mask) + ".sqlite");
    ASSERT_TRUE(Open(path));
    record::RecordAnswer(MakeAnswer(1));
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // Mask 022 gives 0644, 002 gives 0664 and 077 gives 0600. The middle case matters most: SQLite
    // by itself creates files with 0644, which would shut out a group that the umask lets in.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    record::CloseRecord();
    umask(kept);
  }
}

// Another program's write lock on the record, held until Release.
class Holder {
 public:
  explicit Holder(const fs::path& path) {
    EXPECT_EQ(sqlite3_open(path.c_str(), &db_), SQLITE_OK);
    // In write-ahead-log mode this blocks other writers while readers go on; in rollback-journal
    // mode it blocks readers as well. The tests below use both effects.
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~Holder() { Release(); }
  // May be called early by a test and again by the destructor: the null handle makes the second
  // call do nothing.
  void Release() {
    if (db_ == nullptr) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

TEST_F(Record, ALockMakesAnswersWaitInOrderAndTheyAreWrittenWhenItIsGone) {
  const fs::path path = dir_ / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  Holder other(path);
  record::RecordAnswer(MakeAnswer(2));
  record::RecordAnswer(MakeAnswer(3));
  // Both answers are held in memory, yet the single error line checked below covers them: the lock
  // is reported when waiting begins, not for each answer.
  EXPECT_EQ(record::WaitingAnswers(), 2u);
  other.Release();
  record::RecordAnswer(MakeAnswer(4));  // the next answer takes those waiting along
  EXPECT_EQ(ReadAll(path),
            (std::vector<Answer>{MakeAnswer(1), MakeAnswer(2), MakeAnswer(3), MakeAnswer(4)}));
  EXPECT_FALSE(fs::exists(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24"));
  ASSERT_EQ(ErrLines().size(), 1u);
  EXPECT_NE(ErrLines()[0].find("is locked by another program; answers wait"), std::string::npos);

  // Without a next answer they are written at a quiet moment.
  Holder again(path);
  record::RecordAnswer(MakeAnswer(5));
  again.Release();
  // No further record call pushes the answer out here, so it has to be written in the background.
  // The loop gives that up to 500 times 10 ms, 5 seconds, and ends as soon as nothing waits.
  for (int i = 0; i < 500 && record::WaitingAnswers() > 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(record::WaitingAnswers(), 0u);
  EXPECT_EQ(ReadAll(path).size(), 5u);
}

TEST_F(Record, ALockAtTheStartIsNoDamage) {
  // A record in rollback-journal mode is not even readable while another program writes.
  const fs::path path = dir_ / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  record::CloseRecord();
  // The journal mode is stored in the file, so it lasts beyond this connection. It can be changed
  // only while nobody else has the record open, hence the CloseRecord before it.
  Exec(path, "PRAGMA journal_mode = DELETE");
  Holder other(path);
  // Opening succeeds although the file cannot be read yet. Taking the lock for damage would set a
  // good record aside; instead the answer waits and is written by CloseRecord once the lock is
  // gone.
  EXPECT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(2));
  EXPECT_EQ(record::WaitingAnswers(), 1u);
  other.Release();
  record::CloseRecord();
  EXPECT_EQ(ReadAll(path), (std::vector<Answer>{MakeAnswer(1), MakeAnswer(2)}));
  EXPECT_FALSE(fs::exists(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24"));
}

TEST_F(Record, WhatWaitsGoesToTheStateFolderWhenTheRecordsFolderTakesNoFile) {
  const fs::path path = dir_ / "schule" / "verlauf.sqlite";
  const fs::path other_path = dir_ / "daheim" / "verlauf.sqlite";  // the same name elsewhere
  const fs::path state = dir_ / "zustand";
  // The destructor puts the variable and the file creator back, also when an ASSERT leaves the
  // test early. The old value is copied, since setenv may invalidate what getenv returned.
  // Declared after the paths, it is destroyed before them, so the creator that refers to them is
  // removed first.
  struct Restore {
    std::optional<std::string> state;
    ~Restore() {
      record::SetWaitingFileCreator({});
      if (state) {
        ::setenv("XDG_STATE_HOME", state->c_str(), 1);
      } else {
        ::unsetenv("XDG_STATE_HOME");
      }
    }
  } restore{std::getenv("XDG_STATE_HOME") != nullptr
                ? std::optional<std::string>(std::getenv("XDG_STATE_HOME"))
                : std::nullopt};
  ::setenv("XDG_STATE_HOME", state.c_str(), 1);
  // Files may be made anywhere but beside the records.
  record::SetWaitingFileCreator([&](const fs::path& file) {
    // Plays a folder without write permission, also for root. errno is set before -1 is returned,
    // as open does.
    if (file.parent_path() == path.parent_path() || file.parent_path() == other_path.parent_path())
      return errno = EACCES, -1;
    return ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  });
  ASSERT_TRUE(Open(path));
  {
    // CloseRecord runs inside this block, while the lock is still held. Answer 1 cannot reach the
    // database in the time given and has to go to a waiting file, which here can only be made in
    // the state folder.
    Holder other(path);
    record::RecordAnswer(MakeAnswer(1));
    record::CloseRecord(50);
  }
  ASSERT_TRUE(Open(other_path));
  record::RecordAnswer(MakeAnswer(2));
  record::CloseRecord();
  const std::vector<fs::path> kept = record::WaitingFiles(path);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].parent_path(), state / "ziffel");
  EXPECT_TRUE(record::WaitingFiles(other_path).empty()) << "each record its own";
  ASSERT_FALSE(ErrLines().empty());
  EXPECT_NE(ErrLines().back().find((state / "ziffel").string()), std::string::npos)
      << ErrLines().back();
  EXPECT_EQ(ReadAll(path), std::vector<Answer>{MakeAnswer(1)}) << "the report counts them";

  ASSERT_TRUE(Open(path));  // the next start adds them
  record::CloseRecord();
  EXPECT_TRUE(record::WaitingFiles(path).empty());
  // ReadAll counts waiting files too, so it cannot show whether the answer has moved. Query looks
  // at the database alone: the row is now really there, and once.
  EXPECT_EQ(Query(path, "SELECT count(*) FROM answers"), "1");
}

TEST_F(Record, WhatStillWaitsAtTheEndIsAddedAtTheNextStartOnce) {
  const fs::path path = dir_ / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  {
    Holder other(path);
    record::RecordAnswer(MakeAnswer(2));
    record::RecordAnswer(MakeAnswer(3));
    // The lock outlasts the close, so answers 2 and 3 are left in a file beside the record. That
    // explains the two messages: one when waiting began, one for what still waits at the end.
    record::CloseRecord(50);
  }
  const std::vector<fs::path> kept = record::WaitingFiles(path);
  ASSERT_EQ(kept.size(), 1u);
  ASSERT_EQ(ErrLines().size(), 2u);
  EXPECT_NE(ErrLines()[1].find("2 answers wait"), std::string::npos) << ErrLines()[1];
  const std::vector<Answer> all = {MakeAnswer(1), MakeAnswer(2), MakeAnswer(3)};
  EXPECT_EQ(ReadAll(path), all) << "the report counts them already";
  // Read before the next Open, which adds the answers and removes the file.
  const std::string copy = testsupport::ReadAll(kept[0]);

  ASSERT_TRUE(Open(path));
  EXPECT_TRUE(record::WaitingFiles(path).empty());
  record::CloseRecord();
  // The same file again (a backup put back): nothing twice.
  testsupport::WriteAll(kept[0], copy);
  ASSERT_TRUE(Open(path));
  record::CloseRecord();
  EXPECT_TRUE(record::WaitingFiles(path).empty());
  EXPECT_EQ(ReadAll(path), all);
}

// A full disk: while `g_full` is set, SQLite's writes fail with ENOSPC (its unix layer's own
// replaceable system calls).
struct FullDisk {
  // SQLite calls these as plain C functions without an object, so the switch and the original
  // calls have to be static. One FullDisk at a time, therefore.
  static inline bool g_full = false;
  static inline sqlite3_syscall_ptr g_write = nullptr, g_pwrite64 = nullptr;
  static ssize_t Write(int fd, const void* data, size_t n) {
    // SQLite reads errno after a failed write to tell a full disk from other I/O errors, so it
    // must be set along with the -1.
    if (g_full) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t)>(g_write)(fd, data, n);
  }
  static ssize_t Pwrite(int fd, const void* data, size_t n, off_t at) {
    if (g_full) return errno = ENOSPC, -1;
    return reinterpret_cast<ssize_t (*)(int, const void*, size_t, off_t)>(g_pwrite64)(fd, data, n,
                                                                                    at);
  }
  // sqlite3_initialize comes first because it registers the file layer that sqlite3_vfs_find
  // returns. The originals are fetched before they are replaced; the other way round, Write and
  // Pwrite would call themselves without end.
  FullDisk() {
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    g_write = vfs->xGetSystemCall(vfs, "write");
    g_pwrite64 = vfs->xGetSystemCall(vfs, "pwrite64");
    vfs->xSetSystemCall(vfs, "write", reinterpret_cast<sqlite3_syscall_ptr>(Write));
    vfs->xSetSystemCall(vfs, "pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(Pwrite));
  }
  ~FullDisk() {
    // The switch is static and would otherwise stay on for later tests.
    g_full = false;
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    vfs->xSetSystemCall(vfs, nullptr, nullptr);  // all back to the system's
  }
};

TEST_F(Record, AFullDiskDropsAnswersKeepsTheRecordAndWritingResumes) {
  const fs::path path = dir_ / "verlauf.sqlite";
  FullDisk disk;
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(1));
  // Answers 2 and 3 are given up, not queued as with a lock, but the record stays open, so answer
  // 4 is written once there is room.
  FullDisk::g_full = true;
  record::RecordAnswer(MakeAnswer(2));
  record::RecordAnswer(MakeAnswer(3));
  EXPECT_TRUE(record::GetRecordState().open);
  FullDisk::g_full = false;
  record::RecordAnswer(MakeAnswer(4));
  record::CloseRecord();

  // Full from the start: the first read cannot make the log's shared memory (an I/O error).
  FullDisk::g_full = true;
  // Opening on a full disk still succeeds: answer 5 is lost, answer 6 is kept. Of six answers 1, 4
  // and 6 remain, with one message for 2 and 3 together and one for 5.
  EXPECT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(5));
  FullDisk::g_full = false;
  record::RecordAnswer(MakeAnswer(6));
  record::CloseRecord();

  EXPECT_EQ(ReadAll(path), (std::vector<Answer>{MakeAnswer(1), MakeAnswer(4), MakeAnswer(6)}));
  EXPECT_TRUE(record::WaitingFiles(path).empty());
  EXPECT_FALSE(fs::exists(dir_ / "verlauf.sqlite.beschaedigt-2026-12-24")) << "no damage";
  ASSERT_EQ(ErrLines().size(), 2u) << err_.str();  // one line each time it was full
  for (const std::string& line : ErrLines())
    EXPECT_NE(line.find("could not be recorded"), std::string::npos) << line;
  EXPECT_EQ(Query(path, "PRAGMA integrity_check"), "ok");
}

// Nothing under `g_folder` may be opened for writing or made, as in a read-only folder or for
// another account; root is held too.
struct NoWriteAccess {
  static inline std::string g_folder;
  static inline sqlite3_syscall_ptr g_open = nullptr;
  static int Open(const char* path, int flags, mode_t mode) {
    // Refuses a call with any of the writing or creating flags when the path begins with the
    // folder's name. Opening to read goes through, as does everything outside the folder.
    if ((flags & (O_WRONLY | O_RDWR | O_CREAT)) != 0 &&
        std::string_view(path).substr(0, g_folder.size()) == g_folder)
      return errno = EACCES, -1;
    return reinterpret_cast<int (*)(const char*, int, mode_t)>(g_open)(path, flags, mode);
  }
  explicit NoWriteAccess(const fs::path& under) {
    // Set before the call is replaced: with an empty folder name each path would match and SQLite
    // could write nowhere.
    g_folder = under.string();
    sqlite3_initialize();
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    g_open = vfs->xGetSystemCall(vfs, "open");
    vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(Open));
  }
  ~NoWriteAccess() {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    // Puts back just this one call, so other replaced calls stay as they are.
    vfs->xSetSystemCall(vfs, "open", g_open);
  }
};

TEST_F(Record, ReadingNeedsNoWriteAccess) {
  const fs::path path = dir_ / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));
  for (int n = 1; n <= 3; ++n) record::RecordAnswer(MakeAnswer(n));
  const std::vector<Answer> all = {MakeAnswer(1), MakeAnswer(2), MakeAnswer(3)};
  std::string error;
  {
    // The writer still runs: the answers are in its log, which the reader cannot share.
    ASSERT_TRUE(fs::exists(path.string() + "-wal"));
    // Limited to this block, because CloseRecord below must write again to move the log into the
    // database file.
    NoWriteAccess read_only(dir_.Path());
    const auto answers = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
    ASSERT_TRUE(answers) << error;
    EXPECT_EQ(*answers, all);
  }
  record::CloseRecord();
  // With the log gone, the second read covers the other case: the database file alone, in a folder
  // where the log's helper files cannot be made.
  ASSERT_FALSE(fs::exists(path.string() + "-wal"));
  NoWriteAccess read_only(dir_.Path());
  const auto answers = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
  ASSERT_TRUE(answers) << error;
  EXPECT_EQ(*answers, all);
  EXPECT_FALSE(fs::exists(path.string() + "-shm"));
}

TEST(RecordJournal, NetworkFileSystemsKeepARollbackJournal) {
  // Each number must lead to exactly this journal mode; 0 gives "wal". In the last row 0xFF534D42
  // turns negative as a 32-bit int and is widened with its sign to a 64-bit long, so it no longer
  // equals the plain number, yet it must give the same answer.
  const struct {
    long f_type;
    std::string_view mode;
  } cases[] = {
      {0x6969, "delete"},
      {0x517B, "delete"},
      {0xFF534D42, "delete"},
      {0xFE534D42, "delete"},
      {0x01021997, "delete"},
      {0x00C36400, "delete"},
      {0x65735546, "delete"},
      {0xEF53, "wal"},
      {0x58465342, "wal"},
      {0x9123683E, "wal"},
      {0x01021994, "wal"},
      {0, "wal"},
      {static_cast<long>(static_cast<int>(0xFF534D42)), "delete"},  // a signed 32-bit f_type
  };
  for (const auto& c : cases)
    EXPECT_EQ(record::JournalModeFor(c.f_type), c.mode) << std::hex << c.f_type;
}

TEST_F(Record, ARecordOnANetworkFileSystemKeepsARollbackJournal) {
  const fs::path path = dir_ / "verlauf.sqlite";
  ASSERT_TRUE(Open(path));  // made on a local disk, then the home folder moves to the server
  record::RecordAnswer(MakeAnswer(1));
  record::CloseRecord();
  // Set between the two opens: the file is already in write-ahead-log mode, which is stored in it,
  // so the second Open has to switch it back and not just choose a mode for new files.
  record::SetFileSystemTypeProbe([](const fs::path&) { return std::optional<long>(0x6969); });
  ASSERT_TRUE(Open(path));
  record::RecordAnswer(MakeAnswer(2));
  EXPECT_FALSE(fs::exists(path.string() + "-wal"));
  EXPECT_FALSE(fs::exists(path.string() + "-shm"));
  EXPECT_EQ(Query(path, "PRAGMA journal_mode"), "delete");
  record::CloseRecord();
  // The probe is global and would otherwise apply to later opens too.
  record::SetFileSystemTypeProbe({});
  EXPECT_EQ(ReadAll(path), (std::vector<Answer>{MakeAnswer(1), MakeAnswer(2)}));
}

// Random runs of answers, locks, full disks, damage, ends and starts: the record stays sound,
// holds every answer that was not given up to a full disk or to damage, each once, and each
// damaged file is kept aside as it was.
TEST_F(Record, RandomFaultsLoseNoAnswerAndKeepDamageAside) {
  const fs::path path = dir_ / "verlauf.sqlite";
  FullDisk disk;
  // A fixed seed gives the same series of draws in each run, so a failure can be repeated from its
  // event number. The ids and the timing of locks still differ.
  std::mt19937 random(20261224);
  std::set<std::string> kept;        // must be in the record
  std::set<std::string> uncertain;   // may have been dropped to a full disk
  std::vector<std::string> damaged;  // the bytes of each file set aside, in order
  std::unique_ptr<Holder> holder;
  int task = 0;
  bool open = Open(path);
  ASSERT_TRUE(open);
  // Each id found must be new and in exactly one of the two sets, and each id in kept must be
  // found. Ids in uncertain may be missing. An ASSERT in here leaves only the lambda, which is why
  // the loop also stops on HasFailure.
  auto check = [&](const std::string& when) {
    std::string error;
    const auto answers = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
    ASSERT_TRUE(answers) << when << ": " << error;
    std::set<std::string> found;
    for (const Answer& a : *answers) {
      EXPECT_TRUE(found.insert(a.id).second) << when << ": twice " << a.id;
      EXPECT_TRUE(kept.count(a.id) + uncertain.count(a.id) == 1) << when << ": unknown " << a.id;
    }
    for (const std::string& id : kept) EXPECT_EQ(found.count(id), 1u) << when << ": lost " << id;
  };
  for (int event = 0; event < 160 && !HasFailure(); ++event) {
    const std::string when = "event " + std::to_string(event);
    // Of 100 draws, 55 record an answer, 15 take or release the lock, 10 switch the full disk, 13
    // close and reopen, and 7 damage the file.
    const int kind = std::uniform_int_distribution<int>(0, 99)(random);
    if (kind < 55) {
      Answer a = MakeAnswer(++task);
      a.id = record::NewAnswerId();
      (FullDisk::g_full ? uncertain : kept).insert(a.id);
      record::RecordAnswer(a);
    } else if (kind < 70) {
      if (holder) {
        holder.reset();
      } else if (!FullDisk::g_full) {
        holder = std::make_unique<Holder>(path);
      }
    } else if (kind < 80) {
      FullDisk::g_full = !FullDisk::g_full;
      if (FullDisk::g_full) {
        // What is not in the file yet may be dropped from now on.
        FullDisk::g_full = false;
        // The disk counts as free during this read, so the check itself does not meet the fault.
        // ReadAnswers sees the database and the waiting files but not what is still in memory;
        // those ids move from kept to uncertain.
        std::string error;
        const auto answers = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
        ASSERT_TRUE(answers) << when << ": " << error;
        std::set<std::string> written;
        for (const Answer& a : *answers) written.insert(a.id);
        for (auto it = kept.begin(); it != kept.end();) {
          if (written.count(*it) == 0) {
            uncertain.insert(*it);
            // erase returns the next element; advancing the erased iterator would be invalid.
            it = kept.erase(it);
          } else {
            ++it;
          }
        }
        FullDisk::g_full = true;
      }
    } else if (kind < 93) {
      // A random limit, at times 0, so closing under a lock or on a full disk sometimes leaves
      // answers in a waiting file. The content is checked only without either fault, but reopening
      // must succeed with both.
      record::CloseRecord(std::uniform_int_distribution<int>(0, 60)(random));
      if (!FullDisk::g_full && !holder) {
        check(when + " (closed)");
        EXPECT_EQ(Query(path, "PRAGMA integrity_check"), "ok") << when;
      }
      open = Open(path);
      EXPECT_TRUE(open) << when << err_.str();
    } else {
      // Another program damages the closed record: its header, or its first page.
      holder.reset();
      FullDisk::g_full = false;
      record::CloseRecord(0);
      // Opening and closing moves the leftover log into the database and removes it. Otherwise
      // SQLite could lay pages from the log over the damaged ones, and the bytes kept here would
      // not be the whole record.
      if (fs::exists(path.string() + "-wal"))
        Exec(path, "SELECT count(*) FROM sqlite_master");  // a log a full disk left
      ASSERT_FALSE(fs::exists(path.string() + "-wal")) << when;
      std::string bytes = testsupport::ReadAll(path);
      // Draws 93 to 95 replace the whole file with a short text that differs by event. Draws 96 to
      // 99 keep the header and spoil bytes 100 to 107, where the first page's own header begins,
      // so the file still looks like SQLite at the start.
      if (bytes.size() < 200 || kind < 96) {
        bytes = "kaputt " + std::to_string(event);
      } else {
        std::fill(bytes.begin() + 100, bytes.begin() + 108, '\xff');
      }
      testsupport::WriteAll(path, bytes);
      damaged.push_back(bytes);
      // Only what waits beside the record survives the damage; the file's answers go aside.
      std::string waiting;
      // Ids stand as plain text in the waiting files, so searching the joined contents is enough
      // to see which answers are still owed after the damage.
      for (const fs::path& file : record::WaitingFiles(path)) waiting += testsupport::ReadAll(file);
      for (std::set<std::string>* ids : {&kept, &uncertain})
        std::erase_if(*ids,
                      [&](const std::string& id) { return waiting.find(id) == std::string::npos; });
      open = Open(path);
      EXPECT_TRUE(open) << when << err_.str();
    }
  }
  // Lock and full disk end before the last close, so that everything still in memory can be
  // written and the check may demand all of kept.
  holder.reset();
  FullDisk::g_full = false;
  record::CloseRecord();
  check("at the end");
  EXPECT_EQ(Query(path, "PRAGMA integrity_check"), "ok");
  // The first file set aside has no number and the second ends in "-2", so index n belongs to
  // number n + 1. Comparing in order shows that no later damage replaced an earlier file.
  for (std::size_t n = 0; n < damaged.size(); ++n) {
    const std::string name = "verlauf.sqlite.beschaedigt-2026-12-24" +
                             (n == 0 ? std::string() : "-" + std::to_string(n + 1));
    EXPECT_EQ(testsupport::ReadAll(dir_ / name), damaged[n]) << name;
  }
}

TEST_F(Record, AFolderItCannotWriteTurnsTheRecordOff) {
  // A folder that cannot be made (a file stands in its place) and, for a user root does not
  // override, a folder without write permission.
  testsupport::WriteAll(dir_ / "datei", "");
  fs::create_directory(dir_ / "ordner");
  // In the first place the parent is a file, so no folder can be made there; in the second the
  // path itself is a folder, which must be neither opened nor moved aside as damage.
  std::vector<fs::path> places = {dir_ / "datei" / "verlauf.sqlite", dir_ / "ordner"};
  if (geteuid() != 0) {
    fs::create_directory(dir_ / "nur-lesen");
    fs::permissions(dir_ / "nur-lesen", fs::perms::owner_read | fs::perms::owner_exec);
    places.push_back(dir_ / "nur-lesen" / "verlauf.sqlite");
  }
  for (const fs::path& path : places) {
    // Cleared for each place, so the count below means one line per failed Open and none from
    // RecordAnswer.
    err_.str("");
    EXPECT_FALSE(Open(path)) << path;
    record::RecordAnswer(MakeAnswer(1));  // nothing happens, nothing is said
    EXPECT_FALSE(record::GetRecordState().open);
    ASSERT_EQ(ErrLines().size(), 1u) << path;
    EXPECT_NE(ErrLines()[0].find("no record of answers in this run"), std::string::npos);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "ordner")) << "a folder named as the record stays";
  // The permission is given back so that the folder can be removed after the test.
  if (geteuid() != 0) fs::permissions(dir_ / "nur-lesen", fs::perms::owner_all);
}

TEST_F(Record, DefaultPathFollowsXdgDataHome) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the text xdg points to. Afterwards xdg only tells
  // whether the variable was set, so an unset one is removed again and not left empty.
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
