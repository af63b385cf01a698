// The desktop's report action, ziffel-bericht: the page lives in a folder only the user can
// read, stays for the browser a while and then goes; a report or browser that fails leaves
// nothing behind.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ShellQuoted;

// Waits a while for the folder to empty (the page goes a second after the browser had it).
bool EmptiesSoon(const fs::path& folder) {
  for (int i = 0; i < 200 && !fs::is_empty(folder); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return fs::is_empty(folder);
}

TEST(Bericht, ThePageIsPrivateAndGoesAfterTheBrowserHadIt) {
  const struct {
    const char* what;
    bool runtime_dir;  // XDG_RUNTIME_DIR set, else only TMPDIR
    std::string args;
    int browser_code;
    int code;
  } cases[] = {
      {"in the runtime folder", true, "", 0, 0},
      {"in the temporary folder", false, "", 0, 0},
      {"the report fails", true, "--seit kaputt", 0, 2},
      {"the browser fails", true, "", 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TestFolder dir("bericht");
    for (const char* sub : {"bin", "private", "data"}) fs::create_directories(dir / sub);
    // The browser's stand-in keeps the page, its folder's mode and where it was.
    testsupport::WriteAll(dir / "bin" / "xdg-open",
                          "#!/bin/sh\nd=$(dirname \"$0\")/..\ncp \"$1\" \"$d/opened.html\"\n"
                          "stat -c %a \"$(dirname \"$1\")\" > \"$d/mode\"\n"
                          "dirname \"$1\" > \"$d/folder\"\nexit " +
                              std::to_string(c.browser_code) + "\n");
    fs::permissions(dir / "bin" / "xdg-open", fs::perms::owner_all);
    const std::string place = (dir / "private").string();
    const std::string env =
        "PATH=" +
        ShellQuoted((dir / "bin").string() + ":" +
                    fs::path(ZIFFEL_PROGRAM).parent_path().string()) +
        ":\"$PATH\" XDG_DATA_HOME=" + ShellQuoted((dir / "data").string()) +
        " ZIFFEL_BERICHT_KEEP_S=1 " +
        (c.runtime_dir ? "XDG_RUNTIME_DIR=" + ShellQuoted(place) + " TMPDIR=/nonexistent"
                       : "TMPDIR=" + ShellQuoted(place) + " XDG_RUNTIME_DIR=");
    const testsupport::CommandResult r =
        testsupport::RunIn(dir.Path(), env + " " + ShellQuoted(BERICHT_SCRIPT) + " " + c.args);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.code == 2) {
      EXPECT_FALSE(fs::exists(dir / "opened.html"));
    } else {
      EXPECT_NE(testsupport::ReadAll(dir / "opened.html").find("Bericht für Eltern"),
                std::string::npos);
      EXPECT_EQ(testsupport::ReadAll(dir / "mode"), "700\n");
      EXPECT_EQ(fs::path(testsupport::ReadAll(dir / "folder")).parent_path(), place);
    }
    // The page goes after the keep time (at once after a failure); nothing else stays.
    EXPECT_TRUE(EmptiesSoon(place));
  }
}

}  // namespace
