// The arithmetic fact behind a task, whatever form the task took: "8 · 3 = 24" for "8 x 3 = "
// and for "Wenn a x 3 = 24, so a =", "64 − 5 = 59" for "64 - 5  ?  55".
#pragma once

#include <string>

namespace report {

// The task as the child saw it, without trailing blanks; a "?" stands for the answer's place.
std::string ShownTask(const std::string& question);

// The fact with the times sign "·" and the minus sign "−" (UTF-8); the task with its solution
// when the question has no form this knows.
std::string FactOf(const std::string& question, const std::string& solution);

}  // namespace report
