#include "platform/launch/launch.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/headless/headless.h"
#include "platform/machine/machine.h"
#include "platform/png/png_writer.h"
#ifdef ZIFFEL_HAVE_NOTIFY
#include "platform/notify/tests/stand_in_server.h"
#endif
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;

using testsupport::ReadAll;

class LaunchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    info_.name = "prog";
    info_.title = "Test program";
    info_.version = "0.9";
    info_.usage = "[FILE]";
  }

  // Runs Launch in this process with the given arguments; stderr goes to err_.
  int Run(std::vector<std::string> args,
          const std::function<void(const std::vector<std::string>&)>& body) {
    args.insert(args.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    testing::internal::CaptureStderr();
    const int code = pc::Launch(static_cast<int>(args.size()), argv.data(), info_, body);
    err_ = testing::internal::GetCapturedStderr();
    return code;
  }

  std::string Script(const std::string& text) {
    const fs::path p = dir_ / "script.txt";
    std::ofstream(p) << text;
    return p.string();
  }

  // Runs the test program in dir_ through the shell; its output goes to out_ and err_.
  int RunProgram(const std::string& args, const std::string& env = "") {
    const std::string cmd = "cd '" + dir_.string() + "' && " + env + " '" LAUNCH_TEST_PROGRAM "' " +
                            args + " >out.txt 2>err.txt";
    const int status = std::system(cmd.c_str());
    out_ = ReadAll(dir_ / "out.txt");
    err_ = ReadAll(dir_ / "err.txt");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const testsupport::TestFolder folder_{"launch_test"};
  const fs::path& dir_ = folder_.Path();
  pc::ProgramInfo info_;
  std::string err_, out_;
};

TEST_F(LaunchTest, BadOptionValuesGiveOneLineAndCodeTwo) {
  const std::vector<std::vector<std::string>> bad = {
      {"--adapter", "xga"},
      {"--adapter"},
      {"--linger", "-1"},
      {"--headless", "--linger", "1s"},
      {"--scale", "0"},
      {"--scale", "17"},
      {"--scale=x"},
      {"--headless", "--clock", "2024-01-01"},
      {"--headless", "--clock", "2024-02-30 10:00:00"},
      {"--headless", "--final-shot", "a/b"},
      {"--printer", "|"},
      {"--printer="},
      {"--script", "x"},
      {"--final-shot", "x"},
      {"--help=yes"},
      {"--headless", "--shots", "/no/such/folder"},
      {"--headless", "--speaker-log", "/no/such/folder/log"},
      {"--headless", "--script", "/no/such/script"},
      {"--headless", "--script", "/"},  // a folder opens, but is no script
  };
  for (const auto& args : bad) {
    bool ran = false;
    EXPECT_EQ(Run(args, [&](const auto&) { ran = true; }), 2) << args[0];
    EXPECT_FALSE(ran) << args[0];
    EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
    EXPECT_EQ(err_.rfind("prog: ", 0), 0u) << err_;
  }
}

TEST_F(LaunchTest, ProgramGetsTheArgumentsThatAreNotTheFrontEnds) {
  info_.option_groups = {{"Own:", {{"--own"}, {"--size", "N"}, {"--mode"}}}};
  info_.own_help = "--mode";
  std::vector<std::string> seen;
  const auto keep = [&](const std::vector<std::string>& args) {
    seen = args;
    EXPECT_EQ(pc::GetConfig().adapter, pc::Adapter::Ega);
    EXPECT_FALSE(pc::GetConfig().mouse);
    EXPECT_EQ(pc::MouseReset(), 0);
  };
  EXPECT_EQ(Run({"BILD", "--headless", "--no-mouse", "--adapter=ega", "--own", "--size=3",
                 "--linger", "0", "x", "--size", "4", "--", "--adapter", "cga", "--bogus"},
                keep),
            0);
  EXPECT_EQ(seen, (std::vector<std::string>{"BILD", "--own", "--size", "3", "x", "--size", "4",
                                            "--adapter", "cga", "--bogus"}));
  // A value never starts with "--": the program says what is missing.
  EXPECT_EQ(Run({"--headless", "--adapter", "ega", "--no-mouse", "--size", "--own"}, keep), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"--size", "--own"}));
  // With an option that has its own help, --help goes to the program.
  EXPECT_EQ(Run({"--headless", "--adapter", "ega", "--no-mouse", "--mode", "--help"}, keep), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"--mode", "--help"}));

  // Refused before anything runs: the checker's message, then the launcher's own.
  info_.check_args = [](const std::vector<std::string>& args) {
    if (!args.empty()) throw opt::UsageError("no " + args[0]);
  };
  bool ran = false;
  EXPECT_EQ(Run({"--headless", "x"}, [&](const auto&) { ran = true; }), 2);
  EXPECT_EQ(err_, "prog: no x (see --help)\n");
  EXPECT_FALSE(ran);
}

TEST_F(LaunchTest, NothingEscapesAndExitRoutinesStillRun) {
  bool second_ran = false;
  const int code = Run({"--headless"}, [&](const auto&) {
    pc::AddExitRoutine([&] { second_ran = true; });
    pc::AddExitRoutine([] { throw std::out_of_range("vector::_M_range_check"); });
  });
  EXPECT_EQ(code, 70);
  EXPECT_TRUE(second_ran);
  EXPECT_EQ(err_, "prog: internal error: vector::_M_range_check\n");
  EXPECT_EQ(Run({"--headless"}, [](const auto&) { throw 7; }), 70);
  EXPECT_EQ(err_, "prog: internal error: an exception of unknown type\n");
}

TEST_F(LaunchTest, HelpListsEveryOptionAndTheProgramsUsage) {
  EXPECT_EQ(RunProgram("--help"), 0);
  for (const char* option :
       {"--headless", "--script", "--shots", "--final-shot", "--speaker-log", "--clock", "--linger",
        "--printer", "--adapter", "--no-mouse", "--scale", "--fullscreen", "--mute", "--help",
        "--version", "--printer-cp437", "WHAT [ARGS...]", "LPT1.txt"})
    EXPECT_NE(out_.find(option), std::string::npos) << option;
  EXPECT_EQ(RunProgram("--version"), 0);
  EXPECT_EQ(out_, std::string("launch_test_program 1.2.3\n") + pc::kLicenceLine + "\n");
}

TEST_F(LaunchTest, ScriptDrivesTheProgramEndToEnd) {
  std::ofstream(dir_ / "s.txt")
      << "# keys as the PC gives them\ntype a1\nkey F1 Up\nalt x\nkey Esc\n";
  EXPECT_EQ(RunProgram("--headless --script s.txt keys"), 0) << err_;
  EXPECT_EQ(out_, "97 30\n49 2\n0 59\n0 72\n0 45\n27 1\n");
}

TEST_F(LaunchTest, LingerEndsTheProgramWithCode99AndWritesTheFinalShot) {
  fs::create_directory(dir_ / "shots");
  std::ofstream(dir_ / "s.txt") << "wait 50\nshot before\n";
  EXPECT_EQ(RunProgram("--headless --script s.txt --shots shots --final-shot end --linger 10 "
                       "screen"),
            99)
      << err_;
  for (const char* f :
       {"before.png", "before.txt", "before.attr", "end.png", "end.txt", "end.attr"})
    EXPECT_TRUE(fs::exists(dir_ / "shots" / f)) << f;
  EXPECT_EQ(ReadAll(dir_ / "shots" / "end.txt").substr(0, 11), "Hallo Welt ");
  // Without a script the linger alone ends a program that waits forever.
  EXPECT_EQ(RunProgram("--headless forever"), 99);
  // In graphics mode the final shot is the picture alone, at its own size.
  std::ofstream(dir_ / "g.txt") << "key g\n";
  EXPECT_EQ(RunProgram("--headless --script g.txt --final-shot gfx screen"), 99);
  pc::RgbImage png;
  ASSERT_TRUE(pc::ReadPng((dir_ / "gfx.png").string(), png));
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 480);
  EXPECT_FALSE(fs::exists(dir_ / "gfx.txt"));
}

TEST_F(LaunchTest, AProgramEndingByItselfGivesItsOwnCode) {
  EXPECT_EQ(RunProgram("--headless exit 5"), 5);
  EXPECT_EQ(RunProgram("--headless exit 0"), 0);
  // In this process: the exit routines run, the final shot shows the screen after them.
  const int code =
      Run({"--headless", "--shots", dir_.string(), "--final-shot", "last"}, [](const auto&) {
        pc::AddExitRoutine([] { pc::TextPage(0)[0] = 'R'; });
        pc::Halt(4);
      });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(ReadAll(dir_ / "last.txt")[0], 'R');
}

TEST_F(LaunchTest, BadScriptLineStopsBeforeTheProgramStarts) {
  bool ran = false;
  const std::string script = Script("key Enter\n\nkey Bogus\n");
  EXPECT_EQ(Run({"--headless", "--script", script}, [&](const auto&) { ran = true; }), 2);
  EXPECT_FALSE(ran);
  EXPECT_EQ(err_, "prog: " + script + ":3: unknown key 'Bogus'\n");
}

TEST_F(LaunchTest, SpeakerLogInProgramMilliseconds) {
  EXPECT_EQ(RunProgram("--headless --speaker-log tones.log beep"), 0) << err_;
  EXPECT_EQ(ReadAll(dir_ / "tones.log"), "0 440\n200 0\n300 880\n350 0\n");
}

TEST_F(LaunchTest, ClockStartsWhereItIsTold) {
  pc::DateTime t;
  EXPECT_EQ(
      Run({"--headless", "--clock", "2031-12-24 18:30:05"}, [&](const auto&) { t = pc::Now(); }),
      0);
  EXPECT_EQ(t.year, 2031);
  EXPECT_EQ(t.month, 12);
  EXPECT_EQ(t.day, 24);
  EXPECT_EQ(t.weekday, 3);  // a Wednesday
  EXPECT_EQ(t.hour, 18);
  EXPECT_EQ(t.minute, 30);
  EXPECT_EQ(t.second, 5);
}

TEST_F(LaunchTest, PrinterGoesToTheDefaultFileOrWhereItIsTold) {
  EXPECT_EQ(RunProgram("--headless printer"), 0);
  EXPECT_EQ(ReadAll(dir_ / "LPT1.txt"), "Protokoll\r\n");
  EXPECT_EQ(RunProgram("--headless --printer out.prn printer"), 0);
  EXPECT_EQ(ReadAll(dir_ / "out.prn"), "Protokoll\r\n");
  EXPECT_EQ(RunProgram("--headless --printer '|tr a-z A-Z > piped.txt' printer"), 0);
  EXPECT_EQ(ReadAll(dir_ / "piped.txt"), "PROTOKOLL\r\n");
}

TEST_F(LaunchTest, WithoutADisplayItSaysHowToRunHeadless) {
  const std::string no_display = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=";
  EXPECT_EQ(RunProgram("exit 0", no_display), 1);
  EXPECT_EQ(std::count(err_.begin(), err_.end(), '\n'), 1) << err_;
  EXPECT_NE(err_.find("--headless"), std::string::npos) << err_;
  // A program that needs the display only for its picture writes to the terminal first.
  EXPECT_EQ(RunProgram("picture", no_display), 1);
  EXPECT_EQ(out_, "Bild\n");
  EXPECT_NE(err_.find("--headless"), std::string::npos) << err_;
}

// A document delivered while the program runs in its window is told to the desktop; a headless
// run tells nothing.
TEST_F(LaunchTest, ADocumentDeliveredInTheWindowIsToldToTheDesktop) {
#ifndef ZIFFEL_HAVE_NOTIFY
  GTEST_SKIP() << "built without the window";
#else
  notify_test::PrivateBus bus(dir_);
  if (bus.Address().empty()) GTEST_SKIP() << "dbus-daemon is missing";
  notify_test::StandInServer server(bus.Address(), true);
  ASSERT_TRUE(server.Owned());
  const std::string env = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DBUS_SESSION_BUS_ADDRESS=" +
                          testsupport::ShellQuoted(bus.Address());
  ASSERT_EQ(RunProgram("--printer out/ --mute document", env), 0) << err_;
  const fs::path file = fs::absolute(dir_ / "out").lexically_normal() /
                        fs::path(*fs::directory_iterator(dir_ / "out")).filename();
  std::vector<notify_test::Shown> shown = server.Notes();
  ASSERT_EQ(shown.size(), 1u) << err_;
  EXPECT_EQ(shown[0].app, "launch_test_program");
  EXPECT_EQ(shown[0].summary, "Sheet kept");
  EXPECT_EQ(shown[0].body, file.string());

  ASSERT_EQ(RunProgram("--headless --printer out/ document", env), 0) << err_;
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "out"), fs::directory_iterator()), 2);
  EXPECT_EQ(server.Notes().size(), 1u);
#endif
}

}  // namespace
