// The help compiler and the help it ships: every menu and item has a topic, every page fits the
// help window, dump gives a source that compiles to the same file, and bad sources are refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437/cp437.h"
#include "saa/hilfe/hlp.h"

namespace {

namespace fs = std::filesystem;

// Drives the hlptool executable through the shell in a scratch directory and checks its exit
// codes, its messages and the files it writes; some tests also load a database directly through
// the saa reader. The fixture's Tool() leaves standard output in out.txt and standard error in
// err.txt, which Inhalt() and Fehler() read back. The next Tool() call overwrites both, so a test
// has to read or rename them first. A file that cannot be opened reads as an empty string.
std::string Inhalt(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class HlptoolTest : public ::testing::Test {
 protected:
  // The process id keeps test processes that run at the same time apart. The removal clears what a
  // killed run with the same id may have left behind.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("hlptool_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The arguments reach the shell as they stand, so callers quote paths themselves. Plain file
  // names are relative to dir_ because of the cd. If the shell ends by a signal the result is -1,
  // which matches no exit code.
  int Tool(const std::string& args) {
    const std::string cmd =
        "cd '" + dir_.string() + "' && '" HLPTOOL "' " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Fehler() { return Inhalt(dir_ / "err.txt"); }
  fs::path dir_;
};

// The keys the menus build: "M." + title hotkey, then "." + item hotkey.
std::vector<std::string> MenueSchluessel() {
  std::vector<std::string> k = {"H.NOTFOUND"};
  const auto menue = [&k](const std::string& titel, const std::string& punkte) {
    k.push_back("M." + titel);
    // menue("E", "EFS") adds M.E, M.E.E, M.E.F and M.E.S.
    for (const char p : punkte) k.push_back("M." + titel + "." + p);
  };
  menue("1", "ABCDEFGHIJKL");
  menue("2", "ABCDEFGHIJ");
  menue("3", "ABCDEFGHIJ");
  menue("X", "ABCD");
  menue("E", "EFS");
  menue("I", "GMASBHKTOPRLFW");
  // The loop above takes one byte per hotkey, and in UTF-8 this letter has two, so its code page
  // 437 byte is added by hand.
  k.push_back("M.I.\x9A");  // Ü
  return k;
}

TEST_F(HlptoolTest, TheShippedHelpHasEveryTopicAndEveryPageFitsTheWindow) {
  saa::HilfeDatenbank db;
  ASSERT_EQ(saa::HlpLaden(SAA_HILFE_DATEI, db), saa::HilfeFehler::kKeiner);
  for (const std::string& key : MenueSchluessel())
    EXPECT_NE(saa::HlpSuchen(db, key), 0u) << pc::Cp437ToUtf8(key);

  // Every topic opens, and what the viewer makes of it fits the window as it was written.
  for (size_t i = 1; i < db.index.size(); ++i) {
    std::span<const uint8_t> block;
    ASSERT_TRUE(saa::HlpBlockLesen(db, i, block)) << i;
    // Starts as true, so the check below passes only if the decoder clears it.
    bool kaputt = true;
    const std::vector<std::string> quelle =
        saa::HlpDekodieren(block, db.index[i].startBit, db.baum, kaputt);
    ASSERT_FALSE(kaputt) << i;
    ASSERT_FALSE(quelle.empty());
    const std::string key = pc::Cp437ToUtf8(quelle.front());
    // A source with two :p lines must give three pages. More than that means a page was too long
    // and was split where the source has no break.
    size_t umbrueche = 0;
    for (const std::string& z : quelle) umbrueche += z.rfind(":p", 0) == 0 ? 1 : 0;

    const saa::HilfeThema t = saa::HlpThemaAufbauen(quelle, db.kopf.tabBreite);
    EXPECT_EQ(t.seiten.size(), umbrueche + 1) << key << ": a page ran over 15 lines";
    EXPECT_LE(t.seiten.size(), saa::kHilfeMaxSeiten) << key;
    for (const saa::HilfeSeite& s : t.seiten) {
      EXPECT_GT(s.anzahl, 0u) << key;
      EXPECT_LE(s.anzahl, saa::kHilfeSeitenZeilen) << key;
      EXPECT_LE(s.titel.size(), 64u) << key;
      for (size_t z = s.start; z < s.start + s.anzahl; ++z)
        EXPECT_LE(t.zeilen[z].size(), saa::kHilfeFensterBreite) << key << ": " << t.zeilen[z];
    }
  }
}

TEST_F(HlptoolTest, DumpGivesASourceThatCompilesToTheSameFile) {
  ASSERT_EQ(Tool("dump '" SAA_HILFE_DATEI "'"), 0) << Fehler();
  // The next Tool() call empties out.txt before hlptool starts, so the dump is moved out of its
  // way.
  fs::rename(dir_ / "out.txt", dir_ / "dump.txt");
  ASSERT_EQ(Tool("build dump.txt neu.hlp"), 0) << Fehler();
  EXPECT_EQ(Inhalt(dir_ / "neu.hlp"), Inhalt(SAA_HILFE_DATEI));

  // The key is given in lower case and must still find M.I.Ü, so the comparison has to fold the
  // umlaut as well as the ASCII letters.
  ASSERT_EQ(Tool("dump '" SAA_HILFE_DATEI "' m.i.ü"), 0) << Fehler();
  const std::string eins = Inhalt(dir_ / "out.txt");
  // rfind with position 0 can match at the start alone, which makes this a prefix test.
  EXPECT_EQ(eins.rfind(".tab 4\n\n.thema M.I.Ü\n:n Über dieses Programm\n", 0), 0u) << eins;
  EXPECT_NE(Tool("dump '" SAA_HILFE_DATEI "' M.9"), 0);

  ASSERT_EQ(Tool("list '" SAA_HILFE_DATEI "'"), 0) << Fehler();
  const std::string liste = Inhalt(dir_ / "out.txt");
  EXPECT_NE(liste.find("M.1.A\t"), std::string::npos);
  EXPECT_NE(liste.find("\t3\t26\t Über dieses Programm \n"), std::string::npos) << liste;
}

TEST_F(HlptoolTest, SourcesThatWouldNotFitAreRefused) {
  // A source without H.NOTFOUND is refused for that reason, so this topic is added to the cases
  // that test another rule.
  const std::string nf = ".thema H.NOTFOUND\nnichts\n";
  const auto zeilen = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "Zeile\n";
    return s;
  };
  std::string zwoelf;
  // Thirteen texts with twelve :p lines between them make 13 pages, one over the limit.
  for (int i = 0; i < 13; ++i) zwoelf += (i > 0 ? ":p\n" : "") + std::string("x\n");
  struct Fall {
    std::string quelle, meldung;
  };
  // The message is compared too, so a source refused for the wrong reason fails the test. The line
  // with tabs has just 1 + 60 + 1 = 62 characters, fewer than the 67 of the case before it; it is
  // too wide only once its tabs are expanded.
  const std::vector<Fall> faelle = {
      {".thema M.1\n" + zeilen(16) + nf, "more than 15 lines"},
      {".thema M.1\n" + zwoelf + nf, "more than 12 pages"},
      {".thema M.1\n" + std::string(67, 'x') + "\n" + nf, "wider than the help window"},
      {".thema M.1\n\t" + std::string(60, 'x') + "\t\n" + nf, "wider than the help window"},
      {".thema M.1\n" + std::string(80, 'x') + "\n" + nf, "longer than 79"},
      {".thema M.1\n:n " + std::string(63, 'T') + "\nx\n" + nf, "title longer"},
      {".thema M.1\nx\n:p\n:p\ny\n" + nf, "empty page"},
      {".thema M.1\nx\n:p\n" + nf, "empty last page"},
      {".thema M.1\nx\n", "no topic H.NOTFOUND"},
      {".thema M.1\nx\n.thema m.1\ny\n" + nf, "twice"},
      {".thema M.1\n\n" + nf, "no text"},
      {".thema M.1\nx ☃\n" + nf, "code page 437"},
      {".thema M.1\n.tpoic\n" + nf, "unknown directive"},
      {"Text davor\n" + nf, "before the first .thema"},
      {".thema M.1\nx\n:q\n" + nf, "unknown command"},
  };
  for (const Fall& f : faelle) {
    // The temporary stream is destroyed at the end of the statement, which writes out and closes
    // the file before the tool opens it.
    std::ofstream(dir_ / "q.txt") << f.quelle;
    EXPECT_EQ(Tool("build q.txt q.hlp"), 1) << f.meldung;
    EXPECT_NE(Fehler().find(f.meldung), std::string::npos) << Fehler();
  }

  // Exactly at the limits it compiles, and the viewer sees 12 pages of 15 lines.
  std::string voll = ".thema M.1\n";
  // Twelve pages of 15 lines are joined by 11 :p lines, since the first page needs none.
  for (int s = 0; s < 12; ++s) voll += (s > 0 ? ":p\n" : "") + zeilen(15);
  std::ofstream(dir_ / "q.txt") << voll + std::string(66, 'y') + "\n" + nf;
  EXPECT_EQ(Tool("build q.txt q.hlp"), 1);  // 181 lines: the last page has 16
  std::ofstream(dir_ / "q.txt") << voll + nf;
  ASSERT_EQ(Tool("build q.txt q.hlp"), 0) << Fehler();
  saa::HilfeDatenbank db;
  ASSERT_EQ(saa::HlpLaden((dir_ / "q.hlp").string(), db), saa::HilfeFehler::kKeiner);
  std::span<const uint8_t> block;
  ASSERT_TRUE(saa::HlpBlockLesen(db, saa::HlpSuchen(db, "M.1"), block));
  bool kaputt = true;
  const saa::HilfeThema t =
      saa::HlpThemaAufbauen(saa::HlpDekodieren(block, 8, db.baum, kaputt), db.kopf.tabBreite);
  EXPECT_FALSE(kaputt);
  EXPECT_EQ(t.seiten.size(), 12u);
  // The :p lines are not counted as text: 12 x 15 = 180.
  EXPECT_EQ(t.zeilen.size(), 180u);
}

TEST_F(HlptoolTest, ADamagedFileIsReportedNotRead) {
  std::string datei = Inhalt(SAA_HILFE_DATEI);
  std::ofstream(dir_ / "kurz.hlp", std::ios::binary) << datei.substr(0, 200);
  EXPECT_EQ(Tool("list kurz.hlp"), 1);
  EXPECT_NE(Fehler().find("read error or damaged file"), std::string::npos);
  // The length stays whole and one byte changes, so this must give another message than the
  // shortened file above.
  datei[82] = 'X';
  std::ofstream(dir_ / "fremd.hlp", std::ios::binary) << datei;
  EXPECT_EQ(Tool("dump fremd.hlp"), 1);
  EXPECT_NE(Fehler().find("not a help database"), std::string::npos);
  // A command line the tool does not understand gives 2, which scripts can tell from the 1 of a
  // failed job.
  EXPECT_EQ(Tool("frobnicate"), 2);
  EXPECT_EQ(Tool("--help"), 0);
}

TEST_F(HlptoolTest, AFailedWriteExitsOneAndLeavesTheTargetAsItWas) {
  // Standard output on a full disk, for every command that writes there.
  for (const std::string args :
       {"dump '" SAA_HILFE_DATEI "'", "list '" SAA_HILFE_DATEI "'", "--help"}) {
    // Tool() cannot be used here because it sends standard output to out.txt. On /dev/full a write
    // fails for lack of space, and with buffered output that may show only at the flush.
    const std::string cmd =
        "'" HLPTOOL "' " + args + " >/dev/full 2>'" + (dir_ / "err.txt").string() + "'";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << args;
    EXPECT_NE(Fehler().find("cannot write standard output"), std::string::npos) << args;
  }

  // A build that cannot write its whole file (a file size limit far below it) keeps the old one
  // and leaves no temporary file behind.
  ASSERT_EQ(Tool("dump '" SAA_HILFE_DATEI "'"), 0) << Fehler();
  fs::rename(dir_ / "out.txt", dir_ / "q.txt");
  std::ofstream(dir_ / "alt.hlp") << "alt";
  // The ignored XFSZ signal is inherited by the tool, so a write beyond the limit returns an error
  // instead of killing the process. The limit of 4 is counted in blocks, not bytes.
  const std::string begrenzt = "cd '" + dir_.string() + "' && trap '' XFSZ && ulimit -f 4 && '" +
                               HLPTOOL + "' build q.txt alt.hlp 2>err.txt";
  const int status = std::system(begrenzt.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  EXPECT_NE(Fehler().find("alt.hlp: cannot write"), std::string::npos) << Fehler();
  EXPECT_EQ(Inhalt(dir_ / "alt.hlp"), "alt");
  // out.txt is not among the files: it was renamed to q.txt, and the limited command does not
  // redirect standard output.
  size_t dateien = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++dateien;
  EXPECT_EQ(dateien, 3u);  // q.txt, alt.hlp, err.txt

  EXPECT_EQ(Tool("build q.txt fehlt/neu.hlp"), 1);
  EXPECT_NE(Fehler().find("fehlt/neu.hlp: cannot write"), std::string::npos) << Fehler();

  // A good build replaces the file whole.
  ASSERT_EQ(Tool("build q.txt alt.hlp"), 0) << Fehler();
  // q.txt is still the dump of the shipped help, so the build must give the same bytes again.
  EXPECT_EQ(Inhalt(dir_ / "alt.hlp"), Inhalt(SAA_HILFE_DATEI));
}

}  // namespace
