/*
 * Draws the texts around the session's task area, composing them at each call from the current
 * task, the session record's help lines and the reward counters. Callers therefore change that
 * state first and draw afterwards. The drawing functions set their own colour, justification and
 * font, and what they leave set carries over into the task area's drawing in the session loop.
 */
#include "shell/session/bands.h"

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "rewards/state/state.h"
#include "shell/session/session.h"
#include "tasks/task.h"

namespace shell {

using rewards::SessionStats;

std::string CounterText() {
  return tasks::NumberText(SessionStats().tasksDone) + std::string(kCounterTasks) +
         tasks::NumberText(SessionStats().errors) + std::string(kCounterErrors);
}

// A sign task shows expectedSign, because its answer is only compared with 1 by the session and is
// no text to display.
std::string SecondWrongText() {
  const tasks::Task& t = tasks::Tasks().task;
  const std::string solution = t.answerKind == tasks::kSignTask ? std::string(1, t.expectedSign)
                                                                : tasks::NumberText(t.answer);
  return std::string(kSecondWrongText) + solution;
}

void ShowTopicBand() {
  graphics::ClearViewport(kTopicBand, 4);
  bgi::SetColor(14);
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
  graphics::SelectSmallFont(7, 0);
  bgi::OutTextXY(FracX(0.02), FracY(0.05), tasks::Tasks().task.topicLine.view());
}

void ShowHelpLines() {
  const SessionState& s = GetSessionState();
  graphics::ClearViewport(kHelpBand, 7);
  bgi::SetColor(15);
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
  graphics::SelectSmallFont(5, 0);
  bgi::OutTextXY(FracX(0.02), 0, s.help_line1.view());
  bgi::OutTextXY(FracX(0.02), FracY(0.032), s.help_line2.view());
}

void ShowCounters() {
  graphics::ClearViewport(kCounterBand, 7);
  bgi::SetColor(6);
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  graphics::SelectSansFont(0, 0);
  bgi::MoveTo(bgi::GetMaxX() / 2, FracY(0.01));
  bgi::OutText(CounterText());
  // RedrawAnswer and others pass left edges to OutTextXY without setting the justification
  // themselves.
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
}

namespace {

// Leaves centred justification on; RedrawComparison and ShowHelpLines set it back to left before
// more task text is drawn.
void ShowWrong(int16_t entry, std::string_view text) {
  graphics::ClearViewport(static_cast<uint8_t>(entry), 1);
  bgi::SetColor(15);
  bgi::SetTextJustify(bgi::CenterText, bgi::TopText);
  graphics::SelectSansFont(4, 0);
  bgi::MoveTo(bgi::GetMaxX() / 2, 0);
  bgi::OutText(text);
  con::Delay(kWrongMessage_ms);
}

}  // namespace

void ShowFirstWrong() { ShowWrong(kFirstWrongBand, kFirstWrongText); }
void ShowSecondWrong() { ShowWrong(kSecondWrongBand, SecondWrongText()); }

}  // namespace shell
