// The record in the browser build: the page has no database, so no record is ever open and
// every answer is let go, as with --kein-verlauf.
#include <random>

#include "shell/record/record.h"

namespace record {

namespace {
RecordState g_state;
}  // namespace

const RecordState& GetRecordState() { return g_state; }
std::size_t WaitingAnswers() { return 0; }
void SetChild(std::string name) { g_state.child = std::move(name); }

std::string NewAnswerId() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device device;
  std::string id;
  for (int i = 0; i < 32; ++i) id += kDigits[device() & 15];
  return id;
}

void RecordAnswer(const Answer& /*answer*/) {}

}  // namespace record
