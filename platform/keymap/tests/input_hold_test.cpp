// The input hold: a change waits for the program's next whole round, or kMax_us.
#include "platform/keymap/input_hold.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using pc::InputHold;

TEST(InputHold, EndsWhenTheProgramHasPolledAWholeRound) {
  const struct {
    const char* name;
    bool taken_in_idle;
    int idle_calls_to_end;  // idle calls begun after the change until the hold ends
  } cases[] = {
      // In an idle call the program's next poll comes at the next idle call.
      {"taken while the program waits for input", true, 1},
      // In the middle of a round: that round's idle call, then a whole round more.
      {"taken in the middle of a round", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InputHold hold;
    {
      std::optional<InputHold::IdleScope> idle;
      if (c.taken_in_idle) idle.emplace(hold);
      hold.Hold(1000);
      EXPECT_TRUE(hold.Holding(1000));
    }
    for (int i = 1; i <= c.idle_calls_to_end; ++i) {
      EXPECT_TRUE(hold.Holding(2000)) << i;
      const InputHold::IdleScope idle(hold);
      EXPECT_EQ(hold.Holding(2000), i < c.idle_calls_to_end) << i;
    }
    EXPECT_FALSE(hold.Held());
  }
}

TEST(InputHold, EndsAfterTheLongestWaitWithoutTheProgram) {
  InputHold hold;
  hold.Hold(5000);
  EXPECT_EQ(hold.LatestEnd_us(), 5000 + InputHold::kMax_us);
  EXPECT_TRUE(hold.Holding(5000 + InputHold::kMax_us - 1));
  EXPECT_FALSE(hold.Holding(5000 + InputHold::kMax_us));
  EXPECT_FALSE(hold.Holding(5000));  // once ended, it stays ended
}

}  // namespace
