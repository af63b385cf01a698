/*
 * Runs the exercise session as two nested loops: the outer one shows a task, the inner one prompts
 * and judges until the answer is right. Prompt fills the typed fields of the shared session
 * record, RunSession compares typed_value with the task's answer, and the attempt is recorded and
 * perhaps printed before WrongAnswer or RightAnswer changes the screen. Esc leaves from the prompt
 * or after a right answer, both times through EndSession. Drawing coordinates are relative to the
 * active viewport, so helpers that clear another area select the task area again.
 */
#include "shell/session/session.h"

#include <charconv>
#include <cmath>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/console/console.h"
#include "platform/cp437/cp437.h"
#include "platform/machine/machine.h"
#include "rewards/kaleidoscope/kaleidoscope.h"
#include "rewards/praise/praise.h"
#include "rewards/state/state.h"
#include "rewards/title/title.h"
#include "shell/record/record.h"
#include "shell/session/bands.h"
#include "shell/session/protocol.h"
#include "shell/session/session_intern.h"

namespace shell {

using rewards::LastKey;
using rewards::SetLastKey;
using rewards::Settings;

namespace {

// The one record shared with the bands and the protocol. RunSession does not reset it as a whole,
// so a task_shown set after SessionInit stays in force.
SessionState g_session;

constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kScanF10 = 68;
constexpr std::string_view kCursor = "_";

const tasks::Task& CurrentTask() { return tasks::Tasks().task; }

// With GetMaxX 639 and a question 200 wide this is 319 - 100 - 32 = 187, so the question ends at
// 387. ShowTask then sets answer_x to 319 + 100 - 45 = 374, and the first typed digit, one cell of
// 19 further on, stands at 393.
int16_t QuestionX() {
  return static_cast<int16_t>(bgi::GetMaxX() / 2 - g_session.question_width / 2 - FracX(0.05));
}

// The topic line and both messages share one strip, which lies inside the task area: clearing the
// task area wipes it as well. The answer area is left to Prompt, because its left edge depends on
// the width of the question.
void DefineSessionViewports() {
  const int16_t max_x = static_cast<int16_t>(bgi::GetMaxX());
  const int16_t max_y = static_cast<int16_t>(bgi::GetMaxY());
  graphics::DefineViewport(kWholeScreen, 0, 0, max_x, max_y);
  graphics::DefineViewport(kHeaderBand, 0, 0, max_x, FracY(0.29));
  graphics::DefineViewport(kTopicBand, 0, FracY(0.6), max_x, FracY(0.7));
  graphics::DefineViewport(kHelpBand, 0, FracY(0.7), max_x, FracY(0.9));
  graphics::DefineViewport(kCounterBand, 0, FracY(0.9), max_x, max_y);
  graphics::DefineViewport(kTaskArea, 0, FracY(0.29), max_x, FracY(0.7));
  graphics::DefineViewport(kFirstWrongBand, 0, FracY(0.6), max_x, FracY(0.7));
  graphics::DefineViewport(kSecondWrongBand, 0, FracY(0.6), max_x, FracY(0.7));
}

// The header's right end as the decoration left it.
void TakeHeaderPicture() {
  // Has to run after the logo is drawn and with the header band active. RightAnswer puts the
  // picture back at the same left edge, 0.7 of the width.
  const int left = FracX(0.7);
  const int bottom = FracY(0.29);
  g_session.header_picture.assign(bgi::ImageSize(left, 0, bgi::GetMaxX(), bottom), 0);
  bgi::GetImage(left, 0, bgi::GetMaxX(), bottom, g_session.header_picture);
}

void EndSession() {
  // Ends the protocol's document but leaves the setting on for the next session.
  ProtocolSessionEnds();
  g_session.header_picture.clear();
  g_session.header_picture.shrink_to_fit();
  graphics::CloseGraphics();
}

void ShowTask() {
  const tasks::Task& task = CurrentTask();
  g_session.wrong_once = false;
  // The reference above is to the live task, so it shows the new one from here on.
  tasks::GenerateTask();
  graphics::ClearViewport(kTaskArea, kTaskAreaColour);
  // Comes after the task area is cleared, which would wipe the topic line, and leaves its own band
  // active, hence the SelectViewport below.
  ShowTopicBand();
  bgi::SetColor(kTaskTextColour);
  graphics::SelectViewport(kTaskArea);
  graphics::SelectSmallFont(7, 0);
  bgi::OutTextXY(FracX(0.02), 0, task.instruction.view());
  graphics::SelectSansFont(4, 0);
  // Measured after the sans font is selected, since the width depends on the font and places both
  // question and answer.
  g_session.question_width = static_cast<int16_t>(bgi::TextWidth(task.question.view()));
  bgi::OutTextXY(QuestionX(), FracY(0.1), task.question.view());
  g_session.answer_x =
      static_cast<int16_t>(bgi::GetMaxX() / 2 + g_session.question_width / 2 - FracX(0.07));
  if (g_session.task_shown) g_session.task_shown(task);
}

// Paints the question line of the task area over in its red and draws the comparison with the
// sign it holds now.
void RedrawComparison() {
  const tasks::Task& task = CurrentTask();
  bgi::SetFillStyle(bgi::SolidFill, kTaskAreaColour);
  // Positions count from the top of the task area, so the screen position 0.48 is reduced by the
  // area's top at 0.29: with GetMaxY 479 the bar runs from 48 to 230 - 139 = 91.
  bgi::Bar(0, FracY(0.1), bgi::GetMaxX(), FracY(0.48) - FracY(0.29));
  bgi::SetColor(kTaskTextColour);
  bgi::SetTextJustify(bgi::LeftText, bgi::TopText);
  bgi::OutTextXY(QuestionX(), FracY(0.1),
                 task.compareLeft.str() + task.compareSign.str() + task.compareRight.str());
}

void ClearAnswer() {
  // Needs the answer area that Prompt defines for the current question.
  graphics::ClearViewport(kAnswerArea, kTaskAreaColour);
  graphics::SelectViewport(kTaskArea);
}

// The typed digits as the answer's value, when they make a number that fits in 32 bits.
void Convert() {
  const std::string& digits = g_session.typed_digits.str();
  int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // On an empty or too large number typed_value keeps its previous value. After "7" and Backspace
  // it is still 7, but Enter with no digits restarts the prompt, which sets it to 0.
  if (!digits.empty() && ec == std::errc{} && end == digits.data() + digits.size())
    g_session.typed_value = value;
}

// Each digit in its own cell, then the cursor in the next.
void RedrawAnswer() {
  // Starts one cell before the first digit and advances before each drawing, so the empty answer
  // puts the cursor where Prompt drew it. The old cells must already be cleared.
  const int16_t cell = FracX(0.03);
  const int16_t y = FracY(0.1);
  g_session.typed_answer_text = "";
  g_session.cursor_x = g_session.answer_x;
  std::string shown;
  for (const char digit : g_session.typed_digits.view()) {
    shown += digit;
    g_session.typed_answer_text = shown;
    g_session.cursor_x = static_cast<int16_t>(g_session.cursor_x + cell);
    bgi::OutTextXY(g_session.cursor_x, y, std::string_view(&digit, 1));
  }
  g_session.cursor_x = static_cast<int16_t>(g_session.cursor_x + cell);
  bgi::OutTextXY(g_session.cursor_x, y, kCursor);
}

// typed_value is 1 for whichever sign is typed, so the verdict rests on the answer that MarkSign
// leaves in the task. The redraw stands before OpenCompareSign to show the typed sign; WrongAnswer
// uses the opposite order to show the comparison open again.
void TakeSign(char sign) {
  g_session.typed_value = 1;
  g_session.typed_sign = g_session.typed_sign.str() + sign;
  g_session.typed_answer_text = std::string(1, sign);
  tasks::MarkSign(sign);
  RedrawComparison();
  tasks::OpenCompareSign();
}

bool IsSignKey(uint8_t key) { return key == '<' || key == '>' || key == '='; }

// Returns false for Esc, true once there is an answer to judge.
bool Prompt() {
  SessionState& s = g_session;
  // Each pass starts an attempt afresh; F10 and Enter with nothing typed lead back here. P and R
  // stay in the inner loop and keep the digits typed so far.
  for (;;) {
    s.help_line1 = kInputHelp1;
    s.help_line2 = kInputHelp2;
    ShowHelpLines();
    graphics::SelectViewport(kTaskArea);
    graphics::SelectSansFont(4, 0);
    s.cursor_x = s.answer_x;
    s.typed_digits = "";
    s.typed_sign = "";
    s.typed_value = 0;
    graphics::DefineViewport(kAnswerArea, static_cast<int16_t>(s.answer_x + FracX(0.021)),
                             FracY(0.38), static_cast<int16_t>(bgi::GetMaxX()), FracY(0.48));
    const bool number_task = CurrentTask().answerKind == tasks::kNumberTask;
    if (number_task) bgi::OutTextXY(s.answer_x + FracX(0.03), FracY(0.1), kCursor);

    bool restart = false;
    while (!restart) {
      uint8_t key = static_cast<uint8_t>(con::ReadKey());
      SetLastKey(key);
      if (key == 'p' || key == 'P') {
        ToggleProtocol();
      } else if (key == 'r' || key == 'R') {
        PrintWorksheet();
      } else if (number_task && key >= '0' && key <= '9') {
        ClearAnswer();
        if (s.typed_digits.size() < kMaxTypedDigits)
          s.typed_digits = s.typed_digits.str() + static_cast<char>(key);
        Convert();
        RedrawAnswer();
      } else if (!number_task && IsSignKey(key)) {
        TakeSign(static_cast<char>(key));
        // A sign needs no Enter: the key is turned into one, and the common test below ends the
        // prompt.
        key = kEnter;
        SetLastKey(key);
      } else if (key == kBackspace) {
        ClearAnswer();
        if (!s.typed_digits.empty())
          s.typed_digits = s.typed_digits.view().substr(0, s.typed_digits.size() - 1);
        Convert();
        RedrawAnswer();
      } else if (key == 0) {
        // The scan code goes into its own variable, so key stays 0 and the tests for Esc and Enter
        // below cannot match it.
        const uint8_t scan = static_cast<uint8_t>(con::ReadKey());
        SetLastKey(scan);
        if (scan == kScanF10) {
          ClearAnswer();
          restart = true;
        }
      }
      if (key == kEsc) return false;
      if (key == kEnter) {
        if (s.typed_digits.empty() && s.typed_sign.empty()) {
          restart = true;
        } else {
          return true;
        }
      }
    }
  }
}

void WrongAnswer() {
  SessionState& s = g_session;
  // The message takes the place of the topic line, which returns with RightAnswer.
  graphics::ClearViewport(kTopicBand, kTaskAreaColour);
  if (s.wrong_once) {
    ShowSecondWrong();
  } else {
    ShowFirstWrong();
  }
  if (CurrentTask().answerKind == tasks::kSignTask) {
    graphics::SelectViewport(kTaskArea);
    tasks::OpenCompareSign();
    RedrawComparison();
  }
  ClearAnswer();
  // A task counts as one error however many attempts fail. The flag also selects the second
  // message next time and encouragement instead of praise at the end.
  if (!s.wrong_once) {
    s.wrong_once = true;
    rewards::CountError();
  }
}

// Returns false when the child leaves with Esc.
bool RightAnswer() {
  SessionState& s = g_session;
  ClearAnswer();
  // Draws the digits once more without the cursor.
  if (CurrentTask().answerKind == tasks::kNumberTask)
    bgi::OutTextXY(s.answer_x + FracX(0.03), FracY(0.1), s.typed_digits.view());
  rewards::PlayChirp();
  rewards::CountTaskDone();
  if (!s.wrong_once) {
    rewards::ShowPraise();
  } else {
    rewards::ShowEncouragement();
  }
  s.help_line1 = kNextHelp1;
  s.help_line2 = kNextHelp2;
  ShowTopicBand();
  ShowHelpLines();
  ShowCounters();
  rewards::WaitForNextTask();
  rewards::PlayChirp();
  // The task is already counted when Esc leaves here, but it no longer counts towards the pause.
  if (LastKey() == kEsc) return false;

  if (rewards::CountTowardsPause()) {
    rewards::RunKaleidoscopePause();
    // The pause used the screen, so everything but the task area is rebuilt; ShowTask follows and
    // draws that. The header is cleared last because PutImage needs its viewport active.
    graphics::ClearViewport(kWholeScreen, kScreenColour);
    graphics::ClearViewport(kHeaderBand, kScreenColour);
    bgi::PutImage(FracX(0.7), 0, s.header_picture, bgi::CopyPut);
    ShowHelpLines();
    ShowCounters();
  }
  return true;
}

// Hands the judged attempt to the record; `attempt` counts from 1 within the task.
void RecordJudged(const record::Answer& task_info, int attempt, int64_t asked_us, bool right) {
  // A copy, since the same task details serve every attempt. One clock reading gives both the time
  // and the duration: 3,500,000 microseconds after asked_us become 3.5 seconds.
  record::Answer a = task_info;
  a.at_us = pc::NowMicroseconds();
  a.typed = pc::Cp437ToUtf8(g_session.typed_answer_text.view());
  a.right = right;
  a.stage = attempt == 1   ? record::Stage::FirstTry
            : attempt == 2 ? record::Stage::AfterRepeat
                           : record::Stage::AfterSolution;
  a.seconds = static_cast<double>(a.at_us - asked_us) / 1e6;
  a.child = record::GetRecordState().child;
  a.id = record::NewAnswerId();
  record::RecordAnswer(a);
}

// What the record keeps of the task on the screen, taken before the first attempt (a sign
// typed overwrites the answer).
record::Answer RecordedTask(int64_t session_us, int task_number) {
  const tasks::Task& task = CurrentTask();
  record::Answer a;
  a.session_us = session_us;
  a.task = task_number;
  a.topic = tasks::Tasks().topicCode;
  a.variant = tasks::Tasks().builtVariant;
  a.question = pc::Cp437ToUtf8(task.question.view());
  a.solution = task.answerKind == tasks::kSignTask ? std::string(1, task.expectedSign)
                                                   : tasks::NumberText(task.answer);
  return a;
}

}  // namespace

const SessionState& GetSessionState() { return g_session; }
SessionState& GetSessionStateMutable() { return g_session; }
// Drops an open protocol without printing it, so it belongs before a session and before task_shown
// is set.
void SessionInit() { g_session = SessionState{}; }

// Needs graphics mode, which supplies GetMaxX. With 639, a fraction of 0.7 gives 447.3 and so 447.
int16_t FracX(double fraction) {
  return static_cast<int16_t>(std::lround(fraction * bgi::GetMaxX()));
}
int16_t FracY(double fraction) {
  return static_cast<int16_t>(std::lround(fraction * bgi::GetMaxY()));
}

void RunSession() {
  SessionState& s = g_session;
  graphics::StartGraphics(0, 0);
  s.help_line1 = kInputHelp1;
  s.help_line2 = kInputHelp2;
  DefineSessionViewports();
  graphics::ClearViewport(kWholeScreen, kScreenColour);
  graphics::ClearViewport(kHeaderBand, kScreenColour);
  rewards::DrawOpeningSpiral();
  graphics::SelectViewport(kHeaderBand);
  rewards::DrawSmallLogo();
  TakeHeaderPicture();

  tasks::StartTaskSeries();
  // Before ShowCounters, which would otherwise show the last session's counts.
  rewards::ResetSessionStats();
  ProtocolSessionStarts();
  ShowHelpLines();
  ShowCounters();

  const int64_t session_us = pc::NowMicroseconds();
  for (int task_number = 1;; ++task_number) {
    ShowTask();
    const record::Answer recorded = RecordedTask(session_us, task_number);
    int64_t asked_us = pc::NowMicroseconds();
    bool right = false;
    for (int attempt = 1; !right; ++attempt) {
      if (!Prompt()) {
        EndSession();
        return;
      }
      right = s.typed_value == CurrentTask().answer;
      RecordJudged(recorded, attempt, asked_us, right);
      if (Settings().protocolOn) PrintProtocolLine(right);
      if (!right) WrongAnswer();
      // Restarted after the message, so its two seconds do not count as thinking time.
      asked_us = pc::NowMicroseconds();
    }
    if (!RightAnswer()) {
      EndSession();
      return;
    }
  }
}

}  // namespace shell
