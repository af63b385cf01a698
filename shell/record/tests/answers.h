// Answers for the record's tests: a task of the multiplication table, numbered within its
// session, the whole record read back, and a record as an older program left it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/record/record.h"

namespace record {
inline void PrintTo(const Answer& a, std::ostream* out) {
  *out << "{" << a.session_us << " #" << a.task << " " << a.at_us << " " << a.question << a.typed
       << (a.right ? " right" : " wrong") << " stage " << static_cast<int>(a.stage) << " child '"
       << a.child << "' id " << a.id << "}";
}
}  // namespace record

namespace record_tests {

// Its id is made from n, right and stage: the same answer written twice has one id.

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
  char id[33];
  std::snprintf(id, sizeof id, "%016x%08x%08x", n, right ? 1 : 0, static_cast<int>(stage));
  a.id = id;
  return a;
}

inline std::vector<record::Answer> ReadAll(const std::filesystem::path& path) {
  std::string error;
  auto answers = record::ReadAnswers(path, INT64_MIN, INT64_MAX, error);
  EXPECT_TRUE(answers.has_value()) << error;
  return answers.value_or(std::vector<record::Answer>{});
}

// A statement on a connection of the test's own.
inline void Exec(const std::filesystem::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
      << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(db);
}

// The answers' table of the first schema.
inline constexpr const char* kFirstTable =
    "CREATE TABLE answers (id INTEGER PRIMARY KEY, session_us INTEGER NOT NULL,"
    " task INTEGER NOT NULL, at_us INTEGER NOT NULL, at TEXT NOT NULL, topic INTEGER NOT NULL,"
    " variant INTEGER NOT NULL, question TEXT NOT NULL, typed TEXT NOT NULL,"
    " solution TEXT NOT NULL, correct INTEGER NOT NULL, stage INTEGER NOT NULL,"
    " seconds REAL NOT NULL);";

// A record of the second schema with two answers, as an older program left it.
inline void WriteSecondSchema(const std::filesystem::path& path) {
  Exec(path, std::string(kFirstTable) +
       "CREATE INDEX answers_at ON answers (at_us);"
       "INSERT INTO answers VALUES (1, 10, 1, 20, '1970-01-01 00:00:00', 12, 1, '30 + 6 = ', '35',"
       " '36', 0, 1, 1.5);"
       "INSERT INTO answers VALUES (2, 10, 1, 30, '1970-01-01 00:00:00', 12, 1, '30 + 6 = ', '36',"
       " '36', 1, 2, 1.5);"
       "PRAGMA user_version = 2;");
}

}  // namespace record_tests
