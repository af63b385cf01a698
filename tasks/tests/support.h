#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <vector>

#include "oracle.h"
#include "tasks/random.h"
#include "tasks/task.h"

namespace tasks_test {

// A clock that moves by one microsecond at every reading.
inline tasks::TimeOfDayClock SteppingClock(std::int64_t start_ns = 0) {
  return [t = start_ns]() mutable { return t += 1000; };
}

// The draws that make RefillPool produce exactly this pool.
inline std::vector<std::uint32_t> DrawsFor(const P& p) {
  auto d = [](int value, int low) { return static_cast<std::uint32_t>(value - low); };
  return {d(p.A, 4), d(p.B, 2), d(p.C, 2), d(p.E, 1), d(p.F, 1), d(p.G, 2),
          d(p.H, 1), d(p.I, 1), d(p.J, 2), d(p.K, 1), d(p.L, 1)};
}

// Feeds the random source from a list; running out of values ends the test's call with an
// exception, so a variant that keeps rejecting cannot hang the test.
struct ScriptedDraws {
  std::shared_ptr<std::deque<std::uint32_t>> values = std::make_shared<std::deque<std::uint32_t>>();

  void Add(std::uint32_t value) { values->push_back(value); }
  void AddPool(const P& p) {
    for (std::uint32_t v : DrawsFor(p)) values->push_back(v);
  }
  void Install() const {
    tasks::InitRandom(SteppingClock(), [values = values](std::uint32_t n) -> std::uint32_t {
      if (values->empty()) throw std::runtime_error("draw script exhausted");
      const std::uint32_t v = values->front();
      values->pop_front();
      EXPECT_LT(v, n) << "scripted draw out of range";
      return v;
    });
  }
};

}  // namespace tasks_test
