// Answers for the record's tests: a task of the multiplication table, numbered within its
// session, and the whole record read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/record/record.h"

namespace record_tests {

inline record::Answer MakeAnswer(int n, bool right = true,
                                 record::Stage stage = record::Stage::FirstTry) {
  record::Answer a;
  a.session_us = 1'797'933'600'000'000;
  a.task = n;
  a.at_us = a.session_us + n * 5'000'000;
  a.topic = 52;
  a.variant = 1;
  a.question = std::to_string(n % 9 + 1) + " * 7 = ";
  a.typed = right ? std::to_string((n % 9 + 1) * 7) : "5";
  a.solution = std::to_string((n % 9 + 1) * 7);
  a.right = right;
  a.stage = stage;
  a.seconds = 2.5;
  return a;
}

inline std::vector<record::Answer> ReadAll(const std::filesystem::path& path) {
  std::string error;
  auto answers = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
  EXPECT_TRUE(answers.has_value()) << error;
  return answers.value_or(std::vector<record::Answer>{});
}

}  // namespace record_tests
