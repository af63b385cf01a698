#include "shell/printing/worksheet.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/exit_codes.h"
#include "platform/machine/machine.h"
#include "tasks/catalogue.h"
#include "tasks/random.h"
#include "tasks/task.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kMargin(15, ' ');

tasks::TimeOfDayClock SteppingClock() {
  return [t = std::int64_t{40'000'000'000}]() mutable { return t += 1000; };
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

struct Result {
  int code;
  std::string out;
  std::string err;
};

Result RunCommand(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunWorksheetCommand(args, out, err, SteppingClock());
  return {code, out.str(), err.str()};
}

struct Product {
  int a, b, answer;  // answer -1 when the line has none
};

// "3 x 4 = " or "3 x 4 = 12", factors 2 to 9.
std::optional<Product> ParseProduct(const std::string& text) {
  if (text.size() < 8 || text.substr(1, 3) != " x " || text[5] != ' ' ||
      text.substr(6, 2) != "= ") {
    return std::nullopt;
  }
  const int a = text[0] - '0', b = text[4] - '0';
  if (a < 2 || a > 9 || b < 2 || b > 9) return std::nullopt;
  if (text.size() == 8) return Product{a, b, -1};
  const std::string digits = text.substr(8);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return Product{a, b, std::stoi(digits)};
}

// The head of a worksheet on the topic, line by line.
std::vector<std::string> Head(const std::string& topic_line) {
  return {"",
          kMargin + "R E C H E N B L A T T",
          "",
          kMargin + topic_line,
          kMargin + std::string(35, '='),
          ""};
}

// The lines after the head: 'T' the next task (after the margin), '.' an empty line.
std::vector<std::string> Body(std::string_view shape, const std::vector<std::string>& tasks) {
  std::vector<std::string> lines;
  std::size_t next = 0;
  for (const char c : shape) lines.push_back(c == 'T' ? kMargin + tasks.at(next++) : "");
  return lines;
}

// Every task and every block of five followed by an empty line, one more at the end.
constexpr std::string_view kShape25 = "T.T.T.T.T..T.T.T.T.T..T.T.T.T.T..T.T.T.T.T..T.T.T.T.T...";

TEST(WriteWorksheet, LaysOutHeadAndBlocksOfFive) {
  const struct {
    int count;
    std::string_view shape;
  } cases[] = {
      {1, "T..."},
      {5, "T.T.T.T.T..."},
      {7, "T.T.T.T.T..T.T..."},
      {11, "T.T.T.T.T..T.T.T.T.T..T..."},
      {25, kShape25},
  };
  for (const auto& [count, shape] : cases) {
    SCOPED_TRACE(count);
    std::vector<std::string> texts;
    for (int i = 1; i <= count; ++i) texts.push_back("Aufgabe " + std::to_string(i) + " = ");
    std::vector<std::string> lines;
    int next = 0, checks = 0;
    const bool done = WriteWorksheet(
        "Thema", count, [&] { return texts[static_cast<std::size_t>(next++)]; },
        [&](std::string_view line) { lines.emplace_back(line); },
        [&] {
          ++checks;
          return true;
        });
    EXPECT_TRUE(done);
    std::vector<std::string> expected = Head("Thema");
    for (std::string& line : Body(shape, texts)) expected.push_back(std::move(line));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(checks, (count + 4) / 5 + 1);  // after each block and at the end
  }
  // The printed worksheet: 25 tasks on 62 lines.
  std::vector<std::string> lines;
  WriteWorksheet(
      "x", 25, [] { return std::string("1 + 1 = "); },
      [&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_EQ(lines.size(), 62u);
}

TEST(WriteWorksheet, StopsAfterTheBlockWhoseCheckFails) {
  std::vector<std::string> lines;
  int tasks_made = 0;
  const bool done = WriteWorksheet(
      "Thema", 25,
      [&] {
        ++tasks_made;
        return std::string("t");
      },
      [&](std::string_view line) { lines.emplace_back(line); }, [] { return false; });
  EXPECT_FALSE(done);
  EXPECT_EQ(tasks_made, 5);
  EXPECT_EQ(lines.size(), 6u + 11u);
}

TEST(TaskWithSolution, PutsTheSolutionInPlace) {
  tasks::Task t;
  t.answerKind = tasks::kNumberTask;
  t.question = "3 x 4 = ";
  t.answer = 12;
  EXPECT_EQ(TaskWithSolution(t), "3 x 4 = 12");
  t.question = "Wenn a + 6 = 27,  so a =";
  t.answer = 21;
  EXPECT_EQ(TaskWithSolution(t), "Wenn a + 6 = 27,  so a = 21");
  t.answerKind = tasks::kSignTask;
  t.compareLeft = "29 - 6";
  t.compareRight = "23";
  t.expectedSign = '=';
  t.question = "29 - 6  ?  23";
  EXPECT_EQ(TaskWithSolution(t), "29 - 6  =  23");
}

TEST(TaskJson, EscapesTextsAndWritesUtf8) {
  tasks::TasksState s;
  s.topicCode = 21;
  s.builtVariant = 2;
  s.pool = {4, 3, 9, 1, 5, 2, 99, 1, 9, 50, 7, 3};
  s.task.question = "a \"b\" \\ \x01";
  s.task.topicLine =
      "ohne \x9A"
      "bertrag";
  s.task.answer = -6;
  s.task.answerKind = 1;
  EXPECT_EQ(TaskJson(s, 8),
            "{\"topic\":21,\"variant\":2,\"pool\":{\"A\":4,\"B\":3,\"C\":9,\"E\":1,\"F\":5,"
            "\"G\":2,\"H\":99,\"I\":1,\"J\":9,\"K\":50,\"L\":7},\"lastB\":8,"
            "\"question\":\"a \\\"b\\\" \\\\ \\u0001\",\"answer\":-6,\"answerKind\":1,"
            // clang-format off
            "\"instruction\":\"\",\"topicLine\":\"ohne \xC3\x9C" "bertrag\",\"compareLeft\":\"\","
            // clang-format on
            "\"compareRight\":\"\",\"expectedSign\":\"\"}");
}

TEST(WorksheetCommand, WritesTheWorksheetOfTheTopicInUtf8) {
  const Result run = RunCommand({"--worksheet", "52"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.err.empty());
  const std::vector<std::string> lines = SplitLines(run.out);
  ASSERT_EQ(lines.size(), 62u);
  std::vector<std::string> texts;
  for (std::size_t i = 6; i < lines.size(); ++i) {
    if (!lines[i].empty()) texts.push_back(lines[i].substr(15));
  }
  ASSERT_EQ(texts.size(), 25u);
  for (const std::string& line : texts) {
    const std::optional<Product> p = ParseProduct(line);
    EXPECT_TRUE(p && p->answer == -1) << line;
  }
  std::vector<std::string> expected = Head("Das kleine Einmaleins");
  for (std::string& line : Body(kShape25, texts)) expected.push_back(std::move(line));
  EXPECT_EQ(lines, expected);

  const Result umlaut = RunCommand({"--worksheet", "21", "--count", "3"});
  EXPECT_EQ(SplitLines(umlaut.out)[3], kMargin +
                                           "73 + 5 = ?, 39 - 2 = ?, ohne \xC3\x9C"
                                           "bertrag");
}

TEST(WorksheetCommand, AcceptsCodeOrPartAndItemLetter) {
  const Result by_code = RunCommand({"--worksheet", "52", "--count", "10"});
  for (const char* form : {"2E", "2e"}) {
    const Result by_item = RunCommand({"--worksheet", form, "--count", "10"});
    EXPECT_EQ(by_item.code, 0);
    EXPECT_EQ(by_item.out, by_code.out) << form;
  }
  // The options may come in any order, also with --count=N.
  EXPECT_EQ(RunCommand({"--count=10", "--worksheet", "52"}).out, by_code.out);
  for (const tasks::Topic* topic : tasks::Catalogue()) {
    const std::string item =
        std::to_string(tasks::TopicPart(topic->code)) + tasks::TopicItemLetter(topic->code);
    EXPECT_EQ(RunCommand({"--worksheet", item, "--count", "1"}).code, 0) << item;
  }
}

TEST(WorksheetCommand, CountGivesTheNumberOfTasksWithAShortLastBlock) {
  const Result run = RunCommand({"--worksheet", "1A", "--count", "7"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(SplitLines(run.out).size(), 6u + 7 * 2 + 2 + 1);
}

TEST(WorksheetCommand, AnswersFollowEachTask) {
  const Result run = RunCommand({"--worksheet", "52", "--answers", "--count", "50"});
  int checked = 0;
  const std::vector<std::string> lines = SplitLines(run.out);
  for (std::size_t i = 6; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty()) continue;
    const std::optional<Product> p = ParseProduct(line.substr(15));
    ASSERT_TRUE(p) << line;
    EXPECT_EQ(p->answer, p->a * p->b) << line;
    ++checked;
  }
  EXPECT_EQ(checked, 50);

  const Result signs = RunCommand({"--worksheet", "41", "--answers", "--count", "50"});
  checked = 0;
  const std::vector<std::string> sign_lines = SplitLines(signs.out);
  for (std::size_t i = 6; i < sign_lines.size(); ++i) {
    const std::string& line = sign_lines[i];
    if (line.empty()) continue;
    // "58 + 2  <  62": a sum or difference, the sign between two blanks each side, a number.
    int a = 0, b = 0, right = 0;
    char op = 0, sign = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), " %d %c %d  %c  %d", &a, &op, &b, &sign, &right), 5)
        << line;
    ASSERT_TRUE(op == '+' || op == '-') << line;
    const int left = op == '+' ? a + b : a - b;
    EXPECT_EQ(sign, left < right ? '<' : (left > right ? '>' : '=')) << line;
    EXPECT_NE(line.find("  " + std::string(1, sign) + "  "), std::string::npos) << line;
    ++checked;
  }
  EXPECT_EQ(checked, 50);
}

// A small reader for the flat task objects: strings, integers and one nested object.
struct JsonValue {
  std::string text;
  long number = 0;
  bool is_text = false;
  std::vector<std::string> keys;  // of an object's members, in order of appearance
  std::vector<JsonValue> members;
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view s) : s_(s) {}
  std::optional<JsonValue> ReadDocument() {
    std::optional<JsonValue> v = ReadValue();
    if (!v || pos_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  std::optional<JsonValue> ReadValue() {
    if (pos_ >= s_.size()) return std::nullopt;
    if (s_[pos_] == '{') return ReadObject();
    if (s_[pos_] == '"') {
      JsonValue v;
      v.is_text = true;
      if (!ReadString(v.text)) return std::nullopt;
      return v;
    }
    const std::size_t start = pos_;
    if (s_[pos_] == '-') ++pos_;
    while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    if (pos_ == start || (pos_ == start + 1 && s_[start] == '-')) return std::nullopt;
    JsonValue v;
    v.number = std::stol(std::string(s_.substr(start, pos_ - start)));
    return v;
  }
  std::optional<JsonValue> ReadObject() {
    JsonValue v;
    ++pos_;
    if (pos_ < s_.size() && s_[pos_] == '}') return ++pos_, v;
    for (;;) {
      std::string key;
      if (!ReadString(key) || pos_ >= s_.size() || s_[pos_++] != ':') return std::nullopt;
      std::optional<JsonValue> member = ReadValue();
      if (!member) return std::nullopt;
      v.keys.push_back(key);
      v.members.push_back(*member);
      if (pos_ >= s_.size()) return std::nullopt;
      const char c = s_[pos_++];
      if (c == '}') return v;
      if (c != ',') return std::nullopt;
    }
  }
  bool ReadString(std::string& out) {
    if (s_[pos_] != '"') return false;
    ++pos_;
    while (pos_ < s_.size()) {
      const char c = s_[pos_++];
      if (c == '"') return true;
      if (static_cast<unsigned char>(c) < 0x20) return false;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= s_.size()) return false;
      const char e = s_[pos_++];
      if (e == 'u') {
        if (pos_ + 4 > s_.size()) return false;
        out += static_cast<char>(std::stoi(std::string(s_.substr(pos_, 4)), nullptr, 16));
        pos_ += 4;
      } else if (e == '"' || e == '\\' || e == '/') {
        out += e;
      } else {
        return false;
      }
    }
    return false;
  }
  std::string_view s_;
  std::size_t pos_ = 0;
};

struct JsonTask {
  int topic = 0, variant = 0, b = 0, last_b = 0, answer_kind = 0, answer = 0;
  std::string question, expected_sign, compare_left, compare_right, instruction, topic_line;
};

// Reads one line of --json output, checking the field names, their order and their types.
JsonTask ParseJsonTask(const std::string& line) {
  const std::optional<JsonValue> doc = JsonReader(line).ReadDocument();
  if (!doc) {
    ADD_FAILURE() << "not JSON: " << line;
    return {};
  }
  const char* const names[] = {"topic",     "variant",     "pool",         "lastB",
                               "question",  "answer",      "answerKind",   "instruction",
                               "topicLine", "compareLeft", "compareRight", "expectedSign"};
  const bool is_text[] = {false, false, false, false, true, false,
                          false, true,  true,  true,  true, true};
  if (doc->keys.size() != std::size(names)) {
    ADD_FAILURE() << "wrong fields: " << line;
    return {};
  }
  std::map<std::string, JsonValue> f;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    EXPECT_EQ(doc->keys[i], names[i]) << line;
    EXPECT_EQ(doc->members[i].is_text, is_text[i]) << names[i];
    f[doc->keys[i]] = doc->members[i];
  }
  std::string pool_keys;
  for (const std::string& key : f["pool"].keys) pool_keys += key;
  EXPECT_EQ(pool_keys, "ABCEFGHIJKL") << line;
  JsonTask t;
  t.topic = static_cast<int>(f["topic"].number);
  t.variant = static_cast<int>(f["variant"].number);
  t.b = static_cast<int>(f["pool"].members.size() > 1 ? f["pool"].members[1].number : 0);
  t.last_b = static_cast<int>(f["lastB"].number);
  t.answer_kind = static_cast<int>(f["answerKind"].number);
  t.answer = static_cast<int>(f["answer"].number);
  t.question = f["question"].text;
  t.expected_sign = f["expectedSign"].text;
  t.compare_left = f["compareLeft"].text;
  t.compare_right = f["compareRight"].text;
  t.instruction = f["instruction"].text;
  t.topic_line = f["topicLine"].text;
  return t;
}

TEST(WorksheetCommand, JsonCarriesTheLastBChainFromZero) {
  for (const char* topic : {"92", "93", "41"}) {
    SCOPED_TRACE(topic);
    const Result run = RunCommand({"--worksheet", topic, "--json", "--count", "2000"});
    ASSERT_EQ(run.code, 0);
    const std::vector<std::string> lines = SplitLines(run.out);
    ASSERT_EQ(lines.size(), 2000u);
    int last_b = 0;
    std::map<int, int> variants;
    for (const std::string& line : lines) {
      const JsonTask t = ParseJsonTask(line);
      if (HasFailure()) return;
      ++variants[t.variant];
      EXPECT_EQ(t.last_b, last_b);
      EXPECT_NE(t.b, last_b);
      last_b = t.variant == 2 && topic != std::string("41") ? last_b : t.b;
    }
    EXPECT_EQ(variants.size(),
              tasks::FindTopic(static_cast<tasks::TopicCode>(std::stoi(topic)))->variants.size());
  }
}

TEST(WorksheetCommand, JsonMatchesTheWorksheetAndTheTaskKinds) {
  const Result sheet = RunCommand({"--worksheet", "41", "--count", "20"});
  const Result json = RunCommand({"--worksheet", "41", "--count", "20", "--json"});
  std::vector<std::string> questions;
  for (const std::string& line : SplitLines(sheet.out)) {
    if (line.size() > 15 && line.find("?  ") != std::string::npos)
      questions.push_back(line.substr(15));
  }
  const std::vector<std::string> lines = SplitLines(json.out);
  ASSERT_EQ(lines.size(), 20u);
  ASSERT_EQ(questions.size(), 20u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const JsonTask t = ParseJsonTask(lines[i]);
    EXPECT_EQ(t.question, questions[i]);
    EXPECT_EQ(t.question, t.compare_left + "  ?  " + t.compare_right);
    EXPECT_EQ(t.answer_kind, 2);
    EXPECT_EQ(t.instruction, "Ersetze ? durch <, > oder =");
    EXPECT_EQ(t.topic_line, "Gilt 29 - 6 > 22 ?");
    EXPECT_TRUE(t.expected_sign == "<" || t.expected_sign == ">" || t.expected_sign == "=");
  }
  const JsonTask number =
      ParseJsonTask(SplitLines(RunCommand({"--worksheet", "12", "--json", "--count", "1"}).out)[0]);
  EXPECT_EQ(number.answer_kind, 1);
  EXPECT_EQ(number.instruction, "");
  EXPECT_EQ(number.expected_sign, "");
  EXPECT_EQ(number.compare_left, "");
  EXPECT_EQ(number.last_b, 0);
  EXPECT_EQ(number.topic_line, "Plus-Aufgaben von  20 bis 100");
}

TEST(WorksheetCommand, BadUsageGivesOneLineAndTheUsageCode) {
  const struct {
    std::vector<std::string> args;
    const char* names;  // part of the accepted forms the message must name
  } cases[] = {
      {{"--worksheet"}, "1A to 1L"},
      {{"--worksheet", "99"}, "1A to 1L"},
      {{"--worksheet", "2K"}, "2A to 2J"},
      {{"--worksheet", "4A"}, "3A to 3J"},
      {{"--worksheet", "abc"}, "11, 21"},
      {{"--worksheet", "0"}, "11, 21"},
      {{"--worksheet", "52", "53"}, "1A to 1L"},
      {{"--worksheet", "52", "--count", "0"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count", "-3"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count", "abc"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count", "2.5"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count", "1000001"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count", "99999999999999999999"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count"}, "1 to 1000000"},
      {{"--worksheet", "52", "--count="}, "1 to 1000000"},
      {{"--worksheet", "52", "--colour"}, "--count N"},
      {{"--worksheet", "2E,9Z"}, "separated by commas"},
      {{"--worksheet", "2E,"}, "separated by commas"},
      {{"--worksheet", "52", "--pdf", "a.pdf", "--count", "1001"}, "1 to 1000 with --pdf"},
      {{"--worksheet", "52", "--pdf"}, "a file name"},
      {{"--worksheet", "52", "--pdf", "a.pdf", "--json"}, "--pdf FILE"},
      {{"--worksheet", "52", "--key"}, "--key needs --pdf FILE"},
      {{"--worksheet", "52", "--title", "Test"}, "--title needs --pdf FILE"},
  };
  for (const auto& c : cases) {
    std::string joined;
    for (const auto& a : c.args) joined += a + " ";
    SCOPED_TRACE(joined);
    const Result run = RunCommand(c.args);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.empty());
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
  }
}

TEST(WorksheetCommand, HelpListsTheOptionsAndTopics) {
  const Result run = RunCommand({"--worksheet", "--help"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.err.empty());
  // Topics whose own lines are equal are told apart by their menu items.
  for (const char* text : {"--count N", "--answers", "--json", "--help",
                           "2E  52   2. Teil E · Das kleine Einmaleins\n",
                           "1L  121  1. Teil L · 37 + 12 + 24 = ?\n",
                           "1C  31   1. Teil C · Wenn a + 6 = 27, so a = ?\n",
                           "1H  81   1. Teil H · Wenn 34 − b = 28, so b = ?\n",
                           "2I  92   2. Teil I · Gemischte Mal- und Plus-Aufgaben\n",
                           "3E  53   3. Teil E · Gemischte Mal- und Plus-Aufgaben\n"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
  EXPECT_EQ(RunCommand({"--worksheet", "99", "--help"}).code, 0);
}

TEST(WorksheetCommand, ReportsOutputThatCannotBeWritten) {
  std::ostringstream out, err;
  out.setstate(std::ios::badbit);
  EXPECT_EQ(RunWorksheetCommand({"--worksheet", "52"}, out, err, SteppingClock()), 1);
  EXPECT_NE(err.str().find("cannot write"), std::string::npos);
}

// A sheet that cannot be written: exit 1, one line, and nothing left behind (the name may even
// be a folder, which the final rename refuses).
TEST(WorksheetCommand, PdfThatCannotBeWrittenLeavesNothing) {
  testsupport::TestFolder dir("worksheet_pdf_fail");
  fs::create_directories(dir / "Blatt.pdf");
  for (const fs::path& path : {dir / "none" / "Blatt.pdf", dir / "Blatt.pdf"}) {
    const Result run = RunCommand({"--worksheet", "52", "--pdf", path.string()});
    EXPECT_EQ(run.code, 1) << path;
    EXPECT_NE(run.err.find(path.string()), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  EXPECT_TRUE(fs::is_empty(dir / "Blatt.pdf"));
}

std::string WorksheetOnTheMachine(const std::string& topic) {
  std::ostringstream out, err;
  EXPECT_EQ(RunWorksheetCommand({"--worksheet", topic, "--json", "--count", "40"}, out, err,
                                pc::TimeOfDay_ns),
            0)
      << err.str();
  return out.str();
}

// Generators reseed before every pool and redraw until it suits: on the machine's clock that
// always ends, also on a clock that stands still, and the same start time gives the same tasks.
TEST(WorksheetCommand, FollowsTheMachinesClock) {
  testsupport::StillFrontEnd still;
  pc::InitMachine({}, &still);
  for (const tasks::Topic* topic : tasks::Catalogue())
    EXPECT_EQ(SplitLines(WorksheetOnTheMachine(std::to_string(topic->code))).size(), 40u)
        << topic->code;

  const int64_t start_us = 20809LL * 86'400'000'000 + 36'000'000'000;
  std::vector<std::string> runs;
  for (const int64_t at_us : {start_us, start_us, start_us + 1'000'000}) {
    pc::InitMachine({});
    pc::SetVirtualClock(at_us);
    runs.push_back(WorksheetOnTheMachine("2E"));
  }
  EXPECT_EQ(runs[0], runs[1]);
  EXPECT_NE(runs[0], runs[2]);
  pc::InitMachine({});
}

}  // namespace
