// The desktop's back end: cairo.
#include "platform/pdf/pdf.h"
#include "shell/printing/layout.h"

namespace printing {

bool DocumentPdf(const pc::Document& doc, const LayoutOptions& options, std::string& bytes,
                 std::string& error) {
  pdf::PdfWriter page;
  LayOut(doc, options, page);
  return page.Finish(bytes, error);
}

}  // namespace printing
