#include "platform/headless/script.h"

#include <gtest/gtest.h>

namespace {

using pc::InputKind;
using pc::StepKind;

TEST(ScriptParser, GoodLines) {
  struct Case {
    const char* line;
    StepKind kind;
    size_t keys;
  };
  const Case cases[] = {
      {"type Hallo Welt", StepKind::Type, 10},
      {"type  a#b", StepKind::Type, 4},  // the text starts after one blank, '#' included
      {"type äöüß", StepKind::Type, 4},
      {"key Enter", StepKind::Key, 1},
      {"key down DOWN pgdn F12 a 7 ü +", StepKind::Key, 8},
      {"key Esc   # a comment after the step", StepKind::Key, 1},
      {"alt", StepKind::Alt, 0},
      {"alt F", StepKind::AltKey, 1},
      {"alt 0", StepKind::AltKey, 1},
      {"alt F1", StepKind::AltKey, 1},
      {"wait 0", StepKind::Wait, 0},
      {"gap 250", StepKind::Gap, 0},
      {"mouse 80 25", StepKind::Mouse, 0},
      {"mousepx 639 479", StepKind::MousePx, 0},
      {"press left", StepKind::Press, 0},
      {"release right", StepKind::Release, 0},
      {"click left", StepKind::Click, 0},
      {"shot menu-1", StepKind::Shot, 0},
      {"waitfile go", StepKind::WaitFile, 0},
      {"waitfile ../flags/go 500", StepKind::WaitFile, 0},
  };
  for (const Case& c : cases) {
    std::vector<pc::ScriptStep> steps;
    const auto error = pc::ParseScript(c.line, steps);
    ASSERT_FALSE(error) << c.line << ": " << error->message;
    ASSERT_EQ(steps.size(), 1u) << c.line;
    EXPECT_EQ(steps[0].kind, c.kind) << c.line;
    EXPECT_EQ(steps[0].keys.size(), c.keys) << c.line;
  }
}

TEST(ScriptParser, TypedTextIsCodePage437) {
  std::vector<pc::ScriptStep> steps;
  ASSERT_FALSE(pc::ParseScript("type ä1 #", steps));
  ASSERT_EQ(steps[0].keys.size(), 4u);
  EXPECT_EQ(steps[0].keys[0].key.character, 0x84);
  EXPECT_EQ(steps[0].keys[0].key.scan, 0x28);
  EXPECT_EQ(steps[0].keys[1].key.character, '1');
  EXPECT_EQ(steps[0].keys[2].name, "Space");
  EXPECT_EQ(steps[0].keys[3].key.character, '#');
}

TEST(ScriptParser, CommentsBlankLinesAndLineNumbers) {
  std::vector<pc::ScriptStep> steps;
  const auto error =
      pc::ParseScript("# start\n\n   \r\n  # indented\nkey Enter\r\nwait 5\n", steps);
  ASSERT_FALSE(error);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].line, 5);
  EXPECT_EQ(steps[1].line, 6);
}

TEST(ScriptParser, BadLinesNameTheirLine) {
  const char* const bad[] = {
      "jump 3",             // unknown command
      "Key Enter",          // commands are lower case
      "type",               // no text
      "type ",              // no text either
      "type \xE2\x82\xAC",  // the euro sign is not in code page 437
      "type \xC3",          // broken UTF-8
      "key",                // no key
      "key #",              // '#' begins a comment: nothing left
      "key Enterr",
      "key ab",
      "key \xE2\x82\xAC",
      "alt a b",
      "alt \xE2\x94\x80",  // a box-drawing character has no key, so no Alt code
      "down",
      "down a b",
      "up a",  // not held
      "wait",
      "wait -1",
      "wait 1.5",
      "wait 86400001",
      "wait 10 20",
      "gap x",
      "mouse 0 1",
      "mouse 1 61",
      "mouse 91 1",
      "mouse 5",
      "mousepx 720 0",
      "mousepx 0 -1",
      "press middle",
      "click",
      "release left right",
      "shot",
      "shot a b",
      "shot ../x",
      "shot ..",
      "waitfile",
      "waitfile go 0",
      "waitfile go 1.5",
      "waitfile go 86400001",
      "waitfile go 5 6",
  };
  for (const char* line : bad) {
    std::vector<pc::ScriptStep> steps;
    const std::string script = std::string("# first\nkey Enter\n") + line + "\nkey Esc\n";
    const auto error = pc::ParseScript(script, steps);
    ASSERT_TRUE(error) << line;
    EXPECT_EQ(error->line, 3) << line;
    EXPECT_FALSE(error->message.empty());
  }
}

TEST(ScriptParser, HeldKeysMustBePressedAndReleasedInTurn) {
  std::vector<pc::ScriptStep> steps;
  EXPECT_FALSE(pc::ParseScript("down Alt\nkey f\nup alt\ndown a\nup a\n", steps));
  auto error = pc::ParseScript("down Alt\ndown ALT\n", steps);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 2);
  error = pc::ParseScript("down a\nup Alt\n", steps);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->line, 2);
}

TEST(Keys, BiosCodesAndMakeCodes) {
  struct Case {
    const char* name;
    uint8_t character, scan, make;
    uint8_t alt_character, alt_scan;
  };
  const Case cases[] = {
      // clang-format off
      {"Enter", 13, 0x1C, 0x1C, 0, 0x1C},   {"esc", 27, 0x01, 0x01, 0, 0x01},
      {"Backspace", 8, 0x0E, 0x0E, 0, 0x0E}, {"Tab", 9, 0x0F, 0x0F, 0, 0xA5},
      {"Space", 32, 0x39, 0x39, 32, 0x39},  {"F1", 0, 59, 59, 0, 0x68},
      {"F10", 0, 68, 68, 0, 0x71},          {"F11", 0, 133, 0x57, 0, 0x8B},
      {"F12", 0, 134, 0x58, 0, 0x8C},       {"Up", 0, 72, 72, 0, 0x98},
      {"Down", 0, 80, 80, 0, 0xA0},         {"Left", 0, 75, 75, 0, 0x9B},
      {"Right", 0, 77, 77, 0, 0x9D},        {"Home", 0, 71, 71, 0, 0x97},
      {"End", 0, 79, 79, 0, 0x9F},          {"PgUp", 0, 73, 73, 0, 0x99},
      {"PgDn", 0, 81, 81, 0, 0xA1},         {"a", 'a', 0x1E, 0x1E, 0, 0x1E},
      {"A", 'A', 0x1E, 0x1E, 0, 0x1E},      {"q", 'q', 0x10, 0x10, 0, 0x10},
      {"y", 'y', 0x15, 0x15, 0, 0x15},      {"z", 'z', 0x2C, 0x2C, 0, 0x2C},
      {"m", 'm', 0x32, 0x32, 0, 0x32},      {"1", '1', 0x02, 0x02, 0, 0x78},
      {"9", '9', 0x0A, 0x0A, 0, 0x80},      {"0", '0', 0x0B, 0x0B, 0, 0x81},
      {"-", '-', 0x0C, 0x0C, 0, 0x82},      {"+", '+', 0x0D, 0x0D, 0, 0x83},
      {"?", '?', 0x35, 0x35, 0, 0x35},      {"ü", 0x81, 0x1A, 0x1A, 0, 0x1A},
      {"ß", 0xE1, 0x0C, 0x0C, 0, 0x82},
      // clang-format on
  };
  for (const Case& c : cases) {
    const auto k = pc::KeyByName(c.name);
    ASSERT_TRUE(k) << c.name;
    EXPECT_EQ(k->key.character, c.character) << c.name;
    EXPECT_EQ(k->key.scan, c.scan) << c.name;
    EXPECT_EQ(k->make, c.make) << c.name;
    ASSERT_TRUE(k->alt) << c.name;
    EXPECT_EQ(k->alt->character, c.alt_character) << c.name;
    EXPECT_EQ(k->alt->scan, c.alt_scan) << c.name;
  }
  // Every Alt letter matches the toolbox's AltCode table (code - 256).
  const int alt_codes[] = {286, 304, 302, 288, 274, 289, 290, 291, 279, 292, 293, 294, 306,
                           305, 280, 281, 272, 275, 287, 276, 278, 303, 273, 301, 277, 300};
  for (int i = 0; i < 26; ++i) {
    const auto k = pc::KeyByName(std::string(1, static_cast<char>('a' + i)));
    ASSERT_TRUE(k && k->alt);
    EXPECT_EQ(k->alt->scan + 256, alt_codes[i]) << static_cast<char>('a' + i);
  }
  // A character without a key of its own arrives with scan code 0, and has no Alt code.
  const auto box = pc::KeyByName("\xE2\x95\x90");  // ═
  ASSERT_TRUE(box);
  EXPECT_EQ(box->key.character, 0xCD);
  EXPECT_EQ(box->key.scan, 0);
  EXPECT_EQ(box->make, 0);
  EXPECT_FALSE(box->alt);
}

pc::Timeline Schedule(const char* script) {
  std::vector<pc::ScriptStep> steps;
  EXPECT_FALSE(pc::ParseScript(script, steps)) << script;
  return pc::ScheduleScript(steps);
}

TEST(Timeline, StepsAreSpacedByTheGap) {
  const pc::Timeline t = Schedule("key a b\nwait 1000\nclick left\ngap 20\nshot s\nmouse 3 4\n");
  struct Expected {
    int64_t at_ms;
    InputKind kind;
  };
  const Expected expected[] = {
      // clang-format off
      {100, InputKind::KeyPress},    {150, InputKind::KeyRelease},
      {200, InputKind::KeyPress},    {250, InputKind::KeyRelease},
      {1300, InputKind::ButtonPress}, {1350, InputKind::ButtonRelease},
      {1350, InputKind::Shot},       {1370, InputKind::MouseCell},
      // clang-format on
  };
  ASSERT_EQ(t.inputs.size(), std::size(expected));
  for (size_t i = 0; i < t.inputs.size(); ++i) {
    EXPECT_EQ(t.inputs[i].at_us, expected[i].at_ms * 1000) << i;
    EXPECT_EQ(t.inputs[i].kind, expected[i].kind) << i;
  }
  EXPECT_EQ(t.end_us, 1370'000);
}

TEST(Timeline, WaitFileIsAStepWithItsFileAndLimit) {
  const pc::Timeline t = Schedule("key a\nwaitfile go\nwaitfile flags/on 250 # real ms\nkey b\n");
  ASSERT_EQ(t.inputs.size(), 6u);
  const struct {
    int64_t at_ms;
    const char* name;
    uint32_t ms;
  } waits[] = {{200, "go", pc::kDefaultWaitFileMs}, {300, "flags/on", 250}};
  for (size_t i = 0; i < 2; ++i) {
    const pc::TimedInput& in = t.inputs[2 + i];
    EXPECT_EQ(in.kind, InputKind::WaitFile) << i;
    EXPECT_EQ(in.at_us, waits[i].at_ms * 1000) << i;
    EXPECT_EQ(in.name, waits[i].name) << i;
    EXPECT_EQ(in.ms, waits[i].ms) << i;
  }
  EXPECT_EQ(t.inputs[4].at_us, 400'000);  // the next key one gap later, as after any step
}

TEST(Timeline, AltKeyHoldsAltAroundTheKey) {
  const pc::Timeline t = Schedule("alt f\nalt\ndown Alt\nkey x\nup Alt\nwait 500\n");
  const InputKind kinds[] = {InputKind::AltPress,   InputKind::KeyPress, InputKind::KeyRelease,
                             InputKind::AltRelease, InputKind::AltPress, InputKind::AltRelease,
                             InputKind::AltPress,   InputKind::KeyPress, InputKind::KeyRelease,
                             InputKind::AltRelease};
  const int64_t at_ms[] = {100, 125, 150, 175, 200, 250, 300, 400, 450, 500};
  ASSERT_EQ(t.inputs.size(), std::size(kinds));
  for (size_t i = 0; i < t.inputs.size(); ++i) {
    EXPECT_EQ(t.inputs[i].kind, kinds[i]) << i;
    EXPECT_EQ(t.inputs[i].at_us, at_ms[i] * 1000) << i;
  }
  EXPECT_EQ(t.end_us, 1000'000);  // the final wait counts
}

TEST(Timeline, ZeroGapKeepsTheOrderOfEachStep) {
  const pc::Timeline t = Schedule("gap 0\nalt f\nkey a\n");
  const InputKind kinds[] = {InputKind::AltPress,   InputKind::KeyPress, InputKind::KeyRelease,
                             InputKind::AltRelease, InputKind::KeyPress, InputKind::KeyRelease};
  ASSERT_EQ(t.inputs.size(), std::size(kinds));
  for (size_t i = 0; i < t.inputs.size(); ++i) {
    EXPECT_EQ(t.inputs[i].kind, kinds[i]) << i;
    EXPECT_EQ(t.inputs[i].at_us, 0) << i;
  }
}

TEST(Timeline, ShorterGapNeverOvertakesTheStepBefore) {
  // The Alt of the first step is up (175 ms) before the next key goes down.
  const pc::Timeline t = Schedule("alt f\ngap 10\nkey a\n");
  ASSERT_EQ(t.inputs.size(), 6u);
  EXPECT_EQ(t.inputs[3].kind, InputKind::AltRelease);
  EXPECT_EQ(t.inputs[4].kind, InputKind::KeyPress);
  EXPECT_EQ(t.inputs[4].at_us, 175'000);
}

}  // namespace
