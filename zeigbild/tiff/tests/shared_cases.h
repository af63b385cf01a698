// The outside corpus of TIFF files other encoders made and their expected screens, as the
// reader's and the viewer's tests read them: $ZIFFEL_SHARED/testdata/tiff, else the folder the
// build found (ZIFFEL_SHARED_DEFAULT, normally ../shared beside the checkout). The tests that use
// it are skipped, with the reason, when it is not there.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace zbtest {

inline std::filesystem::path TestData() {
  const char* shared = std::getenv("ZIFFEL_SHARED");
  if (shared == nullptr || *shared == '\0') shared = std::getenv("ZIFFEL_SHARED_DEFAULT");
  const std::filesystem::path root =
      shared && *shared ? std::filesystem::path(shared)
                        : std::filesystem::path(__FILE__).parent_path() / "../../../../shared";
  return std::filesystem::absolute(root / "testdata" / "tiff");
}

// Skips the calling test when the corpus is missing.
#define ZBTEST_NEEDS_SHARED_CASES()                                              \
  do {                                                                           \
    if (!std::filesystem::exists(zbtest::TestData() / "cases-photometric.tsv"))  \
      GTEST_SKIP() << "the outside TIFF corpus is not there: no "                \
                   << (zbtest::TestData() / "cases-photometric.tsv").string()    \
                   << " (set ZIFFEL_SHARED to the folder that holds testdata/)"; \
  } while (false)

// One line of cases-photometric.tsv.
struct Case {
  std::string file, kind, stdout_text, screen, adapter;
  int exit_code = 0;
};

inline std::vector<Case> ReadCases() {
  std::ifstream in(TestData() / "cases-photometric.tsv");
  std::vector<Case> cases;
  std::string line;
  std::getline(in, line);  // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::vector<std::string> col;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t')) col.push_back(cell);
    col.resize(6);
    Case c{col[0], col[1], col[3], col[4], col[5], std::atoi(col[2].c_str())};
    std::string text;  // "\n" written out stands for a line end
    for (std::size_t i = 0; i < c.stdout_text.size(); ++i) {
      if (c.stdout_text.compare(i, 2, "\\n") == 0) {
        text += '\n';
        ++i;
      } else {
        text += c.stdout_text[i];
      }
    }
    c.stdout_text = text;
    cases.push_back(c);
  }
  return cases;
}

// A screen as PBM bits: 1 = black.
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint8_t> bits;
  bool Black(int x, int y) const {
    return bits[static_cast<std::size_t>(y * (width / 8) + x / 8)] & (0x80 >> (x % 8));
  }
};

// Reads a binary PBM; a file that is not one gives an empty screen.
inline Screen ReadPbm(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Screen s;
  in >> magic >> s.width >> s.height;
  if (magic != "P4" || s.width <= 0 || s.height <= 0) return {};
  in.get();
  s.bits.resize(static_cast<std::size_t>((s.width + 7) / 8 * s.height));
  in.read(reinterpret_cast<char*>(s.bits.data()), static_cast<std::streamsize>(s.bits.size()));
  return s;
}

}  // namespace zbtest
