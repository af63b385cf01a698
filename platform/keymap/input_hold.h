// Holding an input change until the program has seen it, so that a quick click or Alt+key is
// never lost in between; the same for every front end. The program has seen a change once it
// has polled through a whole round of its loop, which ends with its next wait for input (an
// idle call); a change taken outside an idle call comes in the middle of a round.
#pragma once

#include <cstdint>

namespace pc {

class InputHold {
 public:
  static constexpr int64_t kMax_us = 50'000;  // longest wait for the program to see a change

  // Marks an idle call for as long as it lives.
  class IdleScope {
   public:
    explicit IdleScope(InputHold& hold) : hold_(hold), was_in_idle_(hold.in_idle_) {
      ++hold.idle_calls_;
      hold.in_idle_ = true;
    }
    ~IdleScope() { hold_.in_idle_ = was_in_idle_; }
    IdleScope(const IdleScope&) = delete;
    IdleScope& operator=(const IdleScope&) = delete;

   private:
    InputHold& hold_;
    bool was_in_idle_;
  };

  // A change was taken at now_us: the next ones wait.
  void Hold(int64_t now_us) {
    held_ = true;
    until_idle_ = idle_calls_ + (in_idle_ ? 1 : 2);
    since_us_ = now_us;
  }

  // Ends a hold the program has seen or that has lasted kMax_us; true while it lasts.
  bool Holding(int64_t now_us) {
    if (held_ && (idle_calls_ >= until_idle_ || now_us - since_us_ >= kMax_us)) held_ = false;
    return held_;
  }

  bool Held() const { return held_; }
  int64_t LatestEnd_us() const { return since_us_ + kMax_us; }

 private:
  uint64_t idle_calls_ = 0;
  bool in_idle_ = false;
  bool held_ = false;
  uint64_t until_idle_ = 0;  // the hold ends when this many idle calls have begun
  int64_t since_us_ = 0;
};

}  // namespace pc
