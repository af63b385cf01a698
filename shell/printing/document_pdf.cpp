// The back end of this build: cairo on the desktop, the page's own PDF writer in the browser,
// where cairo is not built.
#if defined(__EMSCRIPTEN__)
#include "platform/pdf/plain_pdf.h"
using PdfBackEnd = pdf::PlainPdfWriter;
#else
#include "platform/pdf/pdf.h"
using PdfBackEnd = pdf::PdfWriter;
#endif
#include "shell/printing/layout.h"

namespace printing {

bool DocumentPdf(const pc::Document& doc, const LayoutOptions& options, std::string& bytes,
                 std::string& error) {
  PdfBackEnd page;
  LayOut(doc, options, page);
  return page.Finish(bytes, error);
}

}  // namespace printing
