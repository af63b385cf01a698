// The family's list of children: where it is looked for and how its lines are read.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>
#include <vector>

#include "rewards/children/children.h"
#include "testsupport/testsupport.h"

namespace {

TEST(ChildrenFile, ConfigHomeThenHomeThenNone) {
  struct Case {
    const char* config;  // nullptr: unset
    const char* home;
    const char* want;
  };
  const Case cases[] = {
      {"/cfg", "/home/a", "/cfg/ziffel/kinder"},
      {nullptr, "/home/a", "/home/a/.config/ziffel/kinder"},
      {"relativ", "/home/a", "/home/a/.config/ziffel/kinder"},  // not absolute: ignored
      {"", "/home/a", "/home/a/.config/ziffel/kinder"},
      {nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    if (c.config) setenv("XDG_CONFIG_HOME", c.config, 1); else unsetenv("XDG_CONFIG_HOME");
    if (c.home) setenv("HOME", c.home, 1); else unsetenv("HOME");
    EXPECT_EQ(rewards::ChildrenFile().string(), c.want) << (c.config ? c.config : "-");
  }
}

TEST(ReadChildren, NamesAsWrittenInOrderOnceEach) {
  const testsupport::TestFolder folder("kinder");
  const std::filesystem::path file = folder.Path() / "kinder";
  std::ofstream(file, std::ios::binary)
      << "\xEF\xBB\xBF" "Anna\r\n\n  Ben Müller  \n\t\nAnna\nZoë 😀\n";
  EXPECT_EQ(rewards::ReadChildren(file),
            (std::vector<std::string>{"Anna", "Ben Müller", "Zoë 😀"}));
  // Written in Latin-1 by an older editor: the same names in UTF-8.
  std::ofstream(file, std::ios::binary) << "J\xF6rg\nAnna\nZo\xEB \n";
  EXPECT_EQ(rewards::ReadChildren(file), (std::vector<std::string>{"Jörg", "Anna", "Zoë"}));
  EXPECT_TRUE(rewards::ReadChildren(folder.Path() / "fehlt").empty());
  EXPECT_TRUE(rewards::ReadChildren({}).empty());
}

}  // namespace
