// Command-line options: one table type for every program and command, the reading of a command
// line against it and the --help lines made from it.
#pragma once

#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace opt {

// A refused command line; the message names the problem, not the program.
struct UsageError : std::runtime_error {
  // kBadValue: a value or argument the command refuses; the message says what it accepts.
  enum class Kind { kOther, kUnknown, kTakesNoValue, kNeedsValue, kBadValue };
  explicit UsageError(const std::string& message, Kind k = Kind::kOther, std::string name = {})
      : std::runtime_error(message), kind(k), option(std::move(name)) {}
  Kind kind;
  std::string option;  // the option it is about, for the kinds but kOther
  // Whether the message already says what is accepted, or the command's usage should follow.
  bool SaysWhatIsAccepted() const { return kind == Kind::kNeedsValue || kind == Kind::kBadValue; }
};

// One option: "--name VALUE" or "--name=VALUE"; without a value name, a flag.
struct Option {
  std::string name{};   // "--count"
  std::string value{};  // the value's name in --help ("N"); empty: the option takes no value
  std::string help{};   // its lines in --help, separated by '\n'
  bool TakesValue() const { return !value.empty(); }
};

// One word of a command line read against a table.
struct Word {
  const Option* option = nullptr;  // nullptr: an argument
  std::string text;                // the option's value, or the argument
  bool has_value = false;          // the option came with a value
};

// What to do with an option that takes a value but is followed by none.
enum class MissingValue { kRefuse, kLeave };

// Reads args: options anywhere, a value as the next word or after '='; a next word that starts
// with "--" is no value. "--" ends the options: every word after it is an argument. Throws
// UsageError for an option the table lacks, a value given to a flag and (with kRefuse) a
// missing value.
std::vector<Word> ReadWords(std::span<const std::string> args, std::span<const Option> options,
                            MissingValue missing = MissingValue::kRefuse);

// The refusal of an option given without its value; `needs` says what the value is ("a number").
UsageError NeedsValue(const Option& option, const std::string& needs = {});

// The option of that name, or nullptr.
const Option* Find(std::span<const Option> options, std::string_view name);

// The --help lines of the options: "  --name VALUE" and the help from column 24.
std::string HelpLines(std::span<const Option> options);

// A table row of a command that reads its options into a T.
template <class T>
struct Row {
  Option option;
  std::function<void(T& target, const std::string& value)> apply;
  std::string needs{};  // what a missing value is ("a number"), for the refusal
};

template <class T>
std::vector<Option> Options(std::span<const Row<T>> rows) {
  std::vector<Option> options;
  for (const Row<T>& r : rows) options.push_back(r.option);
  return options;
}

// Reads args against the rows into target; returns the arguments in order.
template <class T>
std::vector<std::string> Read(std::span<const std::string> args, std::span<const Row<T>> rows,
                              T& target) {
  const std::vector<Option> options = Options(rows);
  std::vector<std::string> arguments;
  for (const Word& w : ReadWords(args, options, MissingValue::kLeave)) {
    if (!w.option) {
      arguments.push_back(w.text);
      continue;
    }
    const Row<T>& row = rows[static_cast<size_t>(w.option - options.data())];
    if (w.option->TakesValue() && !w.has_value) throw NeedsValue(*w.option, row.needs);
    row.apply(target, w.text);
  }
  return arguments;
}

}  // namespace opt
