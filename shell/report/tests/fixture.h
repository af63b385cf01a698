// Records made up for the report's tests: tasks with the answers typed, on given days.
#pragma once

#include <string>
#include <vector>

#include "shell/record/record.h"
#include "shell/report/report.h"

namespace report::testing {

// Appends one task: each typed answer is a row, right when it equals the solution; the first
// row comes `offset_s` seconds after the session's start, the next ones 5 seconds apart.
inline void AddTask(std::vector<record::Answer>& rows, const Day& day, int session_hour, int task,
                    int topic, const std::string& question, const std::string& solution,
                    const std::vector<std::string>& typed, int offset_s = 0, int variant = 1,
                    const std::string& child = {}) {
  const std::int64_t session_us = DayStart_us(day) + std::int64_t{session_hour} * 3'600'000'000;
  for (std::size_t i = 0; i < typed.size(); ++i) {
    record::Answer a;
    a.session_us = session_us;
    a.task = task;
    a.at_us = session_us + (offset_s + 5 * static_cast<std::int64_t>(i)) * 1'000'000;
    a.topic = topic;
    a.variant = variant;
    a.question = question;
    a.typed = typed[i];
    a.solution = solution;
    a.right = typed[i] == solution;
    a.stage = i == 0 ? record::Stage::FirstTry
                     : (i == 1 ? record::Stage::AfterRepeat : record::Stage::AfterSolution);
    a.seconds = 5;
    a.child = child;
    rows.push_back(a);
  }
}

}  // namespace report::testing
