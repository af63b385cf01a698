#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437/cp437.h"
#include "platform/error/error.h"
#include "platform/error/exit_codes.h"
#include "platform/i18n/i18n.h"
#include "platform/options/options.h"
#include "platform/pdf/pdf.h"
#include "shell/printing/layout.h"
#include "shell/topics/topic_names.h"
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

std::string TopicForms() {
  return _(
      "TOPIC is a topic code (11, 21, ..., 121; 12, 22, ..., 102; 13, 23, ..., 103) or a "
      "menu part and item letter (1A to 1L, 2A to 2J, 3A to 3J), or several separated by "
      "commas");
}
std::string CountForms() { return _("N is a whole number from 1 to 1000000"); }
std::string PdfCountForms() { return _("N is a whole number from 1 to 1000 with --pdf"); }
constexpr std::string_view kUsage =
    "ziffel --worksheet TOPIC [--count N] [--answers] [--json | --pdf FILE [--key] [--title "
    "TEXT]]";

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

const std::vector<opt::Row<Collected>>& OptionRows() {
  static const std::vector<opt::Row<Collected>> rows = {
      {{"--worksheet", _("TOPIC"),
        _("a topic code such as 52, or the menu's part and item\nletter such as 2E (\"2. Teil\", "
          "item E); the list is\nbelow. Several topics separated by commas (2E,2F,3A)\ntake "
          "turns task by task")},
       [](Collected& c, const std::string& v) { c.topic = v; },
       pc::Fill(_("a TOPIC; %s"), {TopicForms()})},
      {{"--count", "N",
        _("the number of tasks, 1 to 1000000 (default 25; at most\n1000 with --pdf)")},
       [](Collected& c, const std::string& v) { c.count = v; },
       pc::Fill(_("a number: %s"), {CountForms()})},
      {{"--answers", "", _("write each task with its solution")},
       [](Collected& c, const std::string&) { c.options.answers = true; }},
      {{"--json", "",
        _("write one JSON object per task and line instead of the\nworksheet: topic, variant, "
          "pool, lastB, question,\nanswer, answerKind, instruction, topicLine,\ncompareLeft, "
          "compareRight, expectedSign")},
       [](Collected& c, const std::string&) { c.options.json = true; }},
      {{"--pdf", _("FILE"),
        _("write an A4 PDF: a title, lines for name and date, the\ntopics, the tasks numbered "
          "in blocks of five with a box\nfor each answer (two columns where they are short; no\n"
          "task twice while the topic has others)")},
       [](Collected& c, const std::string& v) { c.options.pdf = v; },
       _("a file name")},
      {{"--key", "", _("(with --pdf) add pages with the solutions, counted apart")},
       [](Collected& c, const std::string&) { c.options.key = true; }},
      {{"--title", _("TEXT"), _("(with --pdf) the sheet's title (default \"Rechenblatt\")")},
       [](Collected& c, const std::string& v) { c.options.title = v; },
       _("a text")},
      {{"--help", "", _("show this help and end")},
       [](Collected& c, const std::string&) { c.options.help = true; }},
  };
  return rows;
}

void WriteHelp(std::ostream& out) {
  out << pc::Fill(_("Usage: %s"), {kUsage}) << "\n\n"
      << _("Writes a worksheet of arithmetic tasks to standard output, laid out as the printed\n"
           "worksheet (\"Rechenblatt\"): a head with the topic, then the tasks in blocks of "
           "five;\nor, with --pdf, an A4 worksheet to fill in. No window is opened.\n")
      << "\n"
      << opt::HelpLines(WorksheetOptions()) << "\n"
      << _("Exit codes: 0 done, 1 the output could not be written (no part of a PDF is left\n"
           "behind), 2 bad TOPIC, N or option.\n")
      << "\n"
      << _("Topics:\n");
  for (const tasks::Topic* topic : tasks::Catalogue()) {
    char head[16];
    std::snprintf(head, sizeof head, "  %d%c  %-4d ", tasks::TopicPart(topic->code),
                  tasks::TopicItemLetter(topic->code), static_cast<int>(topic->code));
    out << head << topics::TopicName(topic->code) << "\n";
  }
}

opt::UsageError Refused(const std::string& message) {
  return opt::UsageError(message, opt::UsageError::Kind::kBadValue);
}

// Checks the words read and how the options go together; throws opt::UsageError.
Options CheckOptions(Collected c) {
  Options& options = c.options;
  if (!c.topic) throw Refused(pc::Fill(_("--worksheet needs a TOPIC; %s"), {TopicForms()}));
  std::string bad;
  options.topics = ParseTopics(*c.topic, bad);
  if (options.topics.empty())
    throw Refused(pc::Fill(_("unknown topic \"%s\"; %s"), {bad, TopicForms()}));
  if (c.count) {
    const std::optional<long> count = ParseNumber(*c.count);
    const long most = options.pdf ? kMaxPdfCount : kMaxCount;
    if (!count || *count < 1 || *count > most)
      throw Refused(pc::Fill(_("bad count \"%s\"; %s"),
                             {*c.count, options.pdf ? PdfCountForms() : CountForms()}));
    options.count = *count;
  }
  if (options.pdf && options.pdf->empty()) throw Refused(_("--pdf needs a file name"));
  if (options.pdf && options.json) throw opt::UsageError(_("--pdf and --json do not go together"));
  if (!options.pdf && (options.key || options.title))
    throw Refused(pc::Fill(_("%s needs --pdf FILE"), {options.key ? "--key" : "--title"}));
  return options;
}

// Reads and checks the words; throws opt::UsageError.
Options ReadOptions(const std::vector<std::string>& args) {
  Collected c;
  std::vector<std::string> arguments;
  try {
    arguments = opt::Read<Collected>(args, OptionRows(), c);
  } catch (const opt::UsageError&) {
    // --help wins over everything else on the line.
    if (std::find(args.begin(), args.end(), "--help") == args.end()) throw;
    c.options.help = true;
  }
  if (c.options.help) return std::move(c.options);
  if (c.topic && c.topic->empty()) c.topic.reset();
  for (const std::string& a : arguments) {
    if (c.topic)
      throw Refused(
          pc::Fill(_("one TOPIC only, got \"%s\" and \"%s\"; %s"), {*c.topic, a, TopicForms()}));
    c.topic = a;
  }
  return CheckOptions(std::move(c));
}

// Reads the options; on bad usage writes one line to err and returns nullopt.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::ostream& err) {
  try {
    return ReadOptions(args);
  } catch (const opt::UsageError& e) {
    pc::Reporter{err}(e.SaysWhatIsAccepted() ? std::string(e.what())
                                             : pc::Fill(_("%s; use %s"), {e.what(), kUsage}));
    return std::nullopt;
  }
}

}  // namespace

std::vector<opt::Option> WorksheetOptions() { return opt::Options<Collected>(OptionRows()); }

std::string TaskJson(const tasks::TasksState& state, int last_b) {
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
  number("lastB", last_b);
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
    return exit_code::kUsage;
  }
  if (options->help) {
    WriteHelp(out);
    return out.flush() ? exit_code::kOk : exit_code::kFailed;
  }

  // As at program start followed by a session start.
  tasks::InitTasks();
  tasks::InitRandom(std::move(clock));
  tasks::StartTaskSeries();
  const std::vector<const tasks::Topic*>& topics = options->topics;
  std::vector<std::string> topic_lines;
  for (const tasks::Topic* topic : topics) topic_lines.emplace_back(topic->topicLine);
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
    for (const std::string& topic : topic_lines) sheet.topics.push_back(pc::Cp437ToUtf8(topic));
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
      pc::Reporter{err}(pc::PathError(_("cannot write the worksheet"), *options->pdf, error));
      return exit_code::kFailed;
    }
    return exit_code::kOk;
  }
  if (options->json) {
    for (int i = 0; i < count && out; ++i) {
      const int last_b = tasks::Tasks().pool.lastB;
      next_task();
      out << TaskJson(tasks::Tasks(), last_b) << '\n';
    }
  } else {
    const bool answers = options->answers;
    WriteWorksheet(
        topic_lines, count,
        [answers, &next_task] {
          next_task();
          return answers ? TaskWithSolution(tasks::Tasks().task)
                         : tasks::Tasks().task.question.str();
        },
        [&out](std::string_view line) { out << pc::Cp437ToUtf8(line) << '\n'; },
        [&out] { return static_cast<bool>(out); });
  }
  if (!out.flush()) {
    pc::Reporter{err}(_("cannot write the worksheet to standard output"));
    return exit_code::kFailed;
  }
  return exit_code::kOk;
}
