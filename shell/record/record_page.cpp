// The record in the browser build: the page has no database, so no record is ever open and
// every answer is let go, as with --kein-verlauf.
#include "shell/record/record.h"

namespace record {

void RecordAnswer(const Answer& /*answer*/) {}

}  // namespace record
