// The error box end to end: the test program runs headless, a script photographs the box and
// presses Enter, the final shot shows the screen given back.
#include <gtest/gtest.h>

#include <string>

#include "testsupport/headless_run.h"
#include "testsupport/testsupport.h"
#include "testsupport/text_shot.h"

namespace {

using testsupport::TextShot;

class FehlerE2eTest : public ::testing::Test {
 protected:
  int Starte(const std::string& script, const std::string& args) {
    return testsupport::RunHeadless(dir_.Path(), SAA_FEHLER_PROGRAMM, script,
                                    "--final-shot ende " + args)
        .code;
  }
  TextShot Shot(const std::string& name) const { return TextShot::Load(dir_ / name); }

  testsupport::TestFolder dir_{"saa_fehler_e2e"};
};

TEST_F(FehlerE2eTest, ToolboxErrorShowsTheBoxAndGivesTheScreenBack) {
  const int code = Starte("wait 500\nshot box\nkey Enter\n", "1009 i_MnuInsList SaaMnu1.inc");
  EXPECT_EQ(code, 1009 & 0xFF);  // the system keeps the low 8 bits of the exit code

  const TextShot box = Shot("box");
  ASSERT_TRUE(box.Complete());
  // 62 columns wide from column 10, 13 rows from row 6.
  const auto teil = [](const TextShot& bild, int zeile, int spalte) {
    return bild.Text(spalte, zeile, 80);
  };
  EXPECT_EQ(teil(box, 6, 10).rfind("┌──", 0), 0u) << box.Row(6);
  EXPECT_EQ(teil(box, 6, 71).rfind("┐.", 0), 0u) << box.Row(6);
  EXPECT_EQ(
      teil(box, 8, 13).rfind("SAA-Toolbox-Fehler in i_MnuInsList (Datei: SaaMnu1.inc).  │", 0), 0u)
      << box.Row(8);
  EXPECT_EQ(teil(box, 10, 13).rfind("Adresse : unbekannt", 0), 0u) << box.Row(10);
  EXPECT_EQ(teil(box, 11, 13).rfind("Nummer  : 1009", 0), 0u) << box.Row(11);
  EXPECT_EQ(teil(box, 12, 13).rfind("Art     : Doppelte Fenster-ID.", 0), 0u) << box.Row(12);
  EXPECT_EQ(teil(box, 14, 13).rfind("Programmbearbeitung beendet !", 0), 0u) << box.Row(14);
  EXPECT_EQ(teil(box, 17, 13).rfind("<─┘=Eingabe", 0), 0u) << box.Row(17);
  EXPECT_EQ(teil(box, 18, 10).rfind("└──", 0), 0u) << box.Row(18);

  const TextShot ende = Shot("ende");
  ASSERT_TRUE(ende.Complete());
  EXPECT_EQ(ende.Row(1).rfind("Vor dem Fehler....", 0), 0u);
  EXPECT_EQ(ende.Row(6), std::string(80, '.'));
  EXPECT_EQ(ende.Row(15), std::string(29, '.') + "┌─────Fenster──────┐" + std::string(31, '.'));
  EXPECT_EQ(ende.Row(16),
            std::string(29, '.') + "│" + std::string(18, ' ') + "│" + std::string(31, '.'));
}

TEST_F(FehlerE2eTest, NormalEndShowsNothing) {
  EXPECT_EQ(Starte("", ""), 0);
  const TextShot ende = Shot("ende");
  ASSERT_TRUE(ende.Complete());
  EXPECT_EQ(ende.Row(6), std::string(80, '.'));
  EXPECT_EQ(ende.Row(2), std::string(80, '.'));
}

}  // namespace
