/*
 * Builds error values, joins their parts into one text and writes messages as lines to a stream.
 */
#include "platform/error/error.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace pc {

std::string ErrorText(const Error& e) {
  std::string text = e.what;
  // The separator depends on text so far, so an empty what leaves no leading colon.
  for (const std::string* part : {&e.path, &e.reason})
    if (!part->empty()) text += (text.empty() ? "" : ": ") + *part;
  return text;
}

Error PathError(std::string what, std::string path, std::string_view message) {
  const std::string prefix = path + ": ";
  // With path "a.txt", the message "a.txt: denied" leaves "denied", so ErrorText names the path
  // once.
  if (!path.empty() && message.substr(0, prefix.size()) == prefix)
    message.remove_prefix(prefix.size());
  else if (message == path)
    message = {};
  return {std::move(what), std::move(path), std::string(message)};
}

Error SystemError(std::string what, std::string path, int errno_value) {
  return {std::move(what), std::move(path), std::strerror(errno_value)};
}

std::string InvocationName() {
#ifdef __GLIBC__
  return program_invocation_short_name;
#else
  return {};
#endif
}

// Keeps a reference, so the stream must outlive the reporter.
Reporter::Reporter(std::ostream& out, std::string name) : out_(out), name_(std::move(name)) {}

void Reporter::operator()(std::string_view message) const {
  // The line is put together first and written in one piece.
  std::string line = name_.empty() ? std::string() : name_ + ": ";
  line += message;
  line += '\n';
  out_ << line << std::flush;
}

}  // namespace pc
