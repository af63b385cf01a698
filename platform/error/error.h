// One value for a failure the user is told about, and one reporter that writes it as a line
// with the program's name.
#pragma once

#include <cerrno>
#include <iosfwd>
#include <string>
#include <string_view>

namespace pc {

// What failed, the file it is about and the system's reason.
struct Error {
  std::string what;      // "cannot write the report"
  std::string path{};    // the file or folder; empty when there is none
  std::string reason{};  // the system's reason ("No space left on device"); may be empty
};

// "what: path: reason", the empty parts left out.
std::string ErrorText(const Error& e);
// The error from a message that names the path itself ("PATH: reason"); any other message is
// the reason.
Error PathError(std::string what, std::string path, std::string_view message);
// The error with the reason errno gives for errno_value.
Error SystemError(std::string what, std::string path, int errno_value = errno);

// The name the program was started by, without its folder ("ziffel").
std::string InvocationName();

// Writes each message as one line, "name: message" (without a name, the message alone).
class Reporter {
 public:
  explicit Reporter(std::ostream& out, std::string name = InvocationName());
  void operator()(std::string_view message) const;
  void operator()(const Error& e) const { (*this)(ErrorText(e)); }

 private:
  std::ostream& out_;
  std::string name_;
};

}  // namespace pc
