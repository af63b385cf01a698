// The reward pause: coloured lines in four-fold mirror symmetry about the centre of the screen,
// then a rest with chirps until a key is pressed or the rest runs out.
#pragma once

#include <cstdint>

namespace rewards {

constexpr uint16_t kKaleidoscopeSteps = 1200;  // drawing steps of one pause
constexpr uint32_t kKaleidoscopeStepMs = 15;
constexpr uint16_t kRestPolls = 2000;          // 10 ms each
constexpr uint32_t kRestPollMs = 10;
constexpr uint16_t kRestChirpPasses = 10;      // counted down to below 2: nine passes at most
constexpr uint32_t kRestChirpGapMs = 300;
constexpr uint32_t kRestPassEndMs = 600;
constexpr int kAfterPauseBkColour = 14;

// Runs inside graphics mode. Leaves the screen covered by the pattern, the viewport with its
// origin at the screen's centre and clipping off, background colour 14 and the last drawing
// colour. A key that ends the pause is read and discarded (its first character only); a key
// pressed while the last pass of chirps ends it stays for the caller.
void RunKaleidoscopePause();

}  // namespace rewards
