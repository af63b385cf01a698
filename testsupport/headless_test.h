// A fixture for end-to-end tests of text-mode screens: the program runs headless in a folder
// of its own at a fixed clock; the test reads its shots, tones and output.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"
#include "testsupport/text_shot.h"

namespace testsupport {

// One tone: frequency and how long it sounded.
struct Tone {
  uint32_t hz = 0;
  int64_t ms = 0;        // -1 while it still sounds at the end of the log
  int64_t start_ms = 0;  // program time it started
  bool operator==(const Tone& o) const { return hz == o.hz && ms == o.ms; }
};

// The tones of a speaker log in order.
inline std::vector<Tone> Tones(const std::vector<SpeakerChange>& log) {
  std::vector<Tone> tones;
  for (const SpeakerChange& c : log) {
    if (!tones.empty() && tones.back().ms < 0) tones.back().ms = c.at_ms - tones.back().start_ms;
    if (c.freq_hz != 0) tones.push_back({c.freq_hz, -1, c.at_ms});
  }
  return tones;
}

class HeadlessTest : public ::testing::Test {
 protected:
  // Runs the program headless on the script at 2026-12-22 10:00:00; the final shot is "ende".
  int Run(const std::string& program, const std::string& script, const std::string& args = "",
          const std::string& options = "") {
    last_ =
        RunHeadless(folder_.Path(), program, script,
                    "--final-shot ende --clock '2026-12-22 10:00:00' " + options + " -- " + args);
    return last_.code;
  }

  TextShot Shot(const std::string& name) const { return TextShot::Load(folder_ / name); }
  std::vector<Tone> Tones() const { return testsupport::Tones(last_.speaker); }
  const std::string& Output() const { return last_.out; }
  const std::string& Errors() const { return last_.err; }

  // Expects `got` to show what `want` shows, row by row, characters and attributes; `what`
  // leads the messages.
  static void ExpectSameScreen(const TextShot& want, const TextShot& got,
                               const std::string& what = "") {
    ASSERT_TRUE(want.Complete()) << what;
    ASSERT_TRUE(got.Complete()) << what;
    for (int y = 1; y <= 25; ++y) {
      EXPECT_EQ(got.Row(y), want.Row(y)) << what << "row " << y;
      EXPECT_TRUE(got.Attrs(1, y, 80) == want.Attrs(1, y, 80)) << what << "attributes of row " << y;
    }
  }

  TestFolder folder_{"ziffel_e2e"};
  HeadlessResult last_;
};

}  // namespace testsupport
