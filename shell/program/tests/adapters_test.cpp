// ziffel end to end on every adapter with graphics, the mouse driver present: the title, a
// session with its praise and a kaleidoscope pause, the task after it and the running clock,
// each screen in no more colours than the adapter can show, the monochrome cards in their two
// shades. The answers the script types are read back from the record of earlier runs of the
// same script: the same steps give the same program time, so the same tasks.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "platform/png/png_writer.h"
#include "shell/record/record.h"
#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"

namespace {

constexpr const char* kZiffel = ZIFFEL_PROGRAM;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kYellow = 0xFFFF55;
constexpr int kTasks = 3;

// The title with the mouse cursor over its spiral and then over its clock; the pause after
// every three tasks; the times tables ("2. Teil", item E).
const std::string kToTheSession =
    "wait 4000\nshot titel\nwait 11000\nshot titeluhr\nkey Space\nwait 3000\n"
    "alt i\nkey o\nwait 300\ntype 3\nkey Enter\nwait 300\ntype k\nwait 300\n"
    "alt 2\nkey e\nwait 4000\nshot aufgabe\n";
// Each task is answered wrong once, which puts it into the record, and then right.
const std::string kWrongAnswer = "type 999\nkey Enter\nwait 500\n";
// The third right answer brings the pause: its pattern, its rest, a key (one more pair of
// chirps follows it), the next task; then the running clock ("Extrawurst", A) and the end
// ("ENDE", E).
const std::string kPauseAndClock =
    "wait 1000\nshot muster\nwait 5000\nshot muster2\nwait 30000\nshot ruhe\n"
    "key Space\nwait 3000\nshot danach\nkey Esc\nwait 1000\n"
    "alt x\nkey a\nwait 500\nkey Space\nwait 2500\nshot uhr\nkey Esc\nwait 800\n"
    "alt e\nkey e\nwait 500\nkey Enter\n";

class Adapters : public ::testing::Test {
 protected:
  testsupport::HeadlessResult Run(const std::string& adapter, const std::string& script,
                                  const std::string& options) {
    return testsupport::RunHeadless(
        folder_.Path(), kZiffel, script,
        "--clock '2026-12-22 10:00:00' --adapter " + adapter + " " + options);
  }

  // The script through the session's pause, each task's solution found by a run that stops
  // after its wrong answer.
  std::string SessionScript(const std::string& adapter) {
    std::string script = kToTheSession;
    for (int task = 1; task <= kTasks; ++task) {
      script += kWrongAnswer;
      const std::string record = "probe" + std::to_string(task) + ".sqlite";
      Run(adapter, script, "--linger 100 --verlauf " + record);
      std::string error;
      const auto answers = record::ReadAnswers(folder_ / record, 0, INT64_MAX, error);
      if (!answers || answers->empty()) {
        ADD_FAILURE() << "task " << task << " not in the record " << error;
        return script;
      }
      script += "type " + answers->back().solution + "\nkey Enter\nwait 2500\nshot lob" +
                std::to_string(task) + "\nkey Space\nwait 1500\n";
    }
    return script + kPauseAndClock;
  }

  pc::RgbImage Shot(const std::string& name) const {
    pc::RgbImage image;
    EXPECT_TRUE(pc::ReadPng((folder_ / (name + ".png")).string(), image)) << name;
    return image;
  }

  testsupport::TestFolder folder_{"adapters"};
};

TEST_F(Adapters, EveryGraphicsScreenKeepsToTheColoursOfItsAdapter) {
  struct Case {
    const char* adapter;
    int width, height;
    size_t colours;   // at most, on one screen
    bool two_shades;  // only black and white, whatever colour the program asks for
  };
  const Case cases[] = {
      // clang-format off
      {"vga",  640, 480, 16, false},
      {"ega",  640, 350, 16, false},
      {"mcga", 640, 480, 2,  false},
      {"cga",  640, 200, 2,  false},
      {"att",  640, 400, 2,  true},
      {"herc", 720, 348, 2,  true},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.adapter);
    const testsupport::HeadlessResult r = Run(c.adapter, SessionScript(c.adapter), "");
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* name : {"titel", "titeluhr", "aufgabe", "lob1", "lob2", "lob3", "muster",
                             "muster2", "ruhe", "danach", "uhr"}) {
      SCOPED_TRACE(name);
      const pc::RgbImage shot = Shot(name);
      ASSERT_EQ(shot.width, c.width);
      ASSERT_EQ(shot.height, c.height);
      std::set<uint32_t> colours;
      for (const uint32_t p : shot.pixels) colours.insert(p & 0xFFFFFF);
      EXPECT_LE(colours.size(), c.colours);
      if (c.two_shades) {
        for (const uint32_t colour : colours) EXPECT_TRUE(colour == kBlack || colour == kWhite);
      }
    }
    // After the pause the background is yellow, where the adapter can show it.
    std::set<uint32_t> after;
    for (const uint32_t p : Shot("danach").pixels) after.insert(p & 0xFFFFFF);
    EXPECT_EQ(after.count(kYellow), c.two_shades ? 0u : 1u);
  }
}

}  // namespace
