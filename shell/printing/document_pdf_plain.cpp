// The browser page's back end: the plain PDF writer.
#include "platform/pdf/plain_pdf.h"
#include "shell/printing/layout.h"

namespace printing {

bool DocumentPdf(const pc::Document& doc, const LayoutOptions& options, std::string& bytes,
                 std::string& error) {
  pdf::PlainPdfWriter page;
  LayOut(doc, options, page);
  return page.Finish(bytes, error);
}

}  // namespace printing
