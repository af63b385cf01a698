// The bands around the session's task area: the topic line, the two help lines, the counters
// and the two wrong-answer messages. Each clears its own viewport entry, draws its text and
// leaves that entry active.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view kFirstWrongText = "Das ist leider falsch.   Wiederhole bitte.";
inline constexpr std::string_view kSecondWrongText = "Das ist auch falsch.   Richtig ist : ";
inline constexpr std::string_view kCounterTasks = " Aufgaben                ";
inline constexpr std::string_view kCounterErrors = " Fehler";
inline constexpr uint32_t kWrongMessage_ms = 2000;

// Viewport entries of the session screen.
inline constexpr int16_t kWholeScreen = 0;
inline constexpr int16_t kHeaderBand = 1;
inline constexpr int16_t kTopicBand = 2;
inline constexpr int16_t kHelpBand = 3;
inline constexpr int16_t kCounterBand = 4;
inline constexpr int16_t kTaskArea = 5;
inline constexpr int16_t kFirstWrongBand = 6;
inline constexpr int16_t kSecondWrongBand = 7;
inline constexpr int16_t kAnswerArea = 8;

void ShowTopicBand();
void ShowHelpLines();
void ShowCounters();
// The two messages stay for two seconds; keys typed meanwhile wait in the keyboard buffer.
void ShowFirstWrong();
void ShowSecondWrong();

std::string CounterText();
std::string SecondWrongText();  // with the solution of the current task

}  // namespace shell
