// The error box end to end: the test program runs headless, a script photographs the box and
// presses Enter, the final shot shows the screen given back.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Zeilen(const fs::path& p) {
  std::ifstream in(p);
  std::vector<std::string> z;
  for (std::string s; std::getline(in, s);) z.push_back(s);
  return z;
}

class FehlerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("saa_fehler_e2e_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  int Starte(const std::string& script, const std::string& args) {
    std::ofstream(dir_ / "script.txt") << script;
    const std::string cmd = "cd '" + dir_.string() +
                            "' && '" SAA_FEHLER_PROGRAMM
                            "' --headless --script script.txt --final-shot ende " +
                            args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

TEST_F(FehlerE2eTest, ToolboxErrorShowsTheBoxAndGivesTheScreenBack) {
  const int code = Starte("wait 500\nshot box\nkey Enter\n", "1009 i_MnuInsList SaaMnu1.inc");
  EXPECT_EQ(code, 1009 & 0xFF);  // the system keeps the low 8 bits of the exit code

  const std::vector<std::string> box = Zeilen(dir_ / "box.txt");
  ASSERT_EQ(box.size(), 25u);
  // 62 columns wide from column 10, 13 rows from row 6.
  const auto teil = [](const std::vector<std::string>& bild, int zeile, int spalte) {
    // Lines are UTF-8: count characters, not bytes.
    const std::string& s = bild[static_cast<size_t>(zeile - 1)];
    size_t i = 0;
    for (int c = 1; c < spalte && i < s.size(); ++c) {
      ++i;
      while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(i);
  };
  EXPECT_EQ(teil(box, 6, 10).rfind("┌──", 0), 0u) << box[5];
  EXPECT_EQ(teil(box, 6, 71).rfind("┐.", 0), 0u) << box[5];
  EXPECT_EQ(
      teil(box, 8, 13).rfind("SAA-Toolbox-Fehler in i_MnuInsList (Datei: SaaMnu1.inc).  │", 0), 0u)
      << box[7];
  EXPECT_EQ(teil(box, 10, 13).rfind("Adresse : unbekannt", 0), 0u) << box[9];
  EXPECT_EQ(teil(box, 11, 13).rfind("Nummer  : 1009", 0), 0u) << box[10];
  EXPECT_EQ(teil(box, 12, 13).rfind("Art     : Doppelte Fenster-ID.", 0), 0u) << box[11];
  EXPECT_EQ(teil(box, 14, 13).rfind("Programmbearbeitung beendet !", 0), 0u) << box[13];
  EXPECT_EQ(teil(box, 17, 13).rfind("<─┘=Eingabe", 0), 0u) << box[16];
  EXPECT_EQ(teil(box, 18, 10).rfind("└──", 0), 0u) << box[17];

  const std::vector<std::string> ende = Zeilen(dir_ / "ende.txt");
  ASSERT_EQ(ende.size(), 25u);
  EXPECT_EQ(ende[0].rfind("Vor dem Fehler....", 0), 0u);
  EXPECT_EQ(ende[5], std::string(80, '.'));
  EXPECT_EQ(ende[14], std::string(29, '.') + "┌─────Fenster──────┐" + std::string(31, '.'));
  EXPECT_EQ(ende[15],
            std::string(29, '.') + "│" + std::string(18, ' ') + "│" + std::string(31, '.'));
}

TEST_F(FehlerE2eTest, NormalEndShowsNothing) {
  EXPECT_EQ(Starte("", ""), 0);
  const std::vector<std::string> ende = Zeilen(dir_ / "ende.txt");
  ASSERT_EQ(ende.size(), 25u);
  EXPECT_EQ(ende[5], std::string(80, '.'));
  EXPECT_EQ(ende[1], std::string(80, '.'));
}

}  // namespace
