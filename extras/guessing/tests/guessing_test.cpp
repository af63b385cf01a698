// The program's guessing game played through its real screen code by a child who answers
// honestly: every number from 1 to 100 is found, within a bounded number of guesses.
#include "extras/guessing/guessing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/state/state.h"
#include "saa/event/event.h"
#include "saa/start/start.h"
#include "saa/win/win.h"
#include "tasks/random.h"

namespace {

std::string Row(int y) {
  const uint8_t* page = pc::TextPage(pc::GetVideo().active_page);
  std::string s;
  for (int x = 0; x < 80; ++x) s += static_cast<char>(page[((y - 1) * 80 + x) * 2]);
  return s;
}

// A front end whose child thinks of the numbers 1 to 100 in turn, answers every question
// honestly and counts the guesses of each round.
class HonestChild : public pc::FrontEnd {
 public:
  int64_t NowMicroseconds() override { return ++now_us_; }
  void Pump() override {}
  void Sleep(uint32_t delay_ms) override { now_us_ += int64_t{delay_ms} * 1000; }
  void SpeakerChanged(uint32_t) override {}

  void Idle() override {
    now_us_ += 1000;
    if (pc::GetKeyboard().count > 0) return;
    if (Row(15).find("Das habe ich mir doch gleich gedacht") != std::string::npos) {
      found.push_back(GuessOn(Row(10), "geheime Zahl ", " !!"));
      guesses.push_back(guesses_this_round_);
      guesses_this_round_ = 0;
      ++secret_;
      pc::PushKey({static_cast<uint8_t>(secret_ > 100 ? 27 : ' '), 0});
      return;
    }
    // Anything unexpected leaves the game with Esc, so that a fault cannot keep it waiting.
    const int g = GuessOn(Row(10), "geheime Zahl ", " ?!");
    if (Row(14).find("  Gib J, V oder H ein: ") == std::string::npos || g < 1 || g > 100) {
      ADD_FAILURE() << "no question on the screen:\n" << Row(10) << '\n' << Row(14);
      pc::PushKey({27, 1});
      return;
    }
    if (++guesses_this_round_ > 1000) {
      ADD_FAILURE() << "no end in sight for " << secret_;
      pc::PushKey({27, 1});
      return;
    }
    pc::PushKey({static_cast<uint8_t>(g == secret_ ? 'J' : secret_ < g ? 'V' : 'H'), 0});
  }

  std::vector<int> found;    // the number the program named at the end of each round
  std::vector<int> guesses;  // guesses per round

 private:
  static int GuessOn(const std::string& row, const std::string& before, const std::string& after) {
    const size_t a = row.find(before);
    const size_t b = row.find(after, a);
    if (a == std::string::npos || b == std::string::npos) return -1;
    return std::stoi(row.substr(a + before.size(), b - a - before.size()));
  }

  int64_t now_us_ = 36'000'000'000;  // 10:00 in the morning
  int secret_ = 1;
  int guesses_this_round_ = 0;
};

TEST(ProgramGuesses, FindsEveryNumberFrom1To100WithHonestAnswers) {
  HonestChild child;
  pc::InitMachine({}, &child);
  con::InitConsole();
  saa::SaaStart();
  rewards::MainScreenInit();
  tasks::InitRandom([] { return pc::NowMicroseconds() % 86'400'000'000 * 1000; });
  rewards::StateInit();
  saa::CursorVerstecken();
  saa::MausAn();
  rewards::ShowMainScreen();

  rewards::LeaveMainScreen();
  extras::ProgramGuessesScreen();
  rewards::ShowMainScreen();

  ASSERT_EQ(child.found.size(), 100u);
  int total = 0;
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(child.found[static_cast<size_t>(i)], i + 1);
    EXPECT_LE(child.guesses[static_cast<size_t>(i)], 40) << "secret " << i + 1;
    total += child.guesses[static_cast<size_t>(i)];
  }
  EXPECT_LE(total, 100 * 10) << "guesses in all";
  std::cout << "guesses for 1..100: " << total << " in all, at most "
            << *std::max_element(child.guesses.begin(), child.guesses.end()) << '\n';
  EXPECT_EQ(saa::GetWinState().stapel.anzahl, 2);
  EXPECT_EQ(saa::GetWinState().stapel.ebene[1], rewards::MainScreen().intro_window);
}

}  // namespace
