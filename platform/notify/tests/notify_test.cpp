// Desktop notifications against a stand-in notification server on a private session bus.
#include "platform/notify/notify.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/notify/tests/stand_in_server.h"
#include "testsupport/testsupport.h"

namespace {

namespace fs = std::filesystem;
using notify_test::Shown;
using notify_test::StandInServer;
using testsupport::TestFolder;

class NotifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (bus_.Address().empty()) GTEST_SKIP() << "dbus-daemon is missing";
    address_ = bus_.Address();
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    fs::create_directories(dir_ / "bin");
    testsupport::WriteAll(dir_ / "bin" / "xdg-open",
                          "#!/bin/sh\necho \"$@\" > '" + (dir_ / "opened").string() + "'\n");
    fs::permissions(dir_ / "bin" / "xdg-open", fs::perms::owner_all);
    old_path_ = std::getenv("PATH");
    setenv("PATH", ((dir_ / "bin").string() + ":" + old_path_).c_str(), 1);
  }
  void TearDown() override {
    if (!old_path_.empty()) setenv("PATH", old_path_.c_str(), 1);
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  // What the stand-in xdg-open was given, once it has run (it starts on its own).
  std::string Opened() {
    for (int i = 0; i < 500 && !fs::exists(dir_ / "opened"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testsupport::ReadAll(dir_ / "opened");
  }

  TestFolder dir_{"notify"};
  notify_test::PrivateBus bus_{dir_.Path()};
  std::string address_;
  std::string old_path_;
};

const pc::DesktopNote kNote = {"MATHE-Ziffel", "Rechenblatt gespeichert",
                               "~/Dokumente/MATHE-Ziffel/Rechenblatt 2027-01-03 09-05.pdf",
                               "/home/anna/Dokumente/MATHE-Ziffel", "Ordner \xC3\xB6" "ffnen",
                               "ziffel"};

// A server with actions shows the note with an action that opens the folder.
TEST_F(NotifyTest, TheNoteShowsAndItsActionOpensTheFolder) {
  StandInServer server(address_, true);
  ASSERT_TRUE(server.Owned());
  pc::DesktopNotifier notifier;
  notifier.Send(kNote);
  EXPECT_TRUE(notifier.Flush());
  const std::vector<Shown> shown = server.Notes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].app, kNote.app_name);
  EXPECT_EQ(shown[0].summary, kNote.summary);
  EXPECT_EQ(shown[0].body, kNote.body);
  EXPECT_EQ(shown[0].actions, (std::vector<std::string>{"default", kNote.open_label, "open",
                                                        kNote.open_label}));
  server.ChooseAction(1, "open");
  EXPECT_EQ(Opened(), kNote.folder + "\n");
}

// Without actions at the server, or without a folder, the note comes without one.
TEST_F(NotifyTest, NoActionWhereTheServerOffersNone) {
  StandInServer server(address_, false);
  ASSERT_TRUE(server.Owned());
  {
    pc::DesktopNotifier notifier;
    notifier.Send(kNote);
    pc::DesktopNote plain = kNote;
    plain.folder.clear();
    notifier.Send(plain);
    EXPECT_TRUE(notifier.Flush());
    server.ChooseAction(1, "open");
  }
  const std::vector<Shown> shown = server.Notes();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_TRUE(shown[0].actions.empty());
  EXPECT_TRUE(shown[1].actions.empty());
  EXPECT_FALSE(fs::exists(dir_ / "opened"));
}

// No server on the bus, or no bus at all: the notes are given up, and nothing waits on them.
TEST_F(NotifyTest, NoServerNoNote) {
  {
    pc::DesktopNotifier notifier(300);
    notifier.Send(kNote);
    EXPECT_FALSE(notifier.Flush());
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (dir_ / "no-bus").string()).c_str(), 1);
  pc::DesktopNotifier notifier(300);
  notifier.Send(kNote);
  notifier.Send(kNote);
  EXPECT_FALSE(notifier.Flush());
}

}  // namespace
