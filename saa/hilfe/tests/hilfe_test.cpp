// SaaHilfe's life cycle, on the machine without a front end: where the file is looked for, when
// it is loaded again and when not. The keys that close boxes and help are typed in advance.
#include "saa/hilfe/hilfe.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/machine/machine.h"
#include "saa/hilfe/hilfe_intern.h"
#include "saa/hilfe/tests/hand_hlp.h"
#include "saa/start/start.h"

namespace {

namespace fs = std::filesystem;
using saa::HilfeFehler;

class SaaHilfeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alt_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("saa_hilfe_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "daten");
    fs::current_path(dir_);
    pc::InitMachine({});
    saa::SaaStart();
    saa::GetHilfeStateMutable().suchorte = {dir_ / "daten"};
  }
  void TearDown() override {
    fs::current_path(alt_);
    fs::remove_all(dir_);
  }
  // One request, with Enter typed for each box or page it shows.
  static void Hilfe(const std::string& key, int enter = 1) {
    for (int i = 0; i < enter; ++i) pc::PushKey({13, 0x1C});
    saa::SaaHilfe(key);
    EXPECT_FALSE(pc::BiosKeyWaiting()) << key << ": fewer boxes than expected";
    while (pc::BiosKeyWaiting()) pc::BiosReadKey();
  }
  static hlptest::HandHlp Gut() {
    hlptest::HandHlp h;
    h.themen = {{"M.1", "eins"}, {"H.NOTFOUND", "nichts"}};
    return h;
  }
  fs::path alt_, dir_;
};

TEST_F(SaaHilfeTest, StartUpSearchesBesideTheExecutableThenTheDataFolder) {
  saa::HilfeInit();
  const saa::HilfeState& s = saa::GetHilfeState();
  ASSERT_EQ(s.suchorte.size(), 3u);
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(s.suchorte[0], exe);
  EXPECT_EQ(s.suchorte[1], (exe / ".." / "share" / "ziffel").lexically_normal());
  EXPECT_TRUE(s.suchorte[2].is_absolute());
  EXPECT_EQ(s.suchorte[2].filename(), "ziffel");
  EXPECT_EQ(s.suchorte[2].parent_path().filename(), "share");
  EXPECT_TRUE(s.aktuellesVerzeichnis);
  EXPECT_TRUE(s.pfad.empty());
}

TEST_F(SaaHilfeTest, TheFileIsFoundWhereverItIsAndTheCurrentFolderWins) {
  Hilfe("M.1");  // not found: a message
  EXPECT_TRUE(saa::GetHilfeState().pfad.empty());

  Gut().Schreibe((dir_ / "daten" / "SAAHILFE.HLP").string());
  Hilfe("M.1");  // looked for again, found in the data folder, shown
  EXPECT_EQ(saa::GetHilfeState().pfad, (dir_ / "daten" / "SAAHILFE.HLP").string());

  saa::SaaStart();
  saa::GetHilfeStateMutable().suchorte = {dir_ / "daten"};
  Gut().Schreibe((dir_ / "SAAHILFE.HLP").string());
  Hilfe("M.1");
  EXPECT_EQ(saa::GetHilfeState().pfad, fs::weakly_canonical(dir_ / "SAAHILFE.HLP").string());
}

TEST_F(SaaHilfeTest, AWrongHeaderIsTriedAgainOnTheNextRequest) {
  hlptest::HandHlp h = Gut();
  h.version = 513;
  h.Schreibe("SAAHILFE.HLP");
  Hilfe("M.1");
  EXPECT_EQ(saa::GetHilfeState().ladeFehler, HilfeFehler::kFalscheVersion);
  EXPECT_TRUE(saa::GetHilfeState().ladenNoetig);

  Gut().Schreibe("SAAHILFE.HLP");
  Hilfe("M.1");
  EXPECT_EQ(saa::GetHilfeState().ladeFehler, HilfeFehler::kKeiner);
  EXPECT_FALSE(saa::GetHilfeState().ladenNoetig);
  EXPECT_EQ(saa::GetHilfeState().db.index.size(), 3u);
  EXPECT_EQ(saa::GetHilfeState().fenster, nullptr);
}

TEST_F(SaaHilfeTest, ADamagedFileIsReadOnceAndReportedOnEveryRequest) {
  hlptest::HandHlp h = Gut();
  h.k = 7;
  h.Schreibe("SAAHILFE.HLP");
  Hilfe("M.1");
  EXPECT_EQ(saa::GetHilfeState().ladeFehler, HilfeFehler::kLesefehler);
  EXPECT_FALSE(saa::GetHilfeState().ladenNoetig);

  Gut().Schreibe("SAAHILFE.HLP");
  Hilfe("M.1");  // the message again, the file is not read again
  EXPECT_EQ(saa::GetHilfeState().ladeFehler, HilfeFehler::kLesefehler);
}

TEST_F(SaaHilfeTest, ALoadedDatabaseStaysAndEachTopicIsDecodedAnew) {
  Gut().Schreibe("SAAHILFE.HLP");
  Hilfe("m.1");
  Hilfe("M.2");  // H.NOTFOUND
  EXPECT_EQ(saa::GetHilfeState().ladeFehler, HilfeFehler::kKeiner);
  fs::remove("SAAHILFE.HLP");
  Hilfe("M.1");  // the file stays open
  EXPECT_EQ(saa::GetHilfeState().fenster, nullptr);
}

}  // namespace
