#include "shell/topics/topic_names.h"

#include <gtest/gtest.h>

#include <set>

#include "tasks/catalogue.h"

namespace {

TEST(TopicNames, ReadAsTheMenuItem) {
  const struct {
    int code;
    const char* name;
  } cases[] = {
      {31, "1. Teil C · Wenn a + 6 = 27, so a = ?"},
      {81, "1. Teil H · Wenn 34 − b = 28, so b = ?"},
      {11, "1. Teil A · 30 + 6 = ?, 4 + 56 = ? ..."},
      {51, "1. Teil E · 38 + 5 = ?, 43 − 7 = ?"},
      {12, "2. Teil A · Plus-Aufgaben von 20 bis 100"},
      {103, "3. Teil J · Teil- u. Plus-Aufgaben mit Klammer"},
      {99, "Thema 99"},
  };
  for (const auto& c : cases) EXPECT_EQ(topics::TopicName(c.code), c.name) << c.code;
}

TEST(TopicNames, EveryTopicHasItsOwn) {
  std::set<std::string> names;
  for (const tasks::Topic* topic : tasks::Catalogue()) {
    const std::string name = topics::TopicName(topic->code);
    EXPECT_EQ(name.find("Thema"), std::string::npos) << name;
    EXPECT_TRUE(names.insert(name).second) << name;
  }
  EXPECT_EQ(names.size(), tasks::Catalogue().size());
}

TEST(TopicNames, CodePage437KeepsTheMenuHyphen) {
  EXPECT_EQ(topics::TopicNameCp437(81), "1. Teil H \xFA Wenn 34 - b = 28, so b = ?");
  EXPECT_EQ(topics::TopicNameCp437(7), "Thema 7");
}

}  // namespace
