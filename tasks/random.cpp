#include "tasks/random.h"

#include <chrono>
#include <ctime>
#include <limits>

namespace tasks {

namespace {
RandomState g_random;
}  // namespace

const RandomState& Random() { return g_random; }

namespace {

std::uint64_t NextSplitMix64(std::uint64_t& state) {
  state += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

std::int64_t SystemTimeOfDay_ns() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const auto sinceEpoch_ns = duration_cast<nanoseconds>(now.time_since_epoch()).count();
  const std::int64_t epoch_s =
      sinceEpoch_ns / 1'000'000'000 - (sinceEpoch_ns % 1'000'000'000 < 0 ? 1 : 0);
  const std::int64_t fraction_ns = sinceEpoch_ns - epoch_s * 1'000'000'000;

  // The local hour, minute and second change at most once a second; convert only then.
  thread_local std::int64_t cachedEpoch_s = std::numeric_limits<std::int64_t>::min();
  thread_local std::int64_t cachedSecondsOfDay = 0;
  if (epoch_s != cachedEpoch_s) {
    const std::time_t t = static_cast<std::time_t>(epoch_s);
    std::tm local{};
    if (const std::tm* converted = std::localtime(&t)) {
      local = *converted;
    }
    cachedSecondsOfDay = local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    cachedEpoch_s = epoch_s;
  }
  return cachedSecondsOfDay * 1'000'000'000 + fraction_ns;
}

void InitRandom(TimeOfDayClock clock, DrawScript script) {
  g_random = RandomState{};
  g_random.clock = clock ? std::move(clock) : TimeOfDayClock(SystemTimeOfDay_ns);
  g_random.script = std::move(script);
}

void ReseedRandom() {
  if (!g_random.clock) {
    g_random.clock = SystemTimeOfDay_ns;
  }
  g_random.state = static_cast<std::uint64_t>(g_random.clock());
  ++g_random.reseeds;
}

std::uint32_t RandomBelow(std::uint32_t n) {
  if (n == 0) {
    return 0;
  }
  if (g_random.script) {
    return g_random.script(n) % n;
  }
  // Reject the lowest 2^64 mod n values so that every result is equally likely.
  const std::uint64_t bound = (0 - static_cast<std::uint64_t>(n)) % n;
  std::uint64_t x = NextSplitMix64(g_random.state);
  while (x < bound) {
    x = NextSplitMix64(g_random.state);
  }
  return static_cast<std::uint32_t>(x % n);
}

}  // namespace tasks
