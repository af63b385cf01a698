// The phrase tables, the draw and where a phrase appears.
#include "rewards/praise/praise.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "rewards/state/state.h"
#include "tasks/random.h"

namespace {

using rewards::kEncouragementPhrases;
using rewards::kPraisePhrases;

std::string Utf8(std::string_view cp437) { return pc::Cp437ToUtf8(cp437); }

TEST(PhraseTables, EntriesAsWritten) {
  // First, last and those with umlauts, ß, odd spacing or no blank after a comma.
  const std::vector<std::pair<size_t, std::string>> praise = {
      {1, "Alf kann es nicht besser !"},
      {11, "Das ist ja eine schöne Überraschung !"},
      {14, "Laß dir von Mutti einen Kuß geben !"},
      {24, "N u l l   P r o b l e m o  ! ! !"},
      {48, "KÜSS   Umarm  SCHMATZ  Drück  ! ! !"},
      {90, "Wer nicht rechnen kann,wird nicht reich"},
      {142, "1 : 0 für dich !"},
      {211, "Dein Schutzengel ist immer bei dir !"},
  };
  for (const auto& [n, text] : praise) EXPECT_EQ(Utf8(kPraisePhrases[n - 1]), text) << n;
  const std::vector<std::pair<size_t, std::string>> encouragement = {
      {1, "Beim nächsten Mal wird es besser."},
      {8, "Übung macht den Meister."},
      {40, "Nun,dir ist wohl ein Licht aufgegangen?"},
      {50, "Schön, daß es geklappt hat."},
  };
  for (const auto& [n, text] : encouragement)
    EXPECT_EQ(Utf8(kEncouragementPhrases[n - 1]), text) << n;
}

TEST(PhraseTables, OnlyEntries28And86AreTheSame) {
  std::map<std::string_view, std::vector<size_t>> seen;
  for (size_t i = 0; i < kPraisePhrases.size(); ++i) seen[kPraisePhrases[i]].push_back(i + 1);
  for (const auto& [text, numbers] : seen)
    if (numbers.size() > 1) {
      EXPECT_EQ(numbers, (std::vector<size_t>{28, 86})) << Utf8(text);
    }
  EXPECT_EQ(Utf8(kPraisePhrases[27]), "Das macht dir so leicht keiner nach !");
  EXPECT_EQ(seen.size(), 210u);
  EXPECT_EQ(
      std::set<std::string_view>(kEncouragementPhrases.begin(), kEncouragementPhrases.end()).size(),
      50u);
}

// Every phrase is 1 to 40 printable characters that the screen's font can draw, and fits the
// 640-pixel screen in triplex 4 when centred.
TEST(PhraseTables, EveryPhraseFitsItsField) {
  pc::InitMachine({});
  con::InitConsole();
  bgi::ResetLibrary();
  graphics::InitGraphics();
  ASSERT_EQ(pc::RunProgram([] { graphics::StartGraphics(0, 0); }), 0);
  graphics::SelectTriplexFont(4, 0);
  std::vector<std::string_view> all(kPraisePhrases.begin(), kPraisePhrases.end());
  all.insert(all.end(), kEncouragementPhrases.begin(), kEncouragementPhrases.end());
  for (std::string_view p : all) {
    EXPECT_GE(p.size(), 1u);
    EXPECT_LE(p.size(), rewards::kPhraseMaxLength) << Utf8(p);
    for (unsigned char c : p) {
      EXPECT_TRUE(c >= 0x20 && c != 0x7F) << Utf8(p);
      if (c >= 0x80) {
        EXPECT_NE(std::string_view("\x81\x84\x94\x8E\x99\x9A\xE1").find(char(c)),
                  std::string_view::npos)
            << "not a German letter: " << int(c) << " in " << Utf8(p);
      }
    }
    EXPECT_LE(bgi::TextWidth(p) / 2, 319) << Utf8(p);
  }
}

TEST(PhraseDraw, ReseedsAndCoversOneToCount) {
  // The draw script's lowest and highest values give the first and the last entry.
  std::uint32_t value = 0;
  tasks::InitRandom([] { return std::int64_t{0}; }, [&](std::uint32_t) { return value; });
  for (const auto& [draw, count, expected] : std::vector<std::tuple<std::uint32_t, size_t, size_t>>{
           {0, 211, 1}, {210, 211, 211}, {0, 50, 1}, {49, 50, 50}}) {
    value = draw;
    const auto before = tasks::Random().reseeds;
    EXPECT_EQ(rewards::DrawPhraseNumber(count), expected);
    EXPECT_EQ(tasks::Random().reseeds, before + 1);
  }
}

TEST(PhraseDraw, EveryNumberEquallyLikely) {
  // A clock that moves on at every reseed, as the machine's does between two tasks.
  std::int64_t now_ns = 36'000'000'000'000;
  tasks::InitRandom([&] { return now_ns += 1'234'567; });
  for (const size_t count : {rewards::kPraiseCount, rewards::kEncouragementCount}) {
    const int per_number = 400;
    std::vector<int> hits(count + 1, 0);
    for (size_t i = 0; i < count * per_number; ++i) {
      const size_t n = rewards::DrawPhraseNumber(count);
      ASSERT_GE(n, 1u);
      ASSERT_LE(n, count);
      ++hits[n];
    }
    double chi2 = 0;
    for (size_t n = 1; n <= count; ++n)
      chi2 += (hits[n] - per_number) * (hits[n] - per_number) / double(per_number);
    // Degrees of freedom count - 1; the bound lies beyond the 99.9 % quantile.
    const double df = double(count - 1);
    EXPECT_LT(chi2, df + 4.5 * std::sqrt(2 * df)) << count;
  }
}

class PhraseScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InitMachine({});
    con::InitConsole();
    bgi::ResetLibrary();
    graphics::InitGraphics();
    rewards::StateInit();
    ASSERT_EQ(pc::RunProgram([] { graphics::StartGraphics(0, 0); }), 0);
    // The session's task area: the phrase's y is taken from its top edge.
    graphics::DefineViewport(5, 0, 139, 639, 335);
  }
  static std::vector<uint8_t> Screen() { return pc::GetVideo().pixels; }
};

// ShowPraise / ShowEncouragement draw the drawn entry centred at (319, 96) of the selected
// viewport, in their colour, and leave the style the session relies on.
TEST_F(PhraseScreen, DrawnEntryCentredInItsColour) {
  struct Case {
    bool praise;
    std::uint32_t draw;
    std::string_view text;
    int colour;
  };
  for (const Case& c :
       {Case{true, 0, kPraisePhrases[0], 14}, Case{true, 210, kPraisePhrases[210], 14},
        Case{false, 49, kEncouragementPhrases[49], 7}}) {
    tasks::InitRandom({}, [&](std::uint32_t) { return c.draw; });
    graphics::ClearViewport(5, 4);
    if (c.praise)
      rewards::ShowPraise();
    else
      rewards::ShowEncouragement();
    const std::vector<uint8_t> shown = Screen();
    const bgi::TextSettingsType ts = bgi::GetTextSettings();
    EXPECT_EQ(bgi::GetColor(), c.colour);
    EXPECT_EQ(ts.font, bgi::TriplexFont);
    EXPECT_EQ(ts.char_size, 4);
    EXPECT_EQ(ts.direction, bgi::HorizDir);
    EXPECT_EQ(ts.horiz, bgi::LeftText);
    EXPECT_EQ(ts.vert, bgi::TopText);
    EXPECT_EQ(bgi::GetX(), 319);
    EXPECT_EQ(bgi::GetY(), 96);

    // The same text, drawn here where it belongs.
    graphics::ClearViewport(5, 4);
    bgi::SetColor(c.colour);
    bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
    bgi::OutTextXY(319, 96, c.text);
    bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
    EXPECT_TRUE(shown == Screen()) << Utf8(c.text);
    EXPECT_GT(std::count(shown.begin(), shown.end(), c.colour), 100);
  }
}

}  // namespace
