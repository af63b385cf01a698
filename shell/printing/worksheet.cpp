#include "shell/printing/worksheet.h"

#include <algorithm>
#include <string>

#include "tasks/task.h"

std::vector<std::string> WorksheetHeadLines(std::string_view topicLine) {
  return {
      "",
      std::string(kPrintMargin) + "R E C H E N B L A T T",
      "",
      std::string(kPrintMargin) + std::string(topicLine),
      std::string(kPrintRuleLine),
      "",
  };
}

bool WriteWorksheet(std::string_view topicLine, int taskCount, const WorksheetNextTask& nextTask,
                    const WorksheetLineSink& sink, const WorksheetCheck& check) {
  auto check_ok = [&check] { return !check || check(); };
  for (const std::string& line : WorksheetHeadLines(topicLine)) {
    sink(line);
  }
  for (int done = 0; done < taskCount;) {
    const int block = std::min(kWorksheetBlockSize, taskCount - done);
    for (int i = 0; i < block; ++i) {
      sink(std::string(kPrintMargin) + nextTask());
      sink("");
    }
    done += block;
    sink("");
    if (!check_ok()) {
      return false;
    }
  }
  sink("");
  return check_ok();
}

std::string TaskWithSolution(const tasks::Task& task) {
  if (task.answerKind == tasks::kSignTask) {
    return task.compareLeft.str() + "  " + std::string(1, task.expectedSign) + "  " +
           task.compareRight.str();
  }
  std::string text = task.question.str();
  if (!text.empty() && text.back() != ' ') {
    text += ' ';
  }
  return text + tasks::NumberText(task.answer);
}
