/*
 * Checks how an error's parts are joined into one line of text, and how a reporter puts a program
 * name in front of that line and writes it to a stream. String streams stand in for the real
 * output, so whole lines can be compared.
 */
#include "platform/error/error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>

namespace {

TEST(Error, TextLeavesOutTheEmptyParts) {
  const struct {
    pc::Error error;
    const char* text;
  } cases[] = {
      {{"cannot write the report", "/tmp/a.pdf", "No space left on device"},
       "cannot write the report: /tmp/a.pdf: No space left on device"},
      {{"cannot write the report to standard output"},
       "cannot write the report to standard output"},
      {{"cannot read the script", "s.txt"}, "cannot read the script: s.txt"},
      {{"cannot read the record", "", "not a database"}, "cannot read the record: not a database"},
  };
  for (const auto& c : cases) EXPECT_EQ(pc::ErrorText(c.error), c.text);
  // ENOENT goes in as a number and must come out as the system's own words for it.
  EXPECT_EQ(pc::ErrorText(pc::SystemError("cannot open", "x", ENOENT)),
            "cannot open: x: No such file or directory");
  // A message that names the path already does not name it twice.
  EXPECT_EQ(pc::ErrorText(pc::PathError("cannot write the report", "a.pdf", "a.pdf: Read-only")),
            "cannot write the report: a.pdf: Read-only");
  // This message has a colon but does not begin with the path, so the path stays in.
  EXPECT_EQ(pc::ErrorText(pc::PathError("cannot write the report", "a.pdf", "PDF: out of memory")),
            "cannot write the report: a.pdf: PDF: out of memory");
}

TEST(Error, TheReporterWritesOneLineWithTheProgramsName) {
  std::ostringstream out;
  const pc::Reporter say(out, "ziffel");
  say({"cannot write the worksheet", "b.pdf", "Permission denied"});
  say("unknown option --bogus");
  EXPECT_EQ(out.str(),
            "ziffel: cannot write the worksheet: b.pdf: Permission denied\n"
            "ziffel: unknown option --bogus\n");
  std::ostringstream bare;
  pc::Reporter{bare, ""}("no name");
  EXPECT_EQ(bare.str(), "no name\n");
  // By default the name the program was started by.
  std::ostringstream own;
  pc::Reporter{own}("message");
  // The expected name is that of the test binary, so renaming the binary breaks this check.
  EXPECT_EQ(own.str(), "platform_error_tests: message\n");
}

}  // namespace
