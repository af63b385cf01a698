#include "shell/topics/topic_names.h"

#include <span>
#include <string_view>

#include "platform/cp437/cp437.h"
#include "shell/program/menubaum.h"
#include "tasks/catalogue.h"

namespace topics {

namespace {

constexpr std::string_view kSeparator = " \xFA ";  // the middle dot in code page 437

// A menu text as it reads: no hotkey marks, no frame bars, single blanks, no blanks at the ends.
std::string Plain(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '#') continue;
    const char ch = c == '\xB3' ? ' ' : c;
    if (ch == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += ch;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The name in code page 437, or empty when no menu item has this code.
std::string NameOf(int code) {
  const auto topic = static_cast<tasks::TopicCode>(code);
  if (tasks::FindTopic(topic) == nullptr) return {};
  const int part = tasks::TopicPart(topic);
  const char letter = tasks::TopicItemLetter(topic);
  const int menu_id = 100 * part;
  const int item_id = menu_id + (letter - 'A') + 1;
  for (const std::span<const saa::MenuEintrag> menu : shell::ProgramMenus()) {
    if (menu.empty() || menu.front().id != menu_id) continue;
    for (const saa::MenuEintrag& item : menu) {
      if (item.id != item_id) continue;
      std::string words = Plain(item.text);
      // The item's text starts with its letter: "H. Wenn ..."
      if (words.size() > 2 && words[0] == letter && words[1] == '.')
        words.erase(0, words[2] == ' ' ? 3 : 2);
      return Plain(menu.front().text) + ' ' + letter + std::string(kSeparator) + words;
    }
  }
  return {};
}

}  // namespace

std::string TopicName(int code) {
  const std::string cp437 = NameOf(code);
  if (cp437.empty()) return "Thema " + std::to_string(code);
  std::string name = pc::Cp437ToUtf8(cp437);
  for (std::size_t at = 0; (at = name.find(" - ", at)) != std::string::npos; at += 4)
    name.replace(at + 1, 1, "\u2212");
  return name;
}

std::string TopicNameCp437(int code) {
  const std::string cp437 = NameOf(code);
  return cp437.empty() ? "Thema " + std::to_string(code) : cp437;
}

}  // namespace topics
