/*
 * Checks the command table, the topic arithmetic and the information texts without starting the
 * program. The table tests cover the shape of the rows and the lookup of single commands. The text
 * tests measure each note against its box and then compare the notes with the information menu, so
 * a change to one that forgets the other is caught here.
 */
#include "shell/program/program.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "platform/cp437/cp437.h"
#include "saa/event/event.h"
#include "shell/program/menubaum.h"
#include "shell/program/texts.h"

namespace shell {
namespace {

TEST(CommandTable, RowsAreWellFormedAndDoNotOverlap) {
  const auto table = CommandTable();
  for (size_t i = 0; i < table.size(); ++i) {
    SCOPED_TRACE(table[i].first);
    EXPECT_LE(table[i].first, table[i].last);
    EXPECT_NE(table[i].action, nullptr);
    // Starting at i + 1 compares each pair once. Two inclusive ranges are apart exactly when one
    // ends before the other begins.
    for (size_t j = i + 1; j < table.size(); ++j)
      EXPECT_TRUE(table[i].last < table[j].first || table[j].last < table[i].first)
          << "rows " << table[i].first << " and " << table[j].first << " overlap";
  }
}

TEST(CommandTable, FindsTheRowOfACommand) {
  struct Case {
    uint16_t command;
    CommandAction action;  // nullptr: no row
    bool mark;
  };
  const Case cases[] = {
      {601, EndProgram, kNoMark},
      {602, ContinueProgram, kNoMark},
      {32001, ShowInformation, kMark},
      {32007, ShowInformation, kMark},
      {32008, ShowInformation, kMark},
      {32011, ShowInformation, kMark},
      {32015, ShowInformation, kMark},
      // Menu titles and separators carry no command of their own.
      {0, nullptr, false},
      {100, nullptr, false},
      {600, nullptr, false},
      {32000, nullptr, false},
      {32016, nullptr, false},
      {65534, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const CommandRow* row = FindCommandRow(c.command);
    if (!c.action) {
      EXPECT_EQ(row, nullptr);
      continue;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->action, c.action);
    EXPECT_EQ(row->mark, c.mark);
  }
}

TEST(CommandTable, ExerciseTopics) {
  // Items 12 and 10 are included because their two digits must survive: 112 gives 121 and 310
  // gives 103.
  const std::pair<uint16_t, int16_t> cases[] = {
      {101, 11}, {112, 121}, {201, 12}, {210, 102}, {301, 13}, {310, 103},
  };
  for (const auto& [command, topic] : cases) EXPECT_EQ(ExerciseTopic(command), topic) << command;
}

// Every text fits the information box: at most 255 characters, 17 lines of 70 characters.
TEST(InformationTexts, FitTheBox) {
  std::set<uint16_t> commands;
  // Collects the commands that have a text. 32009 and 32010 are missing from the expected set
  // because they open the sound and pause dialogs instead of a note.
  for (uint16_t c = 32001; c <= 32015; ++c)
    if (!InformationText(c).empty()) commands.insert(c);
  EXPECT_EQ(commands, (std::set<uint16_t>{32001, 32002, 32003, 32004, 32005, 32006, 32007, 32008,
                                          32011, 32012, 32013, 32014, 32015}));
  EXPECT_TRUE(InformationText(32009).empty());
  EXPECT_TRUE(InformationText(601).empty());

  auto texts = std::vector<std::pair<std::string, std::string_view>>{{"farewell", kFarewellText}};
  for (const uint16_t c : commands) texts.emplace_back(std::to_string(c), InformationText(c));
  for (const auto& [name, text] : texts) {
    SCOPED_TRACE(name);
    EXPECT_LE(text.size(), 255u);
    // Counting starts at one line because \r separates lines and does not end them. For ab\rcde
    // the loop finds 2 lines and a width of 3.
    size_t lines = 1, width = 0, column = 0;
    for (const char ch : text) {
      EXPECT_NE(ch, '\n');
      if (ch == '\r') {
        ++lines;
        column = 0;
      } else {
        width = std::max(width, ++column);
      }
    }
    EXPECT_LE(lines, 17u);
    EXPECT_LE(width, 70u);
  }
}

TEST(InformationTexts, ExactWhereTheProgramQuotesThem) {
  EXPECT_EQ(pc::Cp437ToUtf8(kFarewellText),
            " Mir hat es einen Riesenspaß gemacht, mit so einem\r"
            " Könner wie dir zu üben !\r"
            "\r"
            " Also \"Tschüs\" und \"Grüß Gott\" bis zum nächsten Mal.");
  const std::string usage = pc::Utf8ToCp437(" Drücke zunächst die <ALT>-Taste, damit du\r");
  EXPECT_EQ(InformationText(32008).substr(0, usage.size()), usage);
  // The four arrows are the characters 27, 24, 25, 26.
  EXPECT_NE(InformationText(32008).find(" Dann kannst du mit den Cursor-Tasten \x1b\x18\x19\x1a\r"),
            std::string_view::npos);
}

// Each note on another program names the Debian package that installs it.
TEST(InformationTexts, OtherProgramsNameTheirPackage) {
  for (uint16_t c = 32001; c <= 32007; ++c) {
    SCOPED_TRACE(c);
    const std::string_view text = InformationText(c);
    const size_t at = text.find(" Paket: ");
    ASSERT_NE(at, std::string_view::npos);
    const size_t end = text.find('\r', at);
    // The search text is 8 characters long, so the name starts at at + 8. With at = 0 and a
    // six-letter name, \r stands at 14 and the length is 14 - 0 - 8 = 6.
    const std::string_view package = text.substr(at + 8, end - at - 8);
    EXPECT_NE(text.find("apt install " + std::string(package)), std::string_view::npos);
  }
}

// The information menu's items and the notes they open agree: the program the item names is
// the one the note is about, with the same package; no two items share a hotkey.
TEST(InformationTexts, AgreeWithTheInformationMenu) {
  const auto& menu = ProgramMenus()[5];
  // Guards the index above: if the menus were reordered, the test would stop here and not compare
  // the wrong items.
  ASSERT_EQ(menu[0].id, 32000);
  std::set<uint8_t> hotkeys;
  // The title row is skipped because its hotkey belongs to the bar, not to the items.
  for (const saa::MenuEintrag& item : menu.subspan(1)) {
    if (item.id == 65535) break;
    if (item.id == 65534) continue;
    SCOPED_TRACE(item.id);
    const size_t hash = item.text.find('#');
    ASSERT_NE(hash, std::string_view::npos);
    // Folding to capitals makes a and A count as the same key. The cast keeps characters above
    // 127, such as the \x9A hotkey, from becoming negative.
    const uint8_t hotkey = saa::Grossbuchstabe(static_cast<uint8_t>(item.text[hash + 1]));
    EXPECT_TRUE(hotkeys.insert(hotkey).second) << "hotkey used twice";
    if (item.id > 32007) continue;

    // K#Bruch: Rechnen ... is cut at the colon and loses its #, which leaves KBruch to be found in
    // the note.
    std::string title(item.text.substr(0, item.text.find(':')));
    std::erase(title, '#');
    const std::string_view note = InformationText(item.id);
    EXPECT_NE(note.find(" " + title + " "), std::string_view::npos) << title;
    const size_t at = item.help.find("Paket ");
    ASSERT_NE(at, std::string_view::npos);
    const std::string_view package = item.help.substr(at + 6, item.help.find(':', at) - at - 6);
    EXPECT_NE(note.find(" Paket: " + std::string(package) + "\r"), std::string_view::npos)
        << package;
  }
  // Fifteen distinct keys, one for each item, also show that the loop did not stop early.
  EXPECT_EQ(hotkeys.size(), 15u);
}

}  // namespace
}  // namespace shell
