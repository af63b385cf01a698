/*
 * Checks the option reader, the help lines and the row tables against small tables held here. The
 * local Read turns a result or a refusal into one string, so a case is a command line and the text
 * expected from it. The last test goes through opt::Read instead and looks at the target the rows
 * filled.
 */
#include "platform/options/options.h"

#include <gtest/gtest.h>

namespace {

// An empty second field makes "--key" a flag; the third row is too long for the help column and
// has two lines of help.
const std::vector<opt::Option> kTable = {
    {"--count", "N", "how many"},
    {"--key", "", "with a key page"},
    {"--a-very-long-option", "VALUE", "first line\nsecond line"},
};

// Each word as "OPTION=VALUE", "OPTION" or "ARGUMENT", or the refusal's message.
std::string Read(std::vector<std::string> args,
                 opt::MissingValue missing = opt::MissingValue::kRefuse) {
  try {
    std::string seen;
    for (const opt::Word& w : opt::ReadWords(args, kTable, missing)) {
      if (!seen.empty()) seen += ' ';
      // An empty value still shows its '=', which keeps "--count=" apart from "--count" without a
      // value.
      seen += w.option ? w.option->name + (w.has_value ? "=" + w.text : "") : "[" + w.text + "]";
    }
    return seen;
  } catch (const opt::UsageError& e) {
    return std::string("refused: ") + e.what();
  }
}

TEST(Options, ReadBothFormsAnywhereUntilTheEnd) {
  const struct {
    std::vector<std::string> args;
    std::string seen;
  } cases[] = {
      {{"a", "--count", "3", "b", "--key"}, "[a] --count=3 [b] --key"},
      {{"--count=3", "--count="}, "--count=3 --count="},
      {{"--count", "-1"}, "--count=-1"},  // one dash: a value
      {{"-", "--key", "--", "--count", "--bogus"}, "[-] --key [--count] [--bogus]"},
      {{"--bogus"}, "refused: unknown option --bogus"},
      {{"-x"}, "refused: unknown option -x"},
      {{"--key=yes"}, "refused: option --key takes no value"},
      {{"--count"}, "refused: option --count needs a value"},
      {{"--count", "--key"}, "refused: option --count needs a value"},
  };
  // The first word labels a failure, so a case needs at least one.
  for (const auto& c : cases) EXPECT_EQ(Read(c.args), c.seen) << c.args.front();
  // With kLeave "--count" stays without a value and "--key" is read as an option of its own, not
  // swallowed.
  EXPECT_EQ(Read({"--count", "--key"}, opt::MissingValue::kLeave), "--count --key");
}

TEST(Options, HelpLinesStartTheTextInOneColumn) {
  EXPECT_EQ(opt::HelpLines(kTable),
            "  --count N            how many\n"
            "  --key                with a key page\n"
            "  --a-very-long-option VALUE\n"
            "                       first line\n"
            "                       second line\n");
}

TEST(Options, RowsApplyTheirValuesAndLeaveTheArguments) {
  struct Seen {
    std::string count;
    bool key = false;
  } seen;
  const std::vector<opt::Row<Seen>> rows = {
      {{"--count", "N", ""}, [](Seen& s, const std::string& v) { s.count = v; }},
      {{"--key", "", ""}, [](Seen& s, const std::string&) { s.key = true; }},
  };
  const std::vector<std::string> args = {"2E", "--key", "--count=7", "x"};
  // T is named because it cannot be deduced through the conversion from vector to span.
  EXPECT_EQ(opt::Read<Seen>(args, rows, seen), (std::vector<std::string>{"2E", "x"}));
  EXPECT_EQ(seen.count, "7");
  EXPECT_TRUE(seen.key);
}

}  // namespace
