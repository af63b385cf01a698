// ziffel end to end through the headless front end: the screens of the main screen, its menus,
// the message boxes and the help viewer compared cell by cell (characters and attributes) with
// the screens kept in screens/, and a whole visit that ends with the farewell.
//
// ZIFFEL_UPDATE_SCREENS=1 writes the screens anew instead of comparing (look at the PNGs then).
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

const fs::path kScreens = fs::path(SHELL_TEST_DIR) / "screens";

// What every run types before its own steps: a key ends the title sequence.
const std::string kPrelude = "wait 200\nkey Space\nwait 300\n";

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string s; std::getline(in, s);) lines.push_back(s);
  return lines;
}

// The characters of a UTF-8 line, one string each.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  for (size_t i = 0; i < line.size();) {
    size_t n = 1;
    while (i + n < line.size() && (static_cast<unsigned char>(line[i + n]) & 0xC0) == 0x80) ++n;
    cells.push_back(line.substr(i, n));
    i += n;
  }
  return cells;
}

class Ziffel : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("ziffel_screens_" + std::to_string(getpid()) + "_" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs ziffel in a folder of its own with the script; returns the exit code.
  int Run(const std::string& script, const fs::path& folder, const std::string& options = "") {
    fs::create_directories(folder);
    std::ofstream(folder / "script.txt") << kPrelude << script;
    const std::string cmd = "cd '" + folder.string() + "' && '" ZIFFEL_PROGRAM
                            "' --headless --no-mouse --clock '2026-03-02 08:15:00' "
                            "--script script.txt --linger 0 " +
                            options + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path dir_;
};

// Compares the shot NAME in folder with the kept screen of that name, cell by cell; reports
// the first differing cells.
void ExpectScreen(const fs::path& folder, const std::string& name, const std::string& kept) {
  const fs::path txt = folder / (name + ".txt");
  const fs::path attr = folder / (name + ".attr");
  ASSERT_TRUE(fs::exists(txt)) << "no shot " << txt << "\n" << ReadAll(folder / "err.txt");
  if (std::getenv("ZIFFEL_UPDATE_SCREENS")) {
    fs::copy_file(txt, kScreens / (kept + ".txt"), fs::copy_options::overwrite_existing);
    fs::copy_file(attr, kScreens / (kept + ".attr"), fs::copy_options::overwrite_existing);
    fs::copy_file(folder / (name + ".png"), kScreens / (kept + ".png"),
                  fs::copy_options::overwrite_existing);
    return;
  }
  const std::vector<std::string> got_t = Lines(ReadAll(txt));
  const std::vector<std::string> got_a = Lines(ReadAll(attr));
  const std::vector<std::string> want_t = Lines(ReadAll(kScreens / (kept + ".txt")));
  const std::vector<std::string> want_a = Lines(ReadAll(kScreens / (kept + ".attr")));
  ASSERT_EQ(want_t.size(), 25u) << "kept screen " << kept << " missing";
  ASSERT_EQ(got_t.size(), 25u);
  ASSERT_EQ(got_a.size(), 25u);
  int differences = 0;
  for (size_t row = 0; row < 25; ++row) {
    const std::vector<std::string> g = Cells(got_t[row]);
    const std::vector<std::string> w = Cells(want_t[row]);
    ASSERT_EQ(g.size(), 80u);
    for (size_t col = 0; col < 80; ++col) {
      const std::string ga = got_a[row].substr(2 * col, 2);
      const std::string wa = want_a[row].substr(2 * col, 2);
      if (g[col] == w[col] && ga == wa) continue;
      if (++differences <= 8)
        ADD_FAILURE() << kept << ": column " << col + 1 << ", row " << row + 1 << ": '" << g[col]
                      << "' " << ga << ", want '" << w[col] << "' " << wa << "\n  got:  "
                      << got_t[row] << "\n  want: " << want_t[row];
    }
  }
  EXPECT_EQ(differences, 0) << kept << ": cells that differ";
}

struct ScreenCase {
  const char* name;    // the kept screen
  const char* script;  // steps that lead to it
};

const ScreenCase kScreenCases[] = {
    {"main", ""},
    {"alt_held", "down Alt\n"},
    {"alt_tapped", "alt\n"},
    {"menu_teil1", "alt 1\nkey Down\n"},                // B lit
    {"menu_teil2", "alt 2\nkey End\n"},                 // the last item lit
    {"menu_teil3", "alt 3\nkey Up\n"},                  // from the first item round to the last
    {"menu_extrawurst", "alt x\n"},                     // opened with its first item lit
    {"menu_ende", "alt\nkey Left Left Down Down\n"},    // by the cursor keys, F lit
    {"menu_informationen", "alt i\nkey Down\n"},        // the second item lit
    {"usage_box", "alt i\nkey \xC3\xBC\n"},             // "ü": Über dieses Programm
    {"information_box", "alt i\nkey Enter\n"},          // the first of the other programs
    {"farewell_box", "alt e\nkey e\n"},
    {"marked_once", "alt i\nkey \xC3\xBC Enter\nalt i\n"},
    {"marked_twice", "alt i\nkey \xC3\xBC Enter\nalt i\nkey \xC3\xBC Enter\nalt i\n"},
    {"after_continue", "alt e\nkey f\n"},               // 602 only closes the menu
};

TEST_F(Ziffel, ScreensAsKept) {
  for (const ScreenCase& c : kScreenCases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    Run(std::string(c.script) + "shot s\n", folder);
    ExpectScreen(folder, "s", c.name);
  }
}

// The two clock items of "Extrawurst": each screen runs and gives back the main screen as it
// was, without check marks.
TEST_F(Ziffel, ClockScreensReturnToTheMainScreen) {
  const std::string before = "wait 8000\nshot main\n";
  Run(before +
          "alt x\nkey a\nwait 300\nshot erklaerung\nkey Space\nwait 1500\nshot uhr\n"
          "key Esc\nwait 300\nshot nach_uhr\n"
          "alt x\nkey b\nwait 300\nshot eingabe\ntype 3\nkey Enter\ntype 20\nkey Enter\n"
          "key Space\nwait 1000\nshot gestellt\nkey Esc\nwait 300\nshot nach_stellen\n"
          "alt x\nshot menu\n",
      dir_);
  ASSERT_TRUE(fs::exists(dir_ / "main.txt")) << ReadAll(dir_ / "err.txt");
  EXPECT_EQ(Lines(ReadAll(dir_ / "erklaerung.txt")).at(4).substr(14, 20), "  Z E I G E R U H R ");
  EXPECT_NE(ReadAll(dir_ / "eingabe.txt").find("Stunde (0..11):"), std::string::npos);
  for (const char* clock : {"uhr", "gestellt"}) {  // graphics: a picture and no text screen
    EXPECT_TRUE(fs::exists(dir_ / (std::string(clock) + ".png"))) << clock;
    EXPECT_FALSE(fs::exists(dir_ / (std::string(clock) + ".txt"))) << clock;
  }
  for (const char* after : {"nach_uhr", "nach_stellen"}) {
    EXPECT_EQ(ReadAll(dir_ / (std::string(after) + ".txt")), ReadAll(dir_ / "main.txt")) << after;
    EXPECT_EQ(ReadAll(dir_ / (std::string(after) + ".attr")), ReadAll(dir_ / "main.attr")) << after;
  }
  // No item of the opened menu carries a check mark.
  EXPECT_EQ(ReadAll(dir_ / "menu.txt").find("\xE2\x88\x9A"), std::string::npos);
}

}  // namespace
