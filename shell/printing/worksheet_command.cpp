#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437/cp437.h"
#include "platform/pdf/pdf.h"
#include "shell/printing/layout.h"
#include "shell/printing/pdf_worksheet.h"
#include "shell/printing/worksheet.h"
#include "shell/topics/topic_names.h"
#include "tasks/catalogue.h"
#include "tasks/random.h"
#include "tasks/task.h"

namespace {

constexpr long kMaxCount = 1'000'000;
constexpr long kMaxPdfCount = 1000;
// Draws of a task that is on the sheet already before it may stand twice.
constexpr int kRedraws = 200;

constexpr std::string_view kTopicForms =
    "TOPIC is a topic code (11, 21, ..., 121; 12, 22, ..., 102; 13, 23, ..., 103) or a menu "
    "part and item letter (1A to 1L, 2A to 2J, 3A to 3J), or several separated by commas";
constexpr std::string_view kCountForms = "N is a whole number from 1 to 1000000";
constexpr std::string_view kPdfCountForms = "N is a whole number from 1 to 1000 with --pdf";
constexpr std::string_view kUsage =
    "ziffel --worksheet TOPIC [--count N] [--answers] [--json | --pdf FILE [--key] [--title "
    "TEXT]]";

void WriteHelp(std::ostream& out) {
  out << "Usage: " << kUsage << "\n"
      << "\n"
         "Writes a worksheet of arithmetic tasks to standard output, laid out as the printed\n"
         "worksheet (\"Rechenblatt\"): a head with the topic, then the tasks in blocks of five;\n"
         "or, with --pdf, an A4 worksheet to fill in. No window is opened.\n"
         "\n"
         "  TOPIC       a topic code such as 52, or the menu's part and item letter such as 2E\n"
         "              (\"2. Teil\", item E); the list is below. Several topics separated by\n"
         "              commas (2E,2F,3A) take turns task by task\n"
         "  --count N   the number of tasks, 1 to 1000000 (default 25; at most 1000 with --pdf)\n"
         "  --answers   write each task with its solution\n"
         "  --pdf FILE  write an A4 PDF: a title, lines for name and date, the topics, the\n"
         "              tasks numbered in blocks of five with a box for each answer (two\n"
         "              columns where they are short; no task twice while the topic has\n"
         "              others)\n"
         "  --key       (with --pdf) add pages with the solutions, counted apart\n"
         "  --title TEXT (with --pdf) the sheet's title (default \"Rechenblatt\")\n"
         "  --json      write one JSON object per task and line instead of the worksheet:\n"
         "              topic, variant, pool, lastB, question, answer, answerKind,\n"
         "              instruction, topicLine, compareLeft, compareRight, expectedSign\n"
         "  --help      show this help and end\n"
         "\n"
         "Exit codes: 0 done, 1 the output could not be written (no part of a PDF is left\n"
         "behind), 2 bad TOPIC, N or option.\n"
         "\n"
         "Topics:\n";
  for (const tasks::Topic* topic : tasks::Catalogue()) {
    char head[16];
    std::snprintf(head, sizeof head, "  %d%c  %-4d ", tasks::TopicPart(topic->code),
                  tasks::TopicItemLetter(topic->code), static_cast<int>(topic->code));
    out << head << topics::TopicName(topic->code) << "\n";
  }
}

bool IsDigits(std::string_view s) {
  return !s.empty() && s.find_first_not_of("0123456789") == std::string_view::npos;
}

std::optional<long> ParseNumber(std::string_view s) {
  if (!IsDigits(s) || s.size() > 9) {
    return std::nullopt;
  }
  long value = 0;
  std::from_chars(s.data(), s.data() + s.size(), value);
  return value;
}

const tasks::Topic* ParseTopic(std::string_view s) {
  if (IsDigits(s)) {
    const std::optional<long> code = ParseNumber(s);
    if (!code || *code > 32767) {
      return nullptr;
    }
    return tasks::FindTopic(static_cast<tasks::TopicCode>(*code));
  }
  if (s.size() == 2 && s[0] >= '1' && s[0] <= '3') {
    char letter = s[1];
    if (letter >= 'a' && letter <= 'z') {
      letter = static_cast<char>(letter - 'a' + 'A');
    }
    if (letter >= 'A' && letter <= 'Z') {
      const int code = 10 * (letter - 'A' + 1) + (s[0] - '0');
      return tasks::FindTopic(static_cast<tasks::TopicCode>(code));
    }
  }
  return nullptr;
}

void AppendJsonString(std::string& out, std::string_view cp437) {
  out += '"';
  for (const char c : pc::Cp437ToUtf8(cp437)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

struct Options {
  std::vector<const tasks::Topic*> topics;
  long count = kWorksheetTaskCount;
  bool answers = false;
  bool json = false;
  bool help = false;
  std::optional<std::string> pdf;
  bool key = false;
  std::optional<std::string> title;  // UTF-8
};

// "2E,2F,3A": every topic, or nullptr and the word that names none.
std::vector<const tasks::Topic*> ParseTopics(std::string_view words, std::string& bad) {
  std::vector<const tasks::Topic*> topics;
  for (size_t at = 0;;) {
    const size_t comma = words.find(',', at);
    const std::string_view word =
        words.substr(at, comma == std::string_view::npos ? comma : comma - at);
    const tasks::Topic* topic = ParseTopic(word);
    if (topic == nullptr) {
      bad = std::string(word);
      return {};
    }
    topics.push_back(topic);
    if (comma == std::string_view::npos) return topics;
    at = comma + 1;
  }
}

// The command line as read, before its words are checked.
struct Collected {
  Options options;
  std::optional<std::string> topic;
  std::optional<std::string> count;
};

// An option: a flag, or one that takes a value ("--pdf FILE" or "--pdf=FILE").
struct OptionSpec {
  std::string_view name;
  bool takesValue;
  std::string_view needs;  // what the value is, for the message when it is missing
  std::string_view forms;
  void (*take)(Collected& c, const std::string& value);
};

constexpr OptionSpec kOptions[] = {
    {"--answers",
     false,
     {},
     {},
     [](Collected& c, const std::string&) { c.options.answers = true; }},
    {"--json", false, {}, {}, [](Collected& c, const std::string&) { c.options.json = true; }},
    {"--key", false, {}, {}, [](Collected& c, const std::string&) { c.options.key = true; }},
    {"--count", true, "a number: ", kCountForms,
     [](Collected& c, const std::string& v) { c.count = v; }},
    {"--pdf",
     true,
     "a file name",
     {},
     [](Collected& c, const std::string& v) { c.options.pdf = v; }},
    {"--title",
     true,
     "a text",
     {},
     [](Collected& c, const std::string& v) { c.options.title = v; }},
};

// Takes args[i] (`a`, its value perhaps args[i + 1]); false after a message for bad usage.
bool TakeWord(const std::vector<std::string>& args, std::size_t& i, const std::string& a,
              Collected& c, std::ostream& err) {
  for (const OptionSpec& o : kOptions) {
    if (a == o.name && !o.takesValue) {
      o.take(c, {});
      return true;
    }
    if (a == o.name) {
      if (i + 1 == args.size() || args[i + 1].rfind("--", 0) == 0) {
        err << "ziffel: " << a << " needs " << o.needs << o.forms << "\n";
        return false;
      }
      o.take(c, args[++i]);
      return true;
    }
    if (o.takesValue && a.size() > o.name.size() && a.compare(0, o.name.size(), o.name) == 0 &&
        a[o.name.size()] == '=') {
      o.take(c, a.substr(o.name.size() + 1));
      return true;
    }
  }
  if (a.size() > 1 && a[0] == '-') {
    err << "ziffel: unknown option \"" << a << "\"; use " << kUsage << "\n";
    return false;
  }
  if (c.topic) {
    err << "ziffel: one TOPIC only, got \"" << *c.topic << "\" and \"" << a << "\"; " << kTopicForms
        << "\n";
    return false;
  }
  c.topic = a;
  return true;
}

// Checks the words read and how the options go together.
std::optional<Options> CheckOptions(Collected c, std::ostream& err) {
  Options& options = c.options;
  if (!c.topic) {
    err << "ziffel: --worksheet needs a TOPIC; " << kTopicForms << "\n";
    return std::nullopt;
  }
  std::string bad;
  options.topics = ParseTopics(*c.topic, bad);
  if (options.topics.empty()) {
    err << "ziffel: unknown topic \"" << bad << "\"; " << kTopicForms << "\n";
    return std::nullopt;
  }
  if (c.count) {
    const std::optional<long> count = ParseNumber(*c.count);
    const long most = options.pdf ? kMaxPdfCount : kMaxCount;
    if (!count || *count < 1 || *count > most) {
      err << "ziffel: bad count \"" << *c.count << "\"; "
          << (options.pdf ? kPdfCountForms : kCountForms) << "\n";
      return std::nullopt;
    }
    options.count = *count;
  }
  if (options.pdf && options.pdf->empty()) {
    err << "ziffel: --pdf needs a file name\n";
    return std::nullopt;
  }
  if (options.pdf && options.json) {
    err << "ziffel: --pdf and --json do not go together; use " << kUsage << "\n";
    return std::nullopt;
  }
  if (!options.pdf && (options.key || options.title)) {
    err << "ziffel: " << (options.key ? "--key" : "--title") << " needs --pdf FILE\n";
    return std::nullopt;
  }
  return options;
}

// Reads the options; on bad usage writes one line to err and returns nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      Options options;
      options.help = true;
      return options;
    }
  }
  Collected c;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--worksheet") continue;
    const std::string a = args[i].rfind("--worksheet=", 0) == 0 ? args[i].substr(12) : args[i];
    if (!TakeWord(args, i, a, c, err)) return std::nullopt;
  }
  return CheckOptions(std::move(c), err);
}

}  // namespace

std::string TaskJson(const tasks::TasksState& state, int lastB) {
  const tasks::Task& t = state.task;
  const tasks::TaskPool& p = state.pool;
  std::string j;
  j.reserve(400);
  auto number = [&j](std::string_view key, long value) {
    j += '"';
    j += key;
    j += "\":";
    j += std::to_string(value);
  };
  auto text = [&j](std::string_view key, std::string_view value) {
    j += '"';
    j += key;
    j += "\":";
    AppendJsonString(j, value);
  };
  j += '{';
  number("topic", state.topicCode);
  j += ',';
  number("variant", state.builtVariant);
  j += ",\"pool\":{";
  const std::pair<const char*, int> fields[] = {{"A", p.A}, {"B", p.B}, {"C", p.C}, {"E", p.E},
                                                {"F", p.F}, {"G", p.G}, {"H", p.H}, {"I", p.I},
                                                {"J", p.J}, {"K", p.K}, {"L", p.L}};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    if (i > 0) j += ',';
    number(fields[i].first, fields[i].second);
  }
  j += "},";
  number("lastB", lastB);
  j += ',';
  text("question", t.question.view());
  j += ',';
  number("answer", t.answer);
  j += ',';
  number("answerKind", t.answerKind);
  j += ',';
  text("instruction", t.instruction.view());
  j += ',';
  text("topicLine", t.topicLine.view());
  j += ',';
  text("compareLeft", t.compareLeft.view());
  j += ',';
  text("compareRight", t.compareRight.view());
  j += ',';
  text("expectedSign",
       t.expectedSign == '\0' ? std::string_view{} : std::string_view(&t.expectedSign, 1));
  j += '}';
  return j;
}

int RunWorksheetCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                        tasks::TimeOfDayClock clock, const std::string& date) {
  const std::optional<Options> options = ParseOptions(args, err);
  if (!options) {
    return 2;
  }
  if (options->help) {
    WriteHelp(out);
    return out.flush() ? 0 : 1;
  }

  // As at program start followed by a session start.
  tasks::InitTasks();
  tasks::InitRandom(std::move(clock));
  tasks::StartTaskSeries();
  const std::vector<const tasks::Topic*>& topics = options->topics;
  std::vector<std::string> topicLines;
  for (const tasks::Topic* topic : topics) topicLines.emplace_back(topic->topicLine);
  // The topics take turns.
  size_t turn = 0;
  const auto next_task = [&] {
    tasks::SetTopic(topics[turn++ % topics.size()]->code);
    tasks::GenerateTask();
  };

  const int count = static_cast<int>(options->count);
  if (options->pdf) {
    pc::Document sheet;
    sheet.kind = pc::PrinterDocument::Worksheet;
    sheet.name = kPdfWorksheetDefaultTitle;
    sheet.title = options->title ? *options->title : sheet.name;
    for (const std::string& topic : topicLines) sheet.topics.push_back(pc::Cp437ToUtf8(topic));
    // A task already on the sheet is drawn again while the topic has others to give.
    std::set<std::string> on_sheet;
    for (int i = 0; i < count; ++i) {
      for (int draw = 0; draw <= kRedraws; ++draw) {
        if (draw > 0) --turn;
        next_task();
        if (on_sheet.insert(tasks::Tasks().task.question.str()).second) break;
      }
      sheet.lines.push_back({pc::Cp437ToUtf8(tasks::Tasks().task.question.view()), true,
                             pc::Cp437ToUtf8(TaskWithSolution(tasks::Tasks().task))});
    }
    printing::LayoutOptions layout;
    layout.key = options->key;
    layout.answers = options->answers;
    layout.date = date;
    std::string bytes, error;
    if (!printing::DocumentPdf(sheet, layout, bytes, error) ||
        !pdf::WriteFileAtomically(*options->pdf, bytes, error)) {
      err << "ziffel: cannot write the worksheet: " << error << "\n";
      return 1;
    }
    return 0;
  }
  if (options->json) {
    for (int i = 0; i < count && out; ++i) {
      const int lastB = tasks::Tasks().pool.lastB;
      next_task();
      out << TaskJson(tasks::Tasks(), lastB) << '\n';
    }
  } else {
    const bool answers = options->answers;
    WriteWorksheet(
        topicLines, count,
        [answers, &next_task] {
          next_task();
          return answers ? TaskWithSolution(tasks::Tasks().task)
                         : tasks::Tasks().task.question.str();
        },
        [&out](std::string_view line) { out << pc::Cp437ToUtf8(line) << '\n'; },
        [&out] { return static_cast<bool>(out); });
  }
  if (!out.flush()) {
    err << "ziffel: cannot write the worksheet to standard output\n";
    return 1;
  }
  return 0;
}
