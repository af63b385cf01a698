// The desktop writes a worksheet's PDF to a file; the page offers its bytes for download.
#include "platform/pdf/pdf.h"
#include "shell/printing/pdf_worksheet.h"

bool WritePdfWorksheet(const PdfWorksheet& sheet, const std::string& path, std::string& error) {
  std::string bytes;
  return PdfWorksheetBytes(sheet, bytes, error) && pdf::WriteFileAtomically(path, bytes, error);
}
