#pragma once

// The one layout of every printed document: a document becomes A4 pages drawn through the page
// interface. A worksheet is the sheet a teacher hands out (title and date, lines for name and
// date, the topics, the tasks numbered in blocks of five with a box for each answer, in two
// columns where they are short; a key of its own after it); any other document (the protocol)
// keeps its lines under the same head. Every page has "Seite x von y" at its foot.

#include <string>

#include "platform/machine/machine.h"
#include "platform/pdf/page.h"

namespace printing {

struct LayoutOptions {
  bool key = false;      // a worksheet's key: pages with every task and its solution
  bool answers = false;  // a worksheet's tasks with their solutions in place of the boxes
  std::string date;      // the date in the head; empty: the document's own (DocumentDate)
};

// "Freitag, 25.12.2026, 9:05 Uhr"; "" for a document without a date (year 0).
std::string DocumentDate(const pc::DateTime& when);

void LayOut(const pc::Document& doc, const LayoutOptions& options, pdf::Page& page);

// The document as a PDF from this build's back end (cairo on the desktop, the plain writer in
// the browser page); false with a message when it cannot be made.
bool DocumentPdf(const pc::Document& doc, const LayoutOptions& options, std::string& bytes,
                 std::string& error);

}  // namespace printing
