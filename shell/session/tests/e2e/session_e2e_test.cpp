// The exercise session end to end: the test program runs sessions headless with a fixed clock;
// scripts type answers that earlier runs of the same script revealed (the program writes down
// every task it shows), and the printer file, the speaker log, the counters and the shots are
// checked.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/graphics.h"
#include "platform/bgi/bgi.h"
#include "platform/machine/machine.h"
#include "platform/png/png_writer.h"
#include "shell/session/bands.h"
#include "shell/session/session.h"
#include "tasks/task.h"
#include "tasks/tasks_intern.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using Steps = std::vector<std::string>;

constexpr const char* kClock = "2026-12-22 10:00:00";
constexpr const char* kMargin = "               ";
constexpr int kTopicTimes = 52;   // "Das kleine Einmaleins"
constexpr int kTopicSigns = 41;   // "Gilt 29 - 6 > 22 ?"
constexpr int kTopicUmlaut = 21;  // "..., ohne Übertrag"

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Split(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t next; (next = text.find(end, at)) != std::string::npos; at = next + end.size())
    lines.push_back(text.substr(at, next - at));
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

struct TaskSeen {
  int kind = 0;
  int answer = 0;
  char sign = '-';
  std::string question;  // UTF-8
};

char WrongSign(char right) { return right == '<' ? '>' : '<'; }

// What a script line or an expected protocol entry stands for, for the task on the screen:
//   answer       the right answer          wrong   a wrong one
//   zeros        the answer after "00"     twelve  the answer padded to 11 digits, then "9"
//   first, rest  the answer's first digit and the others
std::string Typed(const std::string& token, const TaskSeen& t) {
  const std::string answer =
      t.kind == tasks::kSignTask ? std::string(1, t.sign) : std::to_string(t.answer);
  if (token == "answer") return answer;
  if (token == "wrong")
    return t.kind == tasks::kSignTask ? std::string(1, WrongSign(t.sign))
                                      : std::to_string(t.answer + 1);
  if (token == "zeros") return "00" + answer;
  if (token == "padded") return std::string(11 - answer.size(), '0') + answer;
  if (token == "twelve") return std::string(11 - answer.size(), '0') + answer + "9";
  if (token == "first") return answer.substr(0, 1);
  if (token == "rest") return answer.substr(1);
  return token;
}

bool IsToken(const std::string& line) {
  for (const char* t : {"answer", "wrong", "zeros", "twelve", "first", "rest"})
    if (line == t) return true;
  return false;
}

struct Outcome {
  int code = -1;
  std::string out;
  std::vector<std::string> printer;  // lines without CR LF
  std::vector<uint32_t> tones;       // frequencies switched on, in order
  std::vector<TaskSeen> tasks;
};

struct Shot {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;
  uint32_t At(int x, int y) const { return rgb[static_cast<size_t>(y * width + x)]; }
  int Count(int left, int top, int right, int bottom, int colour) const {
    int n = 0;
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) n += At(x, y) == pc::kStandardRgb[colour];
    return n;
  }
};

int R(double v) { return static_cast<int>(std::lround(v)); }

class SessionE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("session_e2e_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!HasFailure() && !std::getenv("SESSION_E2E_KEEP")) fs::remove_all(dir_);
  }

  // `options` go to the launcher (a later --printer wins), `args` to the program.
  Outcome Start(const std::string& script, const std::string& args, const std::string& options = "",
                const std::string& env = "") {
    std::ofstream(dir_ / "script.txt") << script;
    std::remove((dir_ / "printer.txt").c_str());
    const std::string cmd = "cd '" + dir_.string() + "' && " + env +
                            " '" SESSION_PROGRAM "' --headless --script script.txt --clock '" +
                            std::string(kClock) +
                            "' --printer printer.txt --speaker-log speaker.txt " + options +
                            " -- " + args + " --tasks tasks.txt >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = ReadAll(dir_ / "out.txt");
    r.printer = Split(ReadAll(dir_ / "printer.txt"), "\r\n");
    std::istringstream log(ReadAll(dir_ / "speaker.txt"));
    for (int64_t at = 0, hz = 0; log >> at >> hz;)
      if (hz != 0) r.tones.push_back(static_cast<uint32_t>(hz));
    std::istringstream seen(ReadAll(dir_ / "tasks.txt"));
    for (std::string line; std::getline(seen, line);) {
      TaskSeen t;
      std::istringstream fields(line);
      fields >> t.kind >> t.answer >> t.sign;
      std::getline(fields >> std::ws, t.question);
      r.tasks.push_back(t);
    }
    return r;
  }

  // Replaces every token line (see Typed) by a `type` step for the task shown at that point,
  // found by running the script up to there. Earlier steps are the same in every run, and so is
  // the program's time, so the task is the same too.
  std::string Resolve(const std::vector<std::string>& lines, const std::string& args) {
    std::vector<std::string> done;
    for (const std::string& line : lines) {
      if (!IsToken(line)) {
        done.push_back(line);
        continue;
      }
      const Outcome upto = Start(Join(done), args, "--linger 300000");
      if (upto.tasks.empty()) {
        ADD_FAILURE() << "no task shown before: " << line;
        return Join(done);
      }
      const std::string typed = Typed(line, upto.tasks.back());
      if (!typed.empty()) done.push_back("type " + typed);
    }
    return Join(done);
  }

  Shot Load(const std::string& name) const {
    pc::RgbImage image;
    Shot s;
    EXPECT_TRUE(pc::ReadPng((dir_ / (name + ".png")).string(), image)) << name;
    s.width = image.width;
    s.height = image.height;
    for (uint32_t p : image.pixels) s.rgb.push_back(p & 0xFFFFFF);
    return s;
  }

  fs::path dir_;
};

// The lines of the printer that carry a verdict.
std::vector<std::string> VerdictLines(const std::vector<std::string>& printer) {
  std::vector<std::string> lines;
  for (const std::string& l : printer) {
    const auto ends = [&l](const std::string& tail) {
      return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (ends("  richtig") || ends("    !!!  falsch")) lines.push_back(l);
  }
  return lines;
}

// Chirps: 1500 Hz followed by 1750 Hz.
int Chirps(const std::vector<uint32_t>& tones) {
  int n = 0;
  for (size_t i = 0; i + 1 < tones.size(); ++i) n += tones[i] == 1500 && tones[i + 1] == 1750;
  return n;
}

bool Contains(const std::vector<uint32_t>& tones, const std::vector<uint32_t>& run) {
  return std::search(tones.begin(), tones.end(), run.begin(), run.end()) != tones.end();
}

// The steps that answer the task on the screen rightly and go on to the next.
std::vector<std::string> RightAndNext() {
  return {"answer", "key Enter", "wait 1500", "key Space", "wait 500"};
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Case {
  const char* name;
  int topic;
  std::string args;
  std::vector<std::string>
      script;            // after the session has come up and "P" switched the protocol on
  std::string counters;  // "Aufgaben N Fehler N Pause N"
  // Protocol entries "TYPED VERDICT" in order; TYPED is a token of Typed or literal digits, and
  // the task is the one after as many right entries as stand before it.
  std::vector<std::string> protocol;
  int chirps;  // beyond those of the session's start: two per right answer, and the pauses'
  std::vector<std::vector<uint32_t>> tone_runs = {};
};

TEST_F(SessionE2eTest, ScriptedCases) {
  const std::vector<std::string> kStart = {"wait 2500", "type P"};
  const std::vector<std::string> kPauseWithKey = {"wait 5000", "shot pause", "type 5", "wait 3000"};
  std::vector<std::string> seven_tasks, three_tasks;
  for (int i = 0; i < 7; ++i) seven_tasks = seven_tasks + RightAndNext();
  for (int i = 0; i < 3; ++i) three_tasks = three_tasks + RightAndNext();

  const std::vector<Case> cases = {
      {"right at once, a note key while waiting, Esc while waiting",
       kTopicTimes,
       "",
       {"shot task", "answer", "key Enter", "wait 1500", "shot praise", "down x", "wait 300",
        "up x", "wait 300", "key Esc"},
       "Aufgaben 1 Fehler 0 Pause 0",
       {"answer richtig"},
       2,
       {{200, 400, 800}, {523}}},
      {"wrong, then right",
       kTopicTimes,
       "",
       Steps{"wrong", "key Enter", "wait 500", "shot first_wrong", "wait 2000"} + RightAndNext() +
           Steps{"key Esc"},
       "Aufgaben 1 Fehler 1 Pause 1",
       {"wrong falsch", "answer richtig"},
       2},
      {"keys typed while a message stands are kept",
       kTopicTimes,
       "",
       {"wrong", "key Enter", "answer", "key Enter", "wait 4000", "key Esc"},
       "Aufgaben 1 Fehler 1 Pause 0",
       {"wrong falsch", "answer richtig"},
       2},
      {"three times wrong, then right",
       kTopicTimes,
       "",
       {"wrong", "key Enter", "wait 2500", "wrong", "key Enter", "wait 500", "shot second_wrong",
        "wait 2000", "wrong", "key Enter", "wait 2500", "answer", "key Enter", "wait 1500",
        "shot encouragement", "key Esc"},
       "Aufgaben 1 Fehler 1 Pause 0",
       {"wrong falsch", "wrong falsch", "wrong falsch", "answer richtig"},
       2},
      {"empty Enter is not judged",
       kTopicTimes,
       "",
       {"key Enter", "wait 300", "answer", "key Enter", "wait 1500", "key Esc"},
       "Aufgaben 1 Fehler 0 Pause 0",
       {"answer richtig"},
       2},
      {"leading zeros",
       kTopicTimes,
       "",
       {"zeros", "key Enter", "wait 1500", "key Esc"},
       "Aufgaben 1 Fehler 0 Pause 0",
       {"zeros richtig"},
       2},
      {"twelve digits: the twelfth is dropped",
       kTopicTimes,
       "",
       {"type 123456789012", "key Enter", "wait 2500", "twelve", "key Enter", "wait 1500",
        "key Esc"},
       "Aufgaben 1 Fehler 1 Pause 0",
       {"12345678901 falsch", "padded richtig"},
       2},
      {"Backspace on nothing and after a digit",
       kTopicTimes,
       "",
       {"key Backspace", "type 9", "key Backspace", "key Backspace", "answer", "key Enter",
        "wait 1500", "key Esc"},
       "Aufgaben 1 Fehler 0 Pause 0",
       {"answer richtig"},
       2},
      {"F10 discards the digits",
       kTopicTimes,
       "",
       {"type 99", "key F10", "answer", "key Enter", "wait 1500", "key Esc"},
       "Aufgaben 1 Fehler 0 Pause 0",
       {"answer richtig"},
       2},
      {"a sign task: digits and Enter do nothing, a sign ends the attempt",
       kTopicSigns,
       "",
       {"shot sign_task", "type 5", "key Enter", "wrong", "wait 500", "shot sign_wrong",
        "wait 2000", "shot sign_again", "answer", "wait 1500", "key Esc"},
       "Aufgaben 1 Fehler 1 Pause 0",
       {"wrong falsch", "answer richtig"},
       2},
      {"P and R in the middle of an answer",
       kTopicTimes,
       "",
       {"first", "type P", "type P", "type R", "wait 1500", "rest", "key Enter", "wait 1500",
        "key Esc"},
       "Aufgaben 1 Fehler 0 Pause 0",
       {"answer richtig"},
       2,
       {{800, 400, 200}, {200, 400, 1000, 400, 800, 1500}}},
      {"Esc while typing",
       kTopicTimes,
       "",
       {"type 12", "key Esc"},
       "Aufgaben 0 Fehler 0 Pause 0",
       {},
       0},
      {"the pause after 7 tasks; a key in it is read and dropped",
       kTopicTimes,
       "",
       seven_tasks + kPauseWithKey + RightAndNext() + Steps{"key Esc"},
       "Aufgaben 8 Fehler 0 Pause 1",
       {"answer richtig", "answer richtig", "answer richtig", "answer richtig", "answer richtig",
        "answer richtig", "answer richtig", "answer richtig"},
       2 * 8 + 3},
      {"an arrow key that ends the pause is read whole: nothing of it reaches the task",
       kTopicTimes,
       "",
       seven_tasks + Steps{"wait 5000", "key Down", "wait 3000"} + RightAndNext() +
           Steps{"key Esc"},
       "Aufgaben 8 Fehler 0 Pause 1",
       {"answer richtig", "answer richtig", "answer richtig", "answer richtig", "answer richtig",
        "answer richtig", "answer richtig", "answer richtig"},
       2 * 8 + 3},
      {"the pause runs out without keys",
       kTopicTimes,
       "--pause 3",
       three_tasks + Steps{"wait 70000", "shot after_pause"} + RightAndNext() + Steps{"key Esc"},
       "Aufgaben 4 Fehler 0 Pause 1",
       {"answer richtig", "answer richtig", "answer richtig", "answer richtig"},
       2 * 4 + 19},
  };

  const int base_chirps = Chirps(Start("wait 2500\nkey Esc\n", std::to_string(kTopicTimes)).tones);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string args = std::to_string(c.topic) + " " + c.args;
    const Outcome r = Start(Resolve(kStart + c.script, args), args);
    ASSERT_EQ(r.code, 0) << ReadAll(dir_ / "err.txt");
    EXPECT_EQ(r.out, c.counters + "\n");

    // The head, once, at the top.
    ASSERT_GE(r.printer.size(), 7u);
    EXPECT_EQ(r.printer[1], std::string(kMargin) + "P R O T O K O L L");
    EXPECT_EQ(r.printer[2],
              std::string(kMargin) + "vom Dienstag, den 22.12.2026, Beginn um 10 Uhr 0");
    EXPECT_EQ(r.printer[5], std::string(kMargin) + "===================================");

    std::vector<std::string> expected;
    size_t task = 0;
    for (const std::string& entry : c.protocol) {
      ASSERT_LT(task, r.tasks.size());
      const std::string token = entry.substr(0, entry.find(' '));
      const bool right = entry.ends_with("richtig");
      expected.push_back(kMargin + r.tasks[task].question + Typed(token, r.tasks[task]) +
                         (right ? "  richtig" : "    !!!  falsch"));
      if (right) ++task;
    }
    EXPECT_EQ(VerdictLines(r.printer), expected);
    // Every verdict line is followed by an empty line.
    for (size_t i = 0; i + 1 < r.printer.size(); ++i)
      if (!VerdictLines({r.printer[i]}).empty()) {
        EXPECT_EQ(r.printer[i + 1], "") << i;
      }

    EXPECT_EQ(Chirps(r.tones) - base_chirps, c.chirps);
    for (const auto& run : c.tone_runs) EXPECT_TRUE(Contains(r.tones, run)) << run.front();
  }
}

// The bands as the session draws them, rendered here on a machine of our own.
Shot RenderBand(int16_t entry, const std::function<void()>& draw) {
  pc::InitMachine({});
  graphics::InitGraphics();
  graphics::StartGraphics(0, 0);
  const int16_t max_x = static_cast<int16_t>(bgi::GetMaxX());
  graphics::DefineViewport(entry, 0, shell::FracY(0.6), max_x, shell::FracY(0.7));
  draw();
  const pc::Video& v = pc::GetVideo();
  Shot s;
  s.width = v.width;
  s.height = v.height;
  for (uint8_t p : v.pixels) s.rgb.push_back(pc::kStandardRgb[v.palette[p] & 15]);
  return s;
}

bool SameBand(const Shot& a, const Shot& b) {
  const int top = R(0.6 * (a.height - 1)), bottom = R(0.7 * (a.height - 1));
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

TEST_F(SessionE2eTest, ScreensOfATaskAndItsTwoWrongAnswers) {
  const std::string args = std::to_string(kTopicTimes);
  const Outcome r = Start(Resolve({"wait 2500", "shot task", "wrong", "key Enter", "wait 500",
                                   "shot first_wrong", "wait 2000", "wrong", "key Enter",
                                   "wait 500", "shot second_wrong", "wait 2000", "key Esc"},
                                  args),
                          args);
  ASSERT_EQ(r.code, 0);
  ASSERT_EQ(r.tasks.size(), 1u);

  const Shot task = Load("task");
  ASSERT_EQ(task.width, 640);
  const int my = task.height - 1;
  EXPECT_EQ(task.At(5, 5), pc::kStandardRgb[7]);                      // header
  EXPECT_EQ(task.At(5, R(0.35 * my)), pc::kStandardRgb[4]);           // task area
  EXPECT_GT(task.Count(0, R(0.6 * my), 639, R(0.7 * my), 14), 50);    // the topic line, yellow
  EXPECT_GT(task.Count(0, R(0.38 * my), 639, R(0.48 * my), 15), 50);  // question and cursor
  EXPECT_GT(task.Count(0, R(0.7 * my), 639, R(0.9 * my), 15), 200);   // help lines
  EXPECT_GT(task.Count(0, R(0.9 * my), 639, my, 6), 50);              // counters
  EXPECT_GT(task.Count(R(0.7 * 639), 0, 639, R(0.29 * my), 6), 50);   // the header's logo

  tasks::TasksMutable().task.answerKind = tasks::kNumberTask;
  tasks::TasksMutable().task.answer = r.tasks[0].answer;
  EXPECT_TRUE(
      SameBand(Load("first_wrong"), RenderBand(shell::kFirstWrongBand, shell::ShowFirstWrong)));
  EXPECT_TRUE(
      SameBand(Load("second_wrong"), RenderBand(shell::kSecondWrongBand, shell::ShowSecondWrong)));
}

// Program time, not the machine's speed: the session keeps pace with its script and ends within
// 200 ms of program time after the last key (a longer wait ends the run with code 99). The
// wall-clock figure is shell/session/bench/session_bench.
TEST_F(SessionE2eTest, ATwentyFiveTaskSessionEndsWithItsScript) {
  std::vector<std::string> script = {"wait 2500"};
  for (int i = 1; i <= 25; ++i) {
    script = script + RightAndNext();
    if (i % 7 == 0) script = script + Steps{"wait 2000", "key Space", "wait 2500"};
  }
  script.push_back("key Esc");
  const std::string args = "102";
  const Outcome r = Start(Resolve(script, args), args, "--linger 200");
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Aufgaben 25 Fehler 0 Pause 4\n");
}

// The worksheet as it reaches the printer: head, five blocks of five tasks, every task line and
// every block followed by an empty line, one more at the end.
void ExpectWorksheet(const std::vector<std::string>& lines, size_t at, const std::string& topic,
                     const std::string& in_every_task) {
  ASSERT_GE(lines.size(), at + 62);
  EXPECT_EQ(lines[at], "");
  EXPECT_EQ(lines[at + 1], std::string(kMargin) + "R E C H E N B L A T T");
  EXPECT_EQ(lines[at + 3], std::string(kMargin) + topic);
  EXPECT_EQ(lines[at + 4], std::string(kMargin) + "===================================");
  size_t i = at + 6;
  for (int block = 0; block < 5; ++block) {
    for (int task = 0; task < 5; ++task, i += 2) {
      EXPECT_EQ(lines[i].rfind(kMargin, 0), 0u) << i;
      EXPECT_NE(lines[i].find(in_every_task), std::string::npos) << lines[i];
      EXPECT_EQ(lines[i + 1], "") << i;
    }
    EXPECT_EQ(lines[i++], "") << i;
  }
  EXPECT_EQ(lines[i], "");
}

TEST_F(SessionE2eTest, WorksheetsReachThePrinterAsUtf8OrCodePage437) {
  const std::string script = "wait 2500\ntype R\nwait 1000\nkey Esc\n";
  Outcome r = Start(script, std::to_string(kTopicUmlaut));
  ASSERT_EQ(r.code, 0);
  ExpectWorksheet(r.printer, 0, "73 + 5 = ?, 39 - 2 = ?, ohne Übertrag", " = ");
  EXPECT_EQ(r.printer.size(), 62u);

  r = Start(script, std::to_string(kTopicUmlaut), "--printer-cp437");
  ExpectWorksheet(r.printer, 0,
                  "73 + 5 = ?, 39 - 2 = ?, ohne \x9A"
                  "bertrag",
                  " = ");

  r = Start(script, std::to_string(kTopicSigns));
  ExpectWorksheet(r.printer, 0, "Gilt 29 - 6 > 22 ?", "  ?  ");
}

// A printer that fails during a worksheet: the box with the error report's texts, Enter, and
// the session goes on with the task and the digits typed before.
TEST_F(SessionE2eTest, PrinterErrorsDuringAWorksheetShowABoxAndTheSessionGoesOn) {
  fs::create_directories(dir_ / "bin");
  {
    std::ofstream lp(dir_ / "bin" / "lp");
    lp << "#!/bin/sh\ncat > \"$(mktemp \"$(dirname \"$0\")/../spooled.XXXXXX\")\"\n"
          "echo 'lp: no default destination' >&2\nexit 1\n";
  }
  fs::permissions(dir_ / "bin" / "lp", fs::perms::owner_all);
  const std::string path_with_lp = "PATH='" + (dir_ / "bin").string() + "':\"$PATH\"";

  const struct {
    const char* name;
    std::string printer;
    std::string env;
    const char* box;  // shots with the same text are the same
  } cases[] = {
      {"disk full", "/dev/full", "", "write_error"},
      {"a command that ends at once", "'|exit 3'", "", "write_error"},
      {"a command that never reads", "'|sleep 5'", "", "write_error"},
      {"a command that reads 10 bytes and ends", "'|dd bs=1 count=10 of=/dev/null 2>/dev/null'", "",
       "write_error"},
      {"a spooler that refuses the job", "'|lp'", path_with_lp, "write_error"},
      {"no such spooler", "'|ziffel-kein-spooler'", "", "not_connected"},
      {"a folder that cannot be made", "/proc/nope/", "HOME='" + dir_.string() + "'",
       "write_error"},
  };
  const std::string args = std::to_string(kTopicUmlaut);
  const std::string script = Resolve(
      {"wait 2500", "type P", "first", "wait 300", "shot before", "type R", "wait 1500", "shot box",
       "key Enter", "wait 300", "shot after", "rest", "key Enter", "wait 1500", "key Esc"},
      args);
  std::map<std::string, std::vector<uint32_t>> boxes;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome r = Start(script, args, "--printer " + c.printer, c.env);
    ASSERT_EQ(r.code, 0) << ReadAll(dir_ / "err.txt");
    EXPECT_EQ(r.out, "Aufgaben 1 Fehler 0 Pause 0\n");  // finished after the box, and right
    const Shot before = Load("before"), box = Load("box"), after = Load("after");
    EXPECT_EQ(after.rgb, before.rgb);  // the box has gone without a trace
    EXPECT_NE(box.rgb, before.rgb);
    const int mx = box.width - 1, my = box.height - 1;
    EXPECT_EQ(box.At(mx / 2, my / 2 - R(0.08 * my)), pc::kStandardRgb[1]);
    if (boxes.count(c.box)) {
      EXPECT_EQ(box.rgb, boxes[c.box]);
    } else {
      for (const auto& [other, picture] : boxes) EXPECT_NE(box.rgb, picture) << other;
      boxes[c.box] = box.rgb;
    }
  }
  // The worksheet the folder did not take is kept in the documents folder.
  EXPECT_TRUE(fs::exists(dir_ / "MATHE-Ziffel" / "Rechenblatt 2026-12-22 10-00.pdf"));
  // The spooler had the protocol's head and the whole worksheet, as UTF-8 lines, each in a run
  // of its own.
  std::vector<std::string> protocol, sheet;
  for (const auto& e : fs::directory_iterator(dir_)) {
    if (e.path().filename().string().rfind("spooled.", 0) != 0) continue;
    const std::vector<std::string> lines = Split(ReadAll(e.path()), "\r\n");
    if (lines.size() > 1 && lines[1] == std::string(kMargin) + "P R O T O K O L L")
      protocol = lines;
    if (lines.size() > 1 && lines[1] == std::string(kMargin) + "R E C H E N B L A T T")
      sheet = lines;
  }
  EXPECT_GE(protocol.size(), 7u);
  ExpectWorksheet(sheet, 0, "73 + 5 = ?, 39 - 2 = ?, ohne Übertrag", " = ");
}

std::vector<std::string> NonEmpty(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (std::string l : lines) {
    l.erase(l.find_last_not_of(' ') + 1);
    if (!l.empty()) out.push_back(l);
  }
  return out;
}

// The spooler as a document printer: a worksheet printed while the protocol runs is a job of its
// own, laid out as the teachers' sheet on one page with the tasks a line printer gets; the
// protocol another when the session ends, its lines as a line printer gets them. A spooler that
// refuses leaves both as files in MATHE-Ziffel/ of the documents folder. One line on standard
// error per document.
TEST_F(SessionE2eTest, TheSpoolerGetsOneJobPerDocument) {
  fs::create_directories(dir_ / "bin");
  fs::create_directories(dir_ / "Dokumente");
  std::ofstream(dir_ / "bin" / "lp")
      << "#!/bin/sh\nd=\"$(dirname \"$0\")/..\"\n"
         "if [ -e \"$d/refuse\" ]; then cat >/dev/null; echo 'lp: Forbidden' >&2; exit 1; fi\n"
         "n=$(ls \"$d\" | grep -c '^job.*args$')\necho \"$*\" > \"$d/job$n.args\"\n"
         "cat > \"$d/job$n.pdf\"\necho \"request id is Keller-$n (1 file(s))\"\n";
  std::ofstream(dir_ / "bin" / "xdg-user-dir")
      << "#!/bin/sh\necho '" << (dir_ / "Dokumente").string() << "'\n";
  fs::permissions(dir_ / "bin" / "lp", fs::perms::owner_all);
  fs::permissions(dir_ / "bin" / "xdg-user-dir", fs::perms::owner_all);
  const std::string env = "PATH='" + (dir_ / "bin").string() + "':\"$PATH\"";
  const std::string args = std::to_string(kTopicUmlaut);
  const std::string script = Resolve({"wait 2500", "type P", "first", "type R", "wait 1500", "rest",
                                      "key Enter", "wait 1500", "key Esc"},
                                     args);
  const Outcome line = Start(script, args);  // the same run on a line printer
  ASSERT_EQ(line.code, 0);
  ASSERT_EQ(line.printer.size(), 7u + 62u + 2u);
  const std::vector<std::string> sheet(line.printer.begin() + 7, line.printer.begin() + 69);
  std::vector<std::string> sheet_tasks = NonEmpty({sheet.begin() + 6, sheet.end()});
  for (std::string& task : sheet_tasks) task.erase(0, task.find_first_not_of(' '));
  ASSERT_EQ(sheet_tasks.size(), 25u);
  // The sheet's PDF: the head with lines for name and date, the topic, 25 numbered tasks.
  const auto expect_sheet = [&](const fs::path& pdf) {
    const std::vector<std::string> pages = testsupport::PdfPageTexts(pdf);
    ASSERT_EQ(pages.size(), 1u) << pdf;
    for (const char* text : {"Rechenblatt", "Name:", "Datum:", "ohne \xC3\x9C" "bertrag",
                             "Dienstag, 22.12.2026, 10:00 Uhr", "Seite 1 von 1"})
      EXPECT_NE(pages[0].find(text), std::string::npos) << text;
    std::vector<std::string> tasks;
    for (const auto& [number, task] : testsupport::NumberedItems(pages[0])) tasks.push_back(task);
    EXPECT_EQ(NonEmpty(tasks), sheet_tasks);
  };
  std::vector<std::string> protocol(line.printer.begin(), line.printer.begin() + 7);
  protocol.insert(protocol.end(), line.printer.begin() + 69, line.printer.end());

  const Outcome r = Start(script, args, "--printer lp:Keller", env);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "Aufgaben 1 Fehler 0 Pause 0\n");
  EXPECT_EQ(ReadAll(dir_ / "job0.args"), "-d Keller -t Rechenblatt 2026-12-22 10-00\n");
  EXPECT_EQ(ReadAll(dir_ / "job1.args"), "-d Keller -t Protokoll 2026-12-22 10-00\n");
  expect_sheet(dir_ / "job0.pdf");
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(dir_ / "job1.pdf")), NonEmpty(protocol));
  EXPECT_EQ(ReadAll(dir_ / "err.txt"),
            "session_program: Rechenblatt: printer job Keller-0\n"
            "session_program: Protokoll: printer job Keller-1\n");

  std::ofstream(dir_ / "refuse") << "";
  const Outcome refused = Start(script, args, "--printer lp", env);
  ASSERT_EQ(refused.code, 0);
  EXPECT_EQ(refused.out, "Aufgaben 1 Fehler 0 Pause 0\n");  // no box: nothing was lost
  const fs::path kept = dir_ / "Dokumente" / "MATHE-Ziffel";
  expect_sheet(kept / "Rechenblatt 2026-12-22 10-00.pdf");
  EXPECT_EQ(NonEmpty(testsupport::PdfBodyLines(kept / "Protokoll 2026-12-22 10-00.pdf")),
            NonEmpty(protocol));
  EXPECT_EQ(ReadAll(dir_ / "err.txt"),
            "session_program: Rechenblatt: lp refused the job (lp: Forbidden); kept as " +
                (kept / "Rechenblatt 2026-12-22 10-00.pdf").string() +
                "\nsession_program: Protokoll: lp refused the job (lp: Forbidden); kept as " +
                (kept / "Protokoll 2026-12-22 10-00.pdf").string() + "\n");
}

// Every draw follows the machine's clock: the same script gives the same run, byte for byte.
TEST_F(SessionE2eTest, TheSameScriptGivesTheSameRun) {
  const std::string script =
      "wait 2500\ntype P7\nkey Enter\nwait 2500\ntype R\nwait 1500\nshot a\nkey Esc\n";
  const std::string args = "--pause 3 " + std::to_string(kTopicTimes);
  std::vector<std::string> runs;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(Start(script, args).code, 0);
    runs.push_back(ReadAll(dir_ / "printer.txt") + ReadAll(dir_ / "speaker.txt") +
                   ReadAll(dir_ / "a.png"));
  }
  EXPECT_GT(runs[0].size(), 3000u);
  EXPECT_EQ(runs[0], runs[1]);
}

}  // namespace
