// ziffel ended by a signal in the middle of a session with the protocol on: the protocol
// still reaches the printer as its document, and the program ends by that signal. A stand-in
// printer sends the signal while the worksheet is handed over, so that it comes at a known
// point of a headless run.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuoted;

// Into the first topic's session, the protocol on, a worksheet; more steps that a program
// still running would take.
constexpr const char* kScript =
    "key Space\nwait 3000\nalt 1\nkey Enter\nwait 3000\ntype P\nwait 500\ntype R\nwait 3000\n"
    "type 1\nwait 3000\nkey Esc\nwait 3000\n";

bool HasLine(const std::vector<std::string>& lines, const std::string& text) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(Ending, ASignalEndsTheProgramAsEndeDoesAndThenByItself) {
  const struct {
    const char* what;
    int signal;
    std::string printer;  // sends the signal to ziffel when it gets the worksheet
  } cases[] = {
      {"spooler, SIGTERM", SIGTERM, "lp"},
      {"spooler, SIGINT", SIGINT, "lp"},
      {"command, SIGHUP", SIGHUP,
       "'|f=$(mktemp runs/run.XXXXXX); cat > \"$f\"; "
       "if grep -q \"R E C H E N B L A T T\" \"$f\"; then kill -HUP $PPID; fi'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TestFolder dir("ending");
    fs::create_directories(dir / "bin");
    fs::create_directories(dir / "jobs");
    fs::create_directories(dir / "runs");
    testsupport::WriteAll(dir / "script.txt", kScript);
    testsupport::WriteAll(dir / "bin" / "lp",
                          "#!/bin/sh\n"
                          "f=$(mktemp \"$(dirname \"$0\")/../jobs/job.XXXXXX\")\n"
                          "cat > \"$f\"\n"
                          "case \"$*\" in *Rechenblatt*) kill -" +
                              std::to_string(c.signal) +
                              " $PPID;; esac\n"
                              "echo 'request id is Keller-1 (1 file(s))'\n");
    fs::permissions(dir / "bin" / "lp", fs::perms::owner_all);
    const std::string command =
        "cd " + ShellQuoted(dir.Path().string()) +
        " && PATH=" + ShellQuoted((dir / "bin").string()) + ":\"$PATH\" exec " +
        ShellQuoted(ZIFFEL_PROGRAM) +
        " --headless --no-mouse --script script.txt --clock '2026-12-22 10:00:00' --printer " +
        c.printer + " 2>err.txt";
    const int status = std::system(command.c_str());
    const std::string errors = testsupport::ReadAll(dir / "err.txt");
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status) << "\n" << errors;
    EXPECT_EQ(WTERMSIG(status), c.signal);

    // The protocol delivered: a readable PDF for the spooler, a whole run for the command.
    bool protocol = false;
    for (const char* folder : {"jobs", "runs"}) {
      for (const auto& e : fs::directory_iterator(dir / folder)) {
        const std::string text = testsupport::ReadAll(e.path());
        if (folder == std::string("runs")) {
          protocol = protocol || text.find("P R O T O K O L L") != std::string::npos;
        } else if (HasLine(testsupport::PdfBodyLines(e.path()), "P R O T O K O L L")) {
          protocol = true;
        }
      }
    }
    EXPECT_TRUE(protocol) << errors;
  }
}

}  // namespace
