#pragma once

// The variant tables once more, written independently of the library's notation as plain
// integer arithmetic, so the tests can hold every task the library builds against them.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tasks/task.h"

namespace tasks_test {

// Pool values as plain integers; the defaults are the lowest of each range.
struct P {
  int A = 4, B = 2, C = 2, E = 1, F = 1, G = 2, H = 1, I = 1, J = 2, K = 1, L = 1;
  bool operator==(const P&) const = default;
};

std::ostream& operator<<(std::ostream& os, const P& p);

P FromPool(const tasks::TaskPool& pool);

struct OracleRow {
  int topic;
  int variant;
  bool sign;
  bool keepsLastB;
  std::function<bool(const P&)> condition;        // besides B != lastB
  std::function<std::string(const P&)> question;  // number task: the question; sign: left side
  std::function<int(const P&)> answer;            // number task: the answer; sign: left value
  std::function<std::string(const P&)> right;     // sign task: the right side
  std::function<int(const P&)> rightValue;        // sign task
};

const std::vector<OracleRow>& OracleRows();

// The row of this topic and variant; aborts the test when there is none.
const OracleRow& OracleRowOf(int topic, int variant);

}  // namespace tasks_test
