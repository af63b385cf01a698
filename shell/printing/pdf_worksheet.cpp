#include "shell/printing/pdf_worksheet.h"

#include <algorithm>

#include "platform/cp437/cp437.h"
#include "platform/pdf/pdf.h"

namespace {

using pdf::Font;

constexpr double kLeft_mm = 20.0;
constexpr double kRight_mm = pdf::kPageWidth_mm - 20.0;
constexpr double kHeaderBaseline_mm = 18.0;
constexpr double kFooterBaseline_mm = 287.0;
constexpr double kBodyBottom_mm = 276.0;
constexpr double kTaskSize_pt = 13.0;
constexpr double kRow_mm = 8.0;
constexpr double kBlockGap_mm = 4.0;
constexpr double kBoxWidth_mm = 32.0;
constexpr double kBoxHeight_mm = 6.8;
constexpr double kKeyRow_mm = 6.0;
constexpr double kKeySize_pt = 10.5;

std::string Utf8(const std::string& cp437) { return pc::Cp437ToUtf8(cp437); }

// Tasks that fit from `top` to the body's bottom in rows and blocks of five.
int TasksFitting(double top_mm) {
  int n = 0;
  for (double y = top_mm;; ++n) {
    if (n > 0 && n % 5 == 0) y += kBlockGap_mm;
    if (y > kBodyBottom_mm) return n;
    y += kRow_mm;
  }
}

void Header(pdf::PdfWriter& w, const std::string& title, const std::string& date) {
  w.Text(kLeft_mm, kHeaderBaseline_mm, title, Font::SansBold, 16);
  if (!date.empty())
    w.Text(kRight_mm - w.TextWidth_mm(date, Font::Sans, 9), kHeaderBaseline_mm, date, Font::Sans,
           9);
  w.Line(kLeft_mm, kHeaderBaseline_mm + 3, kRight_mm, kHeaderBaseline_mm + 3, 0.3);
}

void Footer(pdf::PdfWriter& w, int page, int pages) {
  const std::string text = pdf::PageNumberText(page, pages);
  w.Text((pdf::kPageWidth_mm - w.TextWidth_mm(text, Font::Sans, 9)) / 2, kFooterBaseline_mm, text,
         Font::Sans, 9);
}

// Where the parts of the sheet go and how many pages each takes.
struct SheetLayout {
  std::string title;
  std::string date;
  int count = 0;
  double name_y = 0;
  double topics_y = 0;
  double first_task_y = 0;
  int first_page = 0;  // tasks on page 1
  int later_page = 0;  // tasks on each page after it
  int task_pages = 0;
  double key_top = 0;
  int key_per_column = 0;
  int key_pages = 0;
  int pages = 0;
  double number_right = 0;
  double text_x = 0;
  double box_x = 0;
};

SheetLayout LayOut(const PdfWorksheet& sheet, pdf::PdfWriter& w) {
  SheetLayout l;
  l.title = sheet.title.empty() ? kPdfWorksheetDefaultTitle : Utf8(sheet.title);
  l.date = Utf8(sheet.date);
  l.count = static_cast<int>(sheet.tasks.size());
  // Page 1: name and date to fill in, the topics, then the tasks.
  l.name_y = kHeaderBaseline_mm + 14;
  l.topics_y = l.name_y + 11;
  l.first_task_y = l.topics_y + 5.0 * static_cast<double>(sheet.topicLines.size()) + 6.0;
  l.first_page = std::max(1, TasksFitting(l.first_task_y));
  l.later_page = TasksFitting(kHeaderBaseline_mm + 14);
  l.task_pages =
      l.count <= l.first_page ? 1 : 1 + (l.count - l.first_page + l.later_page - 1) / l.later_page;
  l.key_top = kHeaderBaseline_mm + 14;
  l.key_per_column = static_cast<int>((kBodyBottom_mm - l.key_top) / kKeyRow_mm) + 1;
  l.key_pages =
      sheet.key ? std::max(1, (l.count + 2 * l.key_per_column - 1) / (2 * l.key_per_column)) : 0;
  l.pages = l.task_pages + l.key_pages;

  double question_width = 0;
  for (const PdfWorksheetTask& t : sheet.tasks)
    question_width = std::max(
        question_width,
        w.TextWidth_mm(Utf8(sheet.answers ? t.solution : t.question), Font::Sans, kTaskSize_pt));
  l.number_right = kLeft_mm + 10;
  l.text_x = l.number_right + 3;
  l.box_x = std::min(l.text_x + question_width + 4, kRight_mm - kBoxWidth_mm);
  return l;
}

// Name and date to fill in, and the topics.
void FirstPageHead(pdf::PdfWriter& w, const PdfWorksheet& sheet, const SheetLayout& l) {
  w.Text(kLeft_mm, l.name_y, "Name:", Font::Sans, 11);
  w.Line(kLeft_mm + 14, l.name_y + 1, 118, l.name_y + 1, 0.25);
  w.Text(124, l.name_y, "Datum:", Font::Sans, 11);
  w.Line(124 + 15, l.name_y + 1, kRight_mm, l.name_y + 1, 0.25);
  double ty = l.topics_y;
  for (const std::string& topic : sheet.topicLines) {
    w.Text(kLeft_mm, ty, Utf8(topic), Font::Sans, 10);
    ty += 5;
  }
}

void TaskPages(pdf::PdfWriter& w, const PdfWorksheet& sheet, const SheetLayout& l) {
  int task = 0;
  for (int page = 1; page <= l.task_pages; ++page) {
    w.NewPage();
    Header(w, l.title, l.date);
    Footer(w, page, l.pages);
    double y = kHeaderBaseline_mm + 14;
    int on_page = l.later_page;
    if (page == 1) {
      FirstPageHead(w, sheet, l);
      y = l.first_task_y;
      on_page = l.first_page;
    }
    for (int i = 0; i < on_page && task < l.count; ++i, ++task) {
      if (i > 0 && task % 5 == 0) y += kBlockGap_mm;
      const PdfWorksheetTask& t = sheet.tasks[static_cast<size_t>(task)];
      const std::string number = std::to_string(task + 1) + ".";
      w.Text(l.number_right - w.TextWidth_mm(number, Font::Sans, kTaskSize_pt), y, number,
             Font::Sans, kTaskSize_pt);
      w.Text(l.text_x, y, Utf8(sheet.answers ? t.solution : t.question), Font::Sans, kTaskSize_pt);
      if (!sheet.answers) w.Box(l.box_x, y - 5.2, kBoxWidth_mm, kBoxHeight_mm, 0.3);
      y += kRow_mm;
    }
  }
}

// The key: every task with its solution, in two columns.
void KeyPages(pdf::PdfWriter& w, const PdfWorksheet& sheet, const SheetLayout& l) {
  int task = 0;
  const double column_width = (kRight_mm - kLeft_mm) / 2;
  for (int page = 1; page <= l.key_pages; ++page) {
    w.NewPage();
    Header(w, l.title + " \xE2\x80\x93 L\xC3\xB6sungen", l.date);
    Footer(w, l.task_pages + page, l.pages);
    for (int column = 0; column < 2; ++column) {
      for (int row = 0; row < l.key_per_column && task < l.count; ++row, ++task) {
        const double x = kLeft_mm + column * column_width;
        const double y = l.key_top + row * kKeyRow_mm;
        const std::string number = std::to_string(task + 1) + ".";
        w.Text(x + 9 - w.TextWidth_mm(number, Font::Sans, kKeySize_pt), y, number, Font::Sans,
               kKeySize_pt);
        w.Text(x + 11, y, Utf8(sheet.tasks[static_cast<size_t>(task)].solution), Font::Sans,
               kKeySize_pt);
      }
    }
  }
}

}  // namespace

bool WritePdfWorksheet(const PdfWorksheet& sheet, const std::string& path, std::string& error) {
  pdf::PdfWriter w;
  const SheetLayout layout = LayOut(sheet, w);
  TaskPages(w, sheet, layout);
  KeyPages(w, sheet, layout);
  std::string bytes;
  if (!w.Finish(bytes, error)) return false;
  return pdf::WriteFileAtomically(path, bytes, error);
}
