// The reaction to a solved task: the signal sound, a praise or encouragement phrase, and the
// wait for the next task, during which the two lower letter rows play notes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rewards {

constexpr std::size_t kPraiseCount = 211;
constexpr std::size_t kEncouragementCount = 50;
constexpr std::size_t kPhraseMaxLength = 40;

// Code page 437; entry n of the tables is element n - 1.
extern const std::array<std::string_view, kPraiseCount> kPraisePhrases;
extern const std::array<std::string_view, kEncouragementCount> kEncouragementPhrases;

constexpr int kPraiseColour = 14;
constexpr int kEncouragementColour = 7;

// The signal sound: 19 tones of 16 ms from 1500 Hz up to 6000 Hz in steps of 250 Hz, played
// only when Settings().soundOn; silent and immediate otherwise.
void PlayChirp();
constexpr uint32_t kChirpFirstHz = 1500;
constexpr uint32_t kChirpStepHz = 250;
constexpr int kChirpTones = 19;
constexpr uint32_t kChirpToneMs = 16;

// A phrase number from 1 to count, each equally likely, drawn after a fresh reseed.
std::size_t DrawPhraseNumber(std::size_t count);

// Draws a random phrase centred at (GetMaxX div 2, round(0.2 * GetMaxY)) of the viewport the
// caller selected, in triplex 4: praise in yellow, encouragement in light grey. Leaves the
// phrase's colour, left/top justification and the current position at the anchor.
void ShowPraise();
void ShowEncouragement();

// A key of the note keyboard and its frequency at octave factor 1.
struct NoteKey {
  uint8_t key = 0;
  double base_hz = 0;
};
extern const std::array<NoteKey, 13> kNoteKeys;

constexpr int16_t kOctaveStart = 32;
constexpr int16_t kOctaveMin = 1;
constexpr int16_t kOctaveMax = 256;

// True for the keys that end the wait: digits, the top letter row in lower case with ß, ü and
// "+", Enter, Esc and the space bar (code page 437 characters).
bool IsLeavingKey(uint8_t ch);

// Waits for a leaving key and returns it (also in LastKey()). Meanwhile a note key sounds at
// round(factor * base) Hz until the keyboard reports a key release; cursor up and down double
// and halve the factor (1 to 256, 32 at every call). An extended key whose code is 27 ends the
// wait like Esc. The speaker is off on return.
uint8_t WaitForNextTask();

}  // namespace rewards
