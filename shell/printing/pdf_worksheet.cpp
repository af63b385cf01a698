#include "shell/printing/pdf_worksheet.h"

#include "platform/cp437/cp437.h"
#include "shell/printing/layout.h"

pc::Document WorksheetDocument(const PdfWorksheet& sheet) {
  pc::Document doc;
  doc.kind = pc::PrinterDocument::Worksheet;
  doc.name = kPdfWorksheetDefaultTitle;
  doc.title = sheet.title.empty() ? kPdfWorksheetDefaultTitle : pc::Cp437ToUtf8(sheet.title);
  for (const std::string& topic : sheet.topic_lines) doc.topics.push_back(pc::Cp437ToUtf8(topic));
  for (const PdfWorksheetTask& t : sheet.tasks)
    doc.lines.push_back({pc::Cp437ToUtf8(t.question), true, pc::Cp437ToUtf8(t.solution)});
  return doc;
}

bool PdfWorksheetBytes(const PdfWorksheet& sheet, std::string& bytes, std::string& error) {
  printing::LayoutOptions options;
  options.key = sheet.key;
  options.answers = sheet.answers;
  options.date = pc::Cp437ToUtf8(sheet.date);
  return printing::DocumentPdf(WorksheetDocument(sheet), options, bytes, error);
}
