// The box "Wer rechnet heute?" end to end: its look in the toolbox's style, the names as
// written (code page 437, '?' for the rest), the bar moved by the cursor keys, a first letter
// that chooses or moves among the names that share it, the mouse, and the main screen given
// back; one name or none asks nothing.
#include <string>

#include "testsupport/headless_test.h"

namespace {

constexpr const char* kProgram = CHILDREN_PROGRAM;
const std::string kThree = "Anna Ben Björn 'Zoë 😀'";

class ChildrenBox : public testsupport::HeadlessTest {};

struct Place {
  int x = 0, y = 0;
};
// Where text first stands on the screen; {0, 0} when nowhere.
Place Find(const testsupport::TextShot& shot, const std::string& text, int chars) {
  for (int y = 1; y <= 25; ++y)
    for (int x = 1; x + chars - 1 <= 80; ++x)
      if (shot.Text(x, y, chars) == text) return {x, y};
  return {};
}

TEST_F(ChildrenBox, ShowsTheNamesInAToolboxBox) {
  ASSERT_EQ(Run(kProgram, "wait 1000\nshot box\nkey Enter\nwait 300\ntype q\n", kThree), 0)
      << Errors();
  const testsupport::TextShot b = Shot("box");
  ASSERT_TRUE(b.Complete());
  // The title, the names below its rule, the legends, all inside one frame.
  const int title_row = Find(b, "Wer rechnet heute?", 18).y;
  ASSERT_GT(title_row, 0);
  const Place anna = Find(b, "Anna", 4);
  ASSERT_EQ(anna.y, title_row + 2);
  const int x = anna.x;
  EXPECT_EQ(b.Text(x, title_row + 3, 3), "Ben");
  EXPECT_EQ(b.Text(x, title_row + 4, 5), "Björn");
  EXPECT_EQ(b.Text(x, title_row + 5, 5), "Zoë ?");
  EXPECT_EQ(Find(b, "F1=Hilfe", 8).y, title_row + 7);
  // The bar lies on the first name only.
  EXPECT_NE(b.Attr(x, title_row + 2), b.Attr(x, title_row + 3));
  EXPECT_EQ(b.Attr(x, title_row + 3), b.Attr(x, title_row + 4));
  EXPECT_EQ(Output().substr(0, 11), "kind 'Anna'");
  ExpectSameScreen(Shot("start"), Shot("ende"));
}

struct Choice {
  const char* name;
  const char* keys;  // script lines after the box has come
  const char* want;
};

class ChildrenChoice : public ChildrenBox, public ::testing::WithParamInterface<Choice> {};

TEST_P(ChildrenChoice, ChoosesTheNameMeant) {
  const Choice c = GetParam();
  ASSERT_EQ(Run(kProgram, std::string("wait 1000\n") + c.keys + "\nwait 300\ntype q\n", kThree), 0)
      << Errors();
  EXPECT_EQ(Output(), std::string("kind '") + c.want + "' fenster 2 1 cursor 32\n");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ChildrenChoice,
    ::testing::Values(Choice{"Down", "key Down\nkey Enter", "Ben"},
                      Choice{"UpRoundsToTheLast", "key Up\nkey Enter", "Zoë 😀"},
                      Choice{"DownRoundsToTheFirst",
                             "key Down\nkey Down\nkey Down\nkey Down\nkey Enter", "Anna"},
                      Choice{"EndThenHome", "key End\nkey Home\nkey Enter", "Anna"},
                      Choice{"TheOnlyZ", "type z", "Zoë 😀"},
                      Choice{"TwoNamesWithB", "type b\nkey Enter", "Ben"},
                      Choice{"BThenBAgain", "type bB\nkey Enter", "Björn"},
                      Choice{"NoSuchNameAndEsc", "type xq1\nkey Esc\nkey Down\nkey Enter", "Ben"}),
    [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

TEST_F(ChildrenBox, ANameClickedIsChosen) {
  ASSERT_EQ(Run(kProgram, "wait 1000\nshot box\nkey Enter\nwait 300\ntype q\n", kThree), 0)
      << Errors();
  const testsupport::TextShot b = Shot("box");
  const Place bjoern = Find(b, "Björn", 5);
  ASSERT_GT(bjoern.y, 0);
  // The first run ended on the letter q; now click the name.
  ASSERT_EQ(Run(kProgram,
                "wait 1000\nmouse " + std::to_string(bjoern.x + 2) + " " +
                    std::to_string(bjoern.y) + "\nclick left\nwait 300\ntype q\n",
                kThree),
            0)
      << Errors();
  EXPECT_EQ(Output().substr(0, 13), "kind 'Björn'");
}

// F1 shows the box's own help page; leaving it gives the box back as it was, and it still
// chooses.
TEST_F(ChildrenBox, F1ShowsItsHelpAndGivesTheBoxBack) {
  std::filesystem::copy_file(SAA_HILFE_DATEI, folder_ / "SAAHILFE.HLP");  // found in the folder
  ASSERT_EQ(Run(kProgram,
                "wait 1000\nkey Down\nshot box\nkey F1\nwait 300\nshot help\nkey Esc\nwait 300\n"
                "shot back\nkey Enter\nwait 300\ntype q\n",
                kThree),
            0)
      << Errors();
  const testsupport::TextShot help = Shot("help");
  ASSERT_TRUE(help.Complete());
  EXPECT_GT(Find(help, "Wer rechnet heute?", 18).y, 0);
  EXPECT_GT(Find(help, "Hier suchst du dir deinen Namen aus", 35).y, 0);
  EXPECT_EQ(Find(help, "Anna", 4).y, 0) << "the help page covers the box";
  ExpectSameScreen(Shot("box"), Shot("back"));
  EXPECT_EQ(Output().substr(0, 10), "kind 'Ben'");
}

// A class of 30 on one machine: the box shows what fits, arrows say that more lie above or
// below, and PgUp/PgDn move a box full at a time, stopping at the ends.
TEST_F(ChildrenBox, AClassScrollsWithArrowsAndPages) {
  std::string names;
  for (int i = 1; i <= 30; ++i) names += "'Kind " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "' ";
  ASSERT_EQ(Run(kProgram, "wait 1000\nshot top\nkey PgDn\nshot middle\nkey End\nshot bottom\n"
                          "key Enter\nwait 300\ntype q\n",
                names),
            0)
      << Errors();
  struct View {
    const char* shot;
    const char* first;  // the first name shown
    bool above, below;  // the arrows
  };
  for (const View v : {View{"top", "Kind 01", false, true}, View{"middle", "Kind 02", true, true},
                       View{"bottom", "Kind 14", true, false}}) {
    const testsupport::TextShot b = Shot(v.shot);
    const int title_row = Find(b, "Wer rechnet heute?", 18).y;
    const Place first = Find(b, v.first, 7);
    ASSERT_EQ(first.y, title_row + 2) << v.shot;
    const Place up = Find(b, "\u2191", 1), down = Find(b, "\u2193", 1);
    EXPECT_EQ(up.y, v.above ? first.y : 0) << v.shot;
    EXPECT_EQ(down.y, v.below ? first.y + 16 : 0) << v.shot;
  }
  EXPECT_EQ(Output().substr(0, 14), "kind 'Kind 30'");

  struct Keys {
    const char* keys;
    const char* want;
  };
  for (const Keys k : {Keys{"key PgDn", "Kind 18"}, Keys{"key PgDn\nkey PgDn", "Kind 30"},
                       Keys{"key End\nkey PgUp", "Kind 13"}, Keys{"key Down\nkey PgUp", "Kind 01"}}) {
    ASSERT_EQ(Run(kProgram, std::string("wait 1000\n") + k.keys + "\nkey Enter\nwait 300\ntype q\n",
                  names),
              0)
        << Errors();
    EXPECT_EQ(Output().substr(0, 14), std::string("kind '") + k.want + "'") << k.keys;
  }
}

TEST_F(ChildrenBox, OneNameOrNoneAsksNothing) {
  ASSERT_EQ(Run(kProgram, "wait 300\ntype q\n", "Anna"), 0) << Errors();
  EXPECT_EQ(Output(), "kind 'Anna' fenster 2 1 cursor 32\n");
  ASSERT_EQ(Run(kProgram, "wait 300\ntype q\n", ""), 0) << Errors();
  EXPECT_EQ(Output(), "kind '' fenster 2 1 cursor 32\n");
}

}  // namespace
