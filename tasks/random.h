#pragma once

#include <cstdint>
#include <functional>

namespace tasks {

// The time of day in nanoseconds since local midnight.
using TimeOfDayClock = std::function<std::int64_t()>;

// Replaces the generator's draws: returns a value from 0 to n - 1 for the given n.
using DrawScript = std::function<std::uint32_t(std::uint32_t n)>;

// The program's one uniform random source. Generators reseed it from the time of day right
// before they draw, so every draw made within one step of the clock repeats the same values.
struct RandomState {
  TimeOfDayClock clock;     // read at every reseed
  DrawScript script;        // when set, draws come from here instead of the generator
  std::uint64_t state = 0;  // generator state, set from the clock
  std::uint64_t reseeds = 0;
};

// A read-only view of the random source.
const RandomState& Random();

// The local time of day from the system clock, to the nanosecond.
std::int64_t SystemTimeOfDay_ns();

// Installs the clock (the system clock when none is given) and an optional draw script.
void InitRandom(TimeOfDayClock clock = {}, DrawScript script = {});

// Sets the generator's state from the current time of day.
void ReseedRandom();

// A value from 0 to n - 1, each equally likely; 0 when n is 0.
std::uint32_t RandomBelow(std::uint32_t n);

}  // namespace tasks
