// The browser front end: the machine's screen on a canvas, the page's keyboard and mouse as the
// PC's, the speaker through Web Audio, printed documents offered for download and printing.
// This header includes no emscripten header; only the implementation does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/script.h"
#include "platform/machine/frontend.h"
#include "platform/machine/machine.h"

namespace pc {

// The page's address parameters. In normal use there are none; the tests set a start clock, a
// script replayed in program time as the headless front end does, and a log of the keys given to
// the machine.
struct WebOptions {
  std::optional<int64_t> clock_us;  // local time to start at; default: the browser's
  bool scripted = false;            // input from `script`, in virtual program time
  std::vector<ScriptStep> script;
  bool key_log = false;  // every key given to the type-ahead buffer is reported to the page
  bool mute = false;
};

std::unique_ptr<FrontEnd> MakeWebFrontEnd(const WebOptions& options);

// Lays a document out as PDF bytes (false with a message): the program's layout.
using DocumentRenderer =
    std::function<bool(const Document& doc, std::string& pdf, std::string& error)>;

// LPT1 in the page: each document (a worksheet; the protocol from "P" on until it ends) is
// gathered as UTF-8 text and offered on the page when the program hands it over, with its PDF
// from `render`.
std::unique_ptr<PrinterPort> MakeWebPrinter(DocumentRenderer render);

}  // namespace pc
