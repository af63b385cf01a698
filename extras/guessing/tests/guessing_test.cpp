// The program's guessing game played through its real screen code by a child who answers
// honestly: every number from 1 to 100 is found, within a bounded number of guesses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "extras/guessing/guessing.h"
#include "platform/console/console.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "rewards/mainscreen/mainscreen.h"
#include "saa/event/event.h"
#include "saa/start/start.h"
#include "saa/win/win.h"
#include "shell/state/state.h"
#include "tasks/random.h"

namespace {

std::string Zeile(int y) {
  const uint8_t* seite = pc::TextPage(pc::GetVideo().active_page);
  std::string s;
  for (int x = 0; x < 80; ++x) s += static_cast<char>(seite[((y - 1) * 80 + x) * 2]);
  return s;
}

// A front end whose child thinks of the numbers 1 to 100 in turn, answers every question
// honestly and counts the guesses of each round.
class EhrlichesKind : public pc::FrontEnd {
 public:
  int64_t NowMicroseconds() override { return ++jetzt_us_; }
  void Pump() override {}
  void Sleep(uint32_t delay_ms) override { jetzt_us_ += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t) override {}

  void Idle() override {
    jetzt_us_ += 1000;
    if (pc::GetKeyboard().count > 0) return;
    if (Zeile(15).find("Das habe ich mir doch gleich gedacht") != std::string::npos) {
      gefunden.push_back(Tipp(Zeile(10), "geheime Zahl ", " !!"));
      tipps.push_back(tippsDieseRunde_);
      tippsDieseRunde_ = 0;
      ++geheim_;
      pc::PushKey({static_cast<uint8_t>(geheim_ > 100 ? 27 : ' '), 0});
      return;
    }
    ASSERT_NE(Zeile(14).find("  Gib J, V oder H ein: "), std::string::npos) << Zeile(14);
    const int g = Tipp(Zeile(10), "geheime Zahl ", " ?!");
    ++tippsDieseRunde_;
    ASSERT_LT(tippsDieseRunde_, 1000) << "no end in sight for " << geheim_;
    pc::PushKey({static_cast<uint8_t>(g == geheim_ ? 'J' : geheim_ < g ? 'V' : 'H'), 0});
  }

  std::vector<int> gefunden;  // the number the program named at the end of each round
  std::vector<int> tipps;     // guesses per round

 private:
  static int Tipp(const std::string& zeile, const std::string& vor, const std::string& nach) {
    const size_t a = zeile.find(vor);
    const size_t b = zeile.find(nach, a);
    if (a == std::string::npos || b == std::string::npos) return -1;
    return std::stoi(zeile.substr(a + vor.size(), b - a - vor.size()));
  }

  int64_t jetzt_us_ = 36'000'000'000;  // 10:00 in the morning
  int geheim_ = 1;
  int tippsDieseRunde_ = 0;
};

TEST(ProgramGuesses, FindsEveryNumberFrom1To100WithHonestAnswers) {
  EhrlichesKind kind;
  pc::InitMachine({}, &kind);
  con::InitConsole();
  saa::SaaStart();
  rewards::MainScreenInit();
  tasks::InitRandom([] { return pc::NowMicroseconds() % 86'400'000'000 * 1000; });
  shell::StateInit();
  saa::CursorVerstecken();
  saa::MausAn();
  rewards::ShowMainScreen();

  extras::ProgramGuessesScreen();

  ASSERT_EQ(kind.gefunden.size(), 100u);
  int summe = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(kind.gefunden[static_cast<size_t>(i)], i + 1);
    EXPECT_LE(kind.tipps[static_cast<size_t>(i)], 40) << "secret " << i + 1;
    summe += kind.tipps[static_cast<size_t>(i)];
  }
  EXPECT_LE(summe, 100 * 10) << "guesses in all";
  std::cout << "guesses for 1..100: " << summe << " in all, at most "
            << *std::max_element(kind.tipps.begin(), kind.tipps.end()) << '\n';
  EXPECT_EQ(saa::GetWinState().stapel.anzahl, 2);
  EXPECT_EQ(saa::GetWinState().stapel.ebene[1], rewards::MainScreen().introWindow);
}

}  // namespace
