#include "shell/printing/worksheet.h"

#include <algorithm>
#include <string>

#include "tasks/task.h"

std::vector<std::string> WorksheetHeadLines(std::string_view topic_line) {
  return WorksheetHeadLines(std::vector<std::string>{std::string(topic_line)});
}

std::vector<std::string> WorksheetHeadLines(const std::vector<std::string>& topic_lines) {
  std::vector<std::string> lines = {"", std::string(kPrintMargin) + "R E C H E N B L A T T", ""};
  for (const std::string& topic_line : topic_lines)
    lines.push_back(std::string(kPrintMargin) + topic_line);
  lines.push_back(std::string(kPrintRuleLine));
  lines.push_back("");
  return lines;
}

bool WriteWorksheet(std::string_view topic_line, int task_count, const WorksheetNextTask& next_task,
                    const WorksheetLineSink& sink, const WorksheetCheck& check) {
  return WriteWorksheet(std::vector<std::string>{std::string(topic_line)}, task_count, next_task, sink,
                        check);
}

bool WriteWorksheet(const std::vector<std::string>& topic_lines, int task_count,
                    const WorksheetNextTask& next_task, const WorksheetLineSink& sink,
                    const WorksheetCheck& check) {
  auto check_ok = [&check] { return !check || check(); };
  for (const std::string& line : WorksheetHeadLines(topic_lines)) {
    sink(line);
  }
  for (int done = 0; done < task_count;) {
    const int block = std::min(kWorksheetBlockSize, task_count - done);
    for (int i = 0; i < block; ++i) {
      sink(std::string(kPrintMargin) + next_task());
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
