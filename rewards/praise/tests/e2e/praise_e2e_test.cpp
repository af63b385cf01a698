// The chirp, the phrases and the next-task wait end to end: the test program runs headless and
// the speaker log, its output and the shots are checked.
#include <string>
#include <vector>

#include "headless_run.h"

namespace {

using namespace rewards_e2e;

class Praise : public HeadlessTest {
 protected:
  Outcome Scene(const std::string& script, const std::string& args) {
    return Start(PRAISE_PROGRAM, script, args);
  }
};

TEST_F(Praise, ChirpRisesIn19TonesAndIsSilentWithSoundOff) {
  const Outcome r = Scene("wait 2000\n", "chirp");
  ASSERT_EQ(r.code, 0);
  const std::vector<Note> notes = Notes(r.speaker);
  // On: 19 tones of 16 ms; off: nothing, at once; on again 100 ms + 100 ms after the first.
  ASSERT_EQ(notes.size(), 38u);
  for (size_t i = 0; i < notes.size(); ++i) {
    EXPECT_EQ(notes[i].freq_hz, 1500 + 250 * (i % 19)) << i;
    EXPECT_EQ(notes[i].length_ms, 16) << i;
  }
  EXPECT_EQ(notes[0].at_ms, 0);
  EXPECT_EQ(notes[19].at_ms, 19 * 16 + 200);
  EXPECT_EQ(r.speaker.back().freq_hz, 0u);
}

struct WaitCase {
  const char* name;
  std::string script;
  std::vector<uint32_t> notes_hz;  // tones that sounded, in order
  std::string returned;            // "returned LastKey speaker" lines
  std::string args = "warte";
};

// Each script ends with Esc, which ends the test program's loop of waits.
TEST_F(Praise, NoteKeysOctavesAndLeavingKeys) {
  const std::vector<WaitCase> cases = {
      {"the scale at factor 32",
       "type xdcfvbhnjmk,.\nkey Esc\n",
       {523, 554, 587, 622, 659, 699, 740, 784, 831, 880, 932, 988, 1046},
       "27 27 0\n"},
      {"three presses up reach 256, more keep it",
       "key Up\nkey Up\nkey Up\ntype x\nkey Up\ntype x\nkey Esc\n",
       {4186, 4186},
       "27 27 0\n"},
      {"five presses down reach 1, more keep it; 18 Hz and less stay silent",
       "key Down\nkey Down\nkey Down\nkey Down\nkey Down\nkey Down\ntype xdcf\nkey Esc\n",
       {19},
       "27 27 0\n"},
      {"every wait starts at 32 again",
       "key Up\ntype x1x\nkey Esc\n",
       {1046, 523},
       "49 49 0\n27 27 0\n"},
      {"keys that neither sound nor leave",
       "type asglyöä-AQWXZ\nkey Tab\nkey Backspace\nkey Esc\n",
       {},
       "27 27 0\n"},
      {"every leaving key",
       "type 0123456789ßqwertzuiopü+\nkey Enter\nkey Space\nkey Esc\n",
       {},
       "48 48 0\n49 49 0\n50 50 0\n51 51 0\n52 52 0\n53 53 0\n54 54 0\n55 55 0\n56 56 0\n"
       "57 57 0\n225 225 0\n113 113 0\n119 119 0\n101 101 0\n114 114 0\n116 116 0\n"
       "122 122 0\n117 117 0\n105 105 0\n111 111 0\n112 112 0\n129 129 0\n43 43 0\n"
       "13 13 0\n32 32 0\n27 27 0\n"},
      {"an extended key with code 27 leaves like Esc", "type m\nalt ]\n", {880}, "27 27 0\n"},
      {"other extended keys change nothing",
       "key F10\nkey Left\ntype m\nkey Esc\n",
       {880},
       "27 27 0\n"},
      {"notes sound with the sound setting off",
       "type x\nkey Esc\n",
       {523},
       "27 27 0\n",
       "warte stumm"},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = Scene(c.script, c.args);
    EXPECT_EQ(r.code, 0);
    std::vector<uint32_t> heard;
    for (const Note& n : Notes(r.speaker)) heard.push_back(n.freq_hz);
    EXPECT_EQ(heard, c.notes_hz);
    EXPECT_EQ(r.out, c.returned);
  }
}

TEST_F(Praise, NoteSoundsWhileItsKeyIsHeld) {
  // A tap lasts half a script gap (50 ms); a held key until it is let go (the wait plus the
  // gap before the release step).
  const Outcome r =
      Scene("type n\nwait 200\ndown v\nwait 1500\nup v\nwait 200\nkey Esc\n", "warte");
  ASSERT_EQ(r.code, 0);
  const std::vector<Note> notes = Notes(r.speaker);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].freq_hz, 784u);
  EXPECT_NEAR(static_cast<double>(notes[0].length_ms), 50, 2);
  EXPECT_EQ(notes[1].freq_hz, 659u);
  EXPECT_NEAR(static_cast<double>(notes[1].length_ms), 1600, 2);
  EXPECT_EQ(r.speaker.back().freq_hz, 0u);
}

TEST_F(Praise, SameClockSamePhrase) {
  Scene("wait 100\n", "lob");
  const std::string first = ReadAll(folder_ / "final.png");
  Scene("wait 100\n", "lob");
  EXPECT_EQ(ReadAll(folder_ / "final.png"), first);
  const Shot s = Load("final");
  ASSERT_EQ(s.width, 640);
  // Yellow text in the red task area, light grey around it.
  EXPECT_GT(s.Count(0, 139, 639, 335, 14), 300);
  EXPECT_EQ(s.Count(0, 0, 639, 138, 14) + s.Count(0, 336, 639, 479, 14), 0);

  Start(PRAISE_PROGRAM, "wait 100\n", "lob", "--clock '2026-12-22 10:08:31'");
  EXPECT_NE(ReadAll(folder_ / "final.png"), first);
  Start(PRAISE_PROGRAM, "wait 100\n", "ermutigung");
  const Shot e = Load("final");
  EXPECT_GT(e.Count(0, 139, 639, 335, 7), 300);
  EXPECT_EQ(e.Count(0, 139, 639, 335, 14), 0);
}

}  // namespace
