// Runs a reward screen's test program through the headless front end in a folder of its own and
// reads back what it left: exit code, standard output, speaker log and shots.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/png/png_writer.h"
#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"

namespace rewards_e2e {

using testsupport::ReadAll;
using Tone = testsupport::SpeakerChange;
using Outcome = testsupport::HeadlessResult;

// A shot's pixel as its colour number of the standard palette, -1 for any other RGB value.
inline int ColourNumber(uint32_t rgb) {
  for (int i = 0; i < 16; ++i)
    if (pc::kStandardRgb[static_cast<size_t>(i)] == (rgb & 0xFFFFFF)) return i;
  return -1;
}

struct Shot {
  int width = 0, height = 0;
  std::vector<int> colour;  // colour number per pixel
  int At(int x, int y) const { return colour[static_cast<size_t>(y * width + x)]; }
  // How many pixels of the rectangle (inclusive) have the colour.
  int Count(int left, int top, int right, int bottom, int c) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += At(x, y) == c;
    return n;
  }
};

class HeadlessTest : public ::testing::Test {
 protected:
  // Runs the program headless with the script, starting at 2026-12-22 10:08:30 unless the
  // options give another --clock; `args` go to the program itself.
  Outcome Start(const char* program, const std::string& script, const std::string& args,
                const std::string& options = "") {
    std::string front_end = "--final-shot final ";
    if (options.find("--clock") == std::string::npos) front_end += "--clock '2026-12-22 10:08:30' ";
    return testsupport::RunHeadless(folder_.Path(), program, script,
                                    front_end + options + " -- " + args);
  }

  Shot Load(const std::string& name) const {
    pc::RgbImage image;
    Shot s;
    EXPECT_TRUE(pc::ReadPng((folder_ / (name + ".png")).string(), image)) << name;
    s.width = image.width;
    s.height = image.height;
    for (uint32_t p : image.pixels) s.colour.push_back(ColourNumber(p));
    return s;
  }

  testsupport::TestFolder folder_{"rewards_e2e"};
};

// The tones that sounded, with how long each lasted.
struct Note {
  int64_t at_ms = 0;
  uint32_t freq_hz = 0;
  int64_t length_ms = 0;
};
inline std::vector<Note> Notes(const std::vector<Tone>& log) {
  std::vector<Note> notes;
  for (size_t i = 0; i < log.size(); ++i) {
    if (log[i].freq_hz == 0) continue;
    const int64_t end = i + 1 < log.size() ? log[i + 1].at_ms : log[i].at_ms;
    notes.push_back({log[i].at_ms, log[i].freq_hz, end - log[i].at_ms});
  }
  return notes;
}

// Chirps in the log: runs of the 19 rising tones 1500, 1750, ..., 6000 Hz.
inline std::vector<int64_t> ChirpStarts(const std::vector<Tone>& log) {
  const std::vector<Note> n = Notes(log);
  std::vector<int64_t> starts;
  for (size_t i = 0; i + 19 <= n.size(); ++i) {
    bool chirp = true;
    for (size_t k = 0; k < 19 && chirp; ++k) chirp = n[i + k].freq_hz == 1500 + 250 * k;
    if (chirp) {
      starts.push_back(n[i].at_ms);
      i += 18;
    }
  }
  return starts;
}

}  // namespace rewards_e2e
