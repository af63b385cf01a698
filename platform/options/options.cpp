/*
 * Turns a command line into words matched against an option table, and the same table into its
 * --help lines. ReadWords goes through the arguments once, looks options up with Find and throws
 * at the first word it refuses, so a caller gets the whole list or nothing. The words point into
 * the caller's table, which must outlive them.
 */
#include "platform/options/options.h"

#include <algorithm>

#include "platform/i18n/i18n.h"

namespace opt {

const Option* Find(std::span<const Option> options, std::string_view name) {
  const auto it = std::find_if(options.begin(), options.end(),
                               [name](const Option& o) { return o.name == name; });
  return it == options.end() ? nullptr : &*it;
}

UsageError NeedsValue(const Option& option, const std::string& needs) {
  return UsageError(needs.empty() ? pc::Fill(_("option %s needs a value"), {option.name})
                                  : pc::Fill(_("%s needs %s"), {option.name, needs}),
                    UsageError::Kind::kNeedsValue, option.name);
}

std::vector<Word> ReadWords(std::span<const std::string> args, std::span<const Option> options,
                            MissingValue missing) {
  std::vector<Word> words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--") {
      for (++i; i < args.size(); ++i) words.push_back({nullptr, args[i]});
      break;
    }
    // An empty word and a lone "-" are arguments, not options.
    if (arg.size() < 2 || arg[0] != '-') {
      words.push_back({nullptr, arg});
      continue;
    }
    std::string name = arg;
    Word w;
    // Only the first '=' splits: "--a=b=c" is "--a" with "b=c". A word with one dash is looked up
    // whole. has_value tells "--a=" from "--a", as text is empty for both.
    if (const size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      w.text = arg.substr(eq + 1);
      w.has_value = true;
    }
    w.option = Find(options, name);
    if (!w.option)
      throw UsageError(pc::Fill(_("unknown option %s"), {name}), UsageError::Kind::kUnknown, name);
    if (!w.option->TakesValue() && w.has_value)
      throw UsageError(pc::Fill(_("option %s takes no value"), {name}),
                       UsageError::Kind::kTakesNoValue, name);
    if (w.option->TakesValue() && !w.has_value) {
      // "-1" can be a value, but "--" cannot: it still ends the options on the next round.
      if (i + 1 < args.size() && args[i + 1].rfind("--", 0) != 0) {
        w.text = args[++i];
        w.has_value = true;
      } else if (missing == MissingValue::kRefuse) {
        throw NeedsValue(*w.option);
      }
    }
    words.push_back(std::move(w));
  }
  return words;
}

std::string HelpLines(std::span<const Option> options) {
  constexpr size_t kHelpColumn = 23;
  std::string out;
  for (const Option& o : options) {
    std::string head = "  " + o.name + (o.TakesValue() ? " " + o.value : "");
    // A head of 23 characters or more would touch the help text, so it gets a line of its own.
    if (head.size() >= kHelpColumn) {
      out += head + "\n";
      head.clear();
    }
    head.resize(kHelpColumn, ' ');
    for (size_t start = 0;;) {
      const size_t end = o.help.find('\n', start);
      // On the last line end is npos, and substr cuts the oversized length to what is left.
      out += head + o.help.substr(start, end - start) + "\n";
      if (end == std::string::npos) break;
      start = end + 1;
      head.assign(kHelpColumn, ' ');
    }
  }
  return out;
}

}  // namespace opt
