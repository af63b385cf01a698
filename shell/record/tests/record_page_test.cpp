// Adding another record's answers ("Verlauf laden"): each answer once by its id, however often
// the file is loaded, from a desktop's record in write-ahead-log mode and an older record too;
// files that are no record change nothing. And the page's signal after each committed write.
#include "shell/record/record_page.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "shell/record/record.h"
#include "shell/record/tests/answers.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using record::Answer;
using record_tests::MakeAnswer;
using record_tests::ReadAll;
using record_tests::WriteSecondSchema;

class AddAnswers : public testing::Test {
 protected:
  void TearDown() override { record::InitRecord(); }
  // A record at path holding answers, closed again (as a desktop leaves it: write-ahead log).
  void MakeRecord(const fs::path& path, const std::vector<Answer>& answers) {
    ASSERT_TRUE(record::OpenRecord(path, err_));
    for (const Answer& a : answers) record::RecordAnswer(a);
    record::CloseRecord();
  }
  void OpenKept(const std::vector<Answer>& answers) {
    MakeRecord(kept_, answers);
    ASSERT_TRUE(record::OpenRecord(kept_, err_));
  }
  testsupport::TestFolder dir_{"record_page"};
  fs::path kept_ = dir_ / "verlauf.sqlite";
  std::ostringstream err_;
};

TEST_F(AddAnswers, EachAnswerOnceByItsIdHoweverOftenTheFileIsLoaded) {
  Answer again = MakeAnswer(2);
  again.id = record::NewAnswerId();  // the same task answered alike once more: another answer
  Answer anna = MakeAnswer(4);
  anna.child = "Anna";
  const fs::path other = dir_ / "tablet.sqlite";
  MakeRecord(other, {MakeAnswer(2), MakeAnswer(3, false), again, anna});
  OpenKept({MakeAnswer(1), MakeAnswer(2)});

  std::string error;
  EXPECT_EQ(record::AddAnswersFrom(other, error), 3) << error;
  EXPECT_EQ(record::AddAnswersFrom(other, error), 0) << error;
  EXPECT_EQ(ReadAll(kept_),
            (std::vector<Answer>{MakeAnswer(1), MakeAnswer(2), MakeAnswer(3, false), again, anna}));
  EXPECT_EQ(ReadAll(other).size(), 4u) << "the loaded file keeps its answers";
}

TEST_F(AddAnswers, AnOlderRecordMeetsItsMigratedCopyWithoutTwins) {
  // A tablet's record from before answers had ids, and this device's copy of it, migrated.
  const fs::path old = dir_ / "alt.sqlite";
  WriteSecondSchema(old);
  fs::copy_file(old, kept_);
  ASSERT_TRUE(record::OpenRecord(kept_, err_));
  std::string error;
  EXPECT_EQ(record::AddAnswersFrom(old, error), 0) << error;
  EXPECT_EQ(ReadAll(kept_).size(), 2u);

  const fs::path fresh = dir_ / "neu.sqlite";
  ASSERT_TRUE(record::OpenRecord(fresh, err_));
  EXPECT_EQ(record::AddAnswersFrom(old, error), 2) << error;
  EXPECT_EQ(record::AddAnswersFrom(old, error), 0) << error;
  EXPECT_EQ(ReadAll(fresh), ReadAll(kept_));
}

TEST_F(AddAnswers, FilesThatAreNoRecordChangeNothing) {
  OpenKept({MakeAnswer(1)});
  const fs::path text = dir_ / "brief.txt";
  std::ofstream(text) << "Liebe Oma, ich rechne jeden Tag.\n";
  const fs::path empty = dir_ / "leer.sqlite";
  std::ofstream{empty};
  struct Case {
    fs::path file;
    bool refused;
  };
  for (const Case& c : {Case{text, true}, Case{dir_ / "fehlt.sqlite", true}, Case{dir_.Path(), true},
                        Case{empty, false}}) {
    std::string error;
    const std::optional<int> added = record::AddAnswersFrom(c.file, error);
    EXPECT_EQ(!added.has_value(), c.refused) << c.file;
    if (added) {
      EXPECT_EQ(*added, 0) << c.file;
    } else {
      EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
    }
  }
  EXPECT_EQ(ReadAll(kept_), std::vector<Answer>{MakeAnswer(1)});
}

TEST_F(AddAnswers, NeedsAnOpenRecord) {
  const fs::path other = dir_ / "tablet.sqlite";
  MakeRecord(other, {MakeAnswer(1)});
  std::string error;
  EXPECT_FALSE(record::AddAnswersFrom(other, error).has_value());
  EXPECT_FALSE(error.empty());
}

int g_commits = 0;

TEST_F(AddAnswers, EveryCommittedWriteIsSignalled) {
  record::OnEveryCommit([] { ++g_commits; });
  OpenKept({});
  const int before = g_commits;
  record::RecordAnswer(MakeAnswer(1));
  EXPECT_EQ(g_commits, before + 1);
  record::RecordAnswer(MakeAnswer(2));
  EXPECT_EQ(g_commits, before + 2);
}

}  // namespace
