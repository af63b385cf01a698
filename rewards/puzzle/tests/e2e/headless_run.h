// Running a test program headless and reading what it left: text shots (characters and
// attributes), the speaker log and the program's standard output.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace headless_run {

namespace fs = std::filesystem;

// A text shot: 25 rows of 80 characters (UTF-8 each) and their attributes.
struct Screen {
  std::vector<std::vector<std::string>> cells;  // [row][column], 0-based
  std::vector<std::vector<uint8_t>> attr;

  bool Complete() const { return cells.size() == 25 && attr.size() == 25; }
  // The characters from column x (1-based) of row y, n of them.
  std::string Text(int x, int y, int n) const {
    std::string s;
    for (int i = 0; i < n && x - 1 + i < 80; ++i) s += cells.at(y - 1).at(x - 1 + i);
    return s;
  }
  std::string Row(int y) const { return Text(1, y, 80); }
  uint8_t Attr(int x, int y) const { return attr.at(y - 1).at(x - 1); }
  // True when the n cells from (x, y) all carry attribute a.
  bool AttrIs(int x, int y, int n, uint8_t a) const {
    for (int i = 0; i < n; ++i)
      if (Attr(x + i, y) != a) return false;
    return true;
  }
};

// One tone: frequency and how long it sounded.
struct Tone {
  uint32_t hz = 0;
  int64_t ms = 0;
  int64_t start_ms = 0;  // program time it started
  bool operator==(const Tone& o) const { return hz == o.hz && ms == o.ms; }
};

inline std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / (std::string("ziffel_e2e_") + info->test_suite_name() + "_" +
                                        info->name() + "_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // Runs the program headless on the script at a fixed clock; the final shot is "ende".
  int Run(const std::string& program, const std::string& script, const std::string& args = "",
          const std::string& options = "") {
    std::ofstream(dir_ / "script.txt") << script;
    const std::string cmd = "cd '" + dir_.string() + "' && '" + program +
                            "' --headless --script script.txt --final-shot ende"
                            " --speaker-log ton.txt --clock '2026-12-22 10:00:00' " +
                            options + " -- " + args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  Screen Shot(const std::string& name) const {
    Screen b;
    std::ifstream txt(dir_ / (name + ".txt"));
    for (std::string s; std::getline(txt, s);) {
      std::vector<std::string> row;
      for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        while (i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
        row.push_back(s.substr(i, n));
        i += n;
      }
      b.cells.push_back(row);
    }
    std::ifstream attr(dir_ / (name + ".attr"));
    for (std::string s; std::getline(attr, s);) {
      std::vector<uint8_t> row;
      for (size_t i = 0; i + 1 < s.size(); i += 2)
        row.push_back(static_cast<uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
      b.attr.push_back(row);
    }
    return b;
  }

  // The tones of the speaker log in order.
  std::vector<Tone> Tones() const {
    std::ifstream in(dir_ / "ton.txt");
    std::vector<Tone> tones;
    int64_t ms = 0;
    uint32_t hz = 0;
    while (in >> ms >> hz) {
      if (!tones.empty() && tones.back().ms < 0) tones.back().ms = ms - tones.back().start_ms;
      if (hz != 0) tones.push_back({hz, -1, ms});
    }
    return tones;
  }

  std::string Output() const { return ReadFile(dir_ / "out.txt"); }
  std::string Errors() const { return ReadFile(dir_ / "err.txt"); }

  fs::path dir_;
};

}  // namespace headless_run
