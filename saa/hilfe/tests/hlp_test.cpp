// The help database format: key words and CRC, the tree, the decoder's end rule, text lines and
// pages, and the reader against damaged files.
#include "saa/hilfe/hlp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "saa/hilfe/tests/hand_hlp.h"

namespace {

namespace fs = std::filesystem;
using saa::HilfeFehler;

TEST(HlpSchluessel, KeyWordsAndCrcAsTheIndexStoresThem) {
  const saa::HlpEintrag m1 = saa::HlpSchluessel("M.1");
  EXPECT_EQ(m1.wort1, 3 + 49 * 256);
  EXPECT_EQ(m1.wort2, 32 + 32 * 256);
  const saa::HlpEintrag m1a = saa::HlpSchluessel("M.1.A");
  EXPECT_EQ(m1a.wort1, 5 + 49 * 256);
  EXPECT_EQ(m1a.wort2, 'A' + 32 * 256);
  EXPECT_EQ(saa::HlpSchluessel("H.NOTFOUND").wort2, 'T' + 'O' * 256);
  EXPECT_EQ(saa::HlpCrc("123456789"), 0xBB3D);  // CRC-16/ARC check value
  EXPECT_EQ(saa::HlpCrc(""), 0);
}

// Bits to bytes, most significant first, from a string of '0' and '1' (blanks for reading).
std::vector<uint8_t> Bits(std::string_view s) {
  std::vector<uint8_t> b;
  size_t i = 0;
  for (const char c : s) {
    if (c != '0' && c != '1') continue;
    if (i % 8 == 0) b.push_back(0);
    if (c == '1') b.back() = static_cast<uint8_t>(b.back() | (0x80 >> (i % 8)));
    ++i;
  }
  return b;
}

std::string Byte(uint8_t c) {
  std::string s;
  for (int i = 7; i >= 0; --i) s += ((c >> i) & 1) != 0 ? '1' : '0';
  return s;
}

// Four leaves: a = 00, b = 01, CR = 10, LF = 11.
std::string KleinerBaum() {
  return "110" + Byte('a') + "0" + Byte('b') + "10" + Byte(13) + "0" + Byte(10);
}

TEST(HlpBaum, NodesAreNumberedAsTheyAreHandedOut) {
  std::vector<saa::HlpKnoten> baum;
  ASSERT_TRUE(saa::HlpBaumAufbauen(Bits(KleinerBaum()), 4, baum));
  ASSERT_EQ(baum.size(), 8u);
  // The root's children are 2 and 3; node 2's are 4 and 5, node 3's 6 and 7.
  EXPECT_EQ(baum[1].null, 2u);
  EXPECT_EQ(baum[1].eins, 3u);
  EXPECT_EQ(baum[2].null, 4u);
  EXPECT_EQ(baum[3].eins, 7u);
  EXPECT_EQ(baum[4].zeichen, 'a');
  EXPECT_EQ(baum[5].zeichen, 'b');
  EXPECT_EQ(baum[6].zeichen, 13);
  EXPECT_EQ(baum[7].zeichen, 10);
  EXPECT_EQ(baum[7].null, 0u);

  std::vector<saa::HlpKnoten> voll;
  EXPECT_TRUE(saa::HlpBaumAufbauen(hlptest::VollerBaum(), 256, voll));
}

TEST(HlpBaum, DamagedTreesAreRefused) {
  const std::string gut = KleinerBaum();
  struct Fall {
    const char* was;
    std::string bits;
    uint32_t k;
  };
  const std::vector<Fall> faelle = {
      {"more leaves than k says", gut, 3},
      {"fewer leaves than k says", gut, 5},
      {"k of 0", gut, 0},
      {"k huge", gut, 65535},
      {"stream ends inside a leaf", gut.substr(0, 20), 4},
      {"stream ends before a subtree", "11", 4},
      {"empty stream", "", 1},
  };
  for (const Fall& f : faelle) {
    std::vector<saa::HlpKnoten> baum;
    EXPECT_FALSE(saa::HlpBaumAufbauen(Bits(f.bits), f.k, baum)) << f.was;
  }
}

std::vector<saa::HlpKnoten> Baum4() {
  std::vector<saa::HlpKnoten> baum;
  saa::HlpBaumAufbauen(Bits(KleinerBaum()), 4, baum);
  return baum;
}

TEST(HlpDekodieren, LinesEndAtCrAndTheTopicWithTheFirstLineDoneInTheLastByte) {
  const std::vector<saa::HlpKnoten> baum = Baum4();
  bool kaputt = true;
  // "ab" CR LF "b" CR = 00 01 10 11 | 01 10, then padding that would decode as "aa".
  std::vector<std::string> z = saa::HlpDekodieren(Bits("00011011 0110 0000"), 8, baum, kaputt);
  EXPECT_FALSE(kaputt);
  EXPECT_EQ(z, (std::vector<std::string>{"ab", "b"}));

  // A second line completed in the last byte is not read.
  z = saa::HlpDekodieren(Bits("00011011 0110 0010"), 8, baum, kaputt);
  EXPECT_EQ(z, (std::vector<std::string>{"ab", "b"}));

  // A line still open when the block ends is dropped.
  z = saa::HlpDekodieren(Bits("00011011 0000 0000"), 8, baum, kaputt);
  EXPECT_EQ(z, (std::vector<std::string>{"ab"}));

  // Starting bit 3: the first byte's top five bits are not part of the topic.
  z = saa::HlpDekodieren(Bits("11111 011 00000000"), 3, baum, kaputt);
  EXPECT_EQ(z, (std::vector<std::string>{"b"}));

  EXPECT_TRUE(saa::HlpDekodieren({}, 8, baum, kaputt).empty());
  EXPECT_FALSE(kaputt);
}

TEST(HlpDekodieren, CodesThatLeaveTheTreeEndDecoding) {
  // A tree whose root is a leaf has no branch to follow.
  std::vector<saa::HlpKnoten> blatt;
  ASSERT_TRUE(saa::HlpBaumAufbauen(Bits("0" + Byte('x')), 1, blatt));
  bool kaputt = false;
  EXPECT_TRUE(saa::HlpDekodieren(Bits("00000000"), 8, blatt, kaputt).empty());
  EXPECT_TRUE(kaputt);

  // A hand-broken tree pointing past its nodes.
  std::vector<saa::HlpKnoten> baum = Baum4();
  baum[2].eins = 99;
  const std::vector<std::string> z =
      saa::HlpDekodieren(Bits("10 01 0000 00000000"), 8, baum, kaputt);
  EXPECT_TRUE(kaputt);
  EXPECT_EQ(z, (std::vector<std::string>{""}));
}

TEST(HlpTextzeile, EscapesAndTabs) {
  struct Fall {
    std::string quelle;
    int tab;
    std::string erwartet;
  };
  const std::vector<Fall> faelle = {
      {"a\tb", 4, "a    b"},
      {"a\tb", 0, "ab"},
      {"\\x41", 4, "A"},
      {"x\\\\y", 4, "x\\y"},
      {"\\x41\\x42", 4, "AB"},
      {"\\\\x41", 4, "A"},    // the backslash pair goes first, then the "\x" it leaves
      {"\\x4", 4, "\\x4"},    // too short: stays
      {"\\x4a", 4, "\\x4a"},  // lower-case digits are no code
      {"\\x\\x\\x\\x", 4, "\\x\\x\\x\\x"},
      {"\\xC4\\xD9", 4, "\xC4\xD9"},
      {std::string(70, 'a') + "\t\tb", 16, std::string(70, 'a') + std::string(10, ' ')},
  };
  for (const Fall& f : faelle)
    EXPECT_EQ(saa::HlpTextzeile(f.quelle, f.tab), f.erwartet) << f.quelle;
}

std::vector<std::string> Zeilen(int anzahl, const std::string& vor = "z") {
  std::vector<std::string> z;
  for (int i = 1; i <= anzahl; ++i) z.push_back(vor + std::to_string(i));
  return z;
}

TEST(HlpThema, CommandsTitlesAndPageBreaks) {
  // Commands are lower case: ":P" and ":N" are ignored like ":x".
  std::vector<std::string> q = {
      "; Kommentar", ".auch einer", ":n Rechnen",         "eins", "",        ":x unbekannt", ":p",
      ":nZwei",      "zwei",        std::string(90, 'w'), ":P",   ":N Gross"};
  const saa::HilfeThema t = saa::HlpThemaAufbauen(q, 4);
  ASSERT_EQ(t.seiten.size(), 2u);
  EXPECT_EQ(t.seiten[0].titel, " Rechnen ");
  EXPECT_EQ(t.seiten[0].start, 0u);
  EXPECT_EQ(t.seiten[0].anzahl, 2u);
  EXPECT_EQ(t.seiten[1].titel, " Zwei ");
  EXPECT_EQ(t.seiten[1].start, 2u);
  EXPECT_EQ(t.seiten[1].anzahl, 2u);
  EXPECT_FALSE(t.seiten[1].fortsetzung);
  EXPECT_FALSE(t.abgeschnitten);
  EXPECT_EQ(t.zeilen[1], "");
  EXPECT_EQ(t.zeilen[3], std::string(79, 'w'));  // source lines are cut to 79
}

TEST(HlpThema, TooLongPagesGoOnTooManyPagesAndLinesAreDropped) {
  // 20 lines without a break: a second page with the same title takes the last 5.
  std::vector<std::string> q = {":n T"};
  for (const std::string& z : Zeilen(20)) q.push_back(z);
  saa::HilfeThema t = saa::HlpThemaAufbauen(q, 4);
  ASSERT_EQ(t.seiten.size(), 2u);
  EXPECT_EQ(t.seiten[0].anzahl, 15u);
  EXPECT_EQ(t.seiten[1].anzahl, 5u);
  EXPECT_EQ(t.seiten[1].titel, " T ");
  EXPECT_TRUE(t.seiten[1].fortsetzung);
  EXPECT_FALSE(t.abgeschnitten);
  EXPECT_EQ(t.zeilen[t.seiten[1].start], "z16");

  // 14 pages by ":p": the text of pages 13 and 14 is dropped.
  q.clear();
  for (int s = 1; s <= 14; ++s) {
    if (s > 1) q.push_back(":p");
    for (const std::string& z : Zeilen(2, "s" + std::to_string(s) + "z")) q.push_back(z);
  }
  t = saa::HlpThemaAufbauen(q, 4);
  EXPECT_EQ(t.seiten.size(), 12u);
  EXPECT_EQ(t.zeilen.size(), 24u);
  EXPECT_EQ(t.zeilen.back(), "s12z2");
  EXPECT_TRUE(t.abgeschnitten);

  // A 13th ":p" with nothing after it is dropped as well.
  q.resize(12 * 3 - 1);
  q.push_back(":p");
  t = saa::HlpThemaAufbauen(q, 4);
  EXPECT_EQ(t.seiten.size(), 12u);
  EXPECT_TRUE(t.abgeschnitten);

  // 300 lines: 12 full pages, nothing beyond.
  t = saa::HlpThemaAufbauen(Zeilen(300), 4);
  EXPECT_EQ(t.seiten.size(), 12u);
  EXPECT_EQ(t.zeilen.size(), 180u);
  EXPECT_TRUE(t.abgeschnitten);
  for (const saa::HilfeSeite& s : t.seiten) EXPECT_LE(s.anzahl, 15u);

  // Nothing at all: one empty page.
  t = saa::HlpThemaAufbauen({}, 4);
  ASSERT_EQ(t.seiten.size(), 1u);
  EXPECT_EQ(t.seiten[0].anzahl, 0u);
}

class HlpLadenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pfad_ =
        (fs::temp_directory_path() / ("hlp_test_" + std::to_string(getpid()) + ".hlp")).string();
  }
  void TearDown() override { fs::remove(pfad_); }
  static hlptest::HandHlp Gut() {
    hlptest::HandHlp h;
    h.themen = {{"M.1", ":n Eins\nerste Zeile\n\tzweite"}, {"H.NOTFOUND", "nichts"}};
    return h;
  }
  HilfeFehler Laden(const hlptest::HandHlp& h) { return saa::HlpLesen(h.Bytes(), db_); }
  std::string pfad_;
  saa::HilfeDatenbank db_;
};

TEST_F(HlpLadenTest, AGoodFileLoadsAndItsTopicsDecode) {
  ASSERT_EQ(Laden(Gut()), HilfeFehler::kKeiner);
  EXPECT_EQ(db_.index.size(), 3u);
  EXPECT_EQ(db_.pufferGroesse, saa::kHlpMindestPuffer);
  EXPECT_EQ(saa::HlpSuchen(db_, "M.1"), 1u);
  EXPECT_EQ(saa::HlpSuchen(db_, "H.NOTFOUND"), 2u);
  EXPECT_EQ(saa::HlpSuchen(db_, "M.2"), 0u);
  EXPECT_EQ(saa::HlpSuchen(db_, "m.1"), 0u);  // keys are upper-cased by the caller

  std::span<const uint8_t> block;
  ASSERT_TRUE(saa::HlpBlockLesen(db_, 1, block));
  bool kaputt = true;
  const std::vector<std::string> z = saa::HlpDekodieren(block, 8, db_.baum, kaputt);
  EXPECT_FALSE(kaputt);
  EXPECT_EQ(z, (std::vector<std::string>{":n Eins", "erste Zeile", "\tzweite"}));
  const saa::HilfeThema t = saa::HlpThemaAufbauen(z, db_.kopf.tabBreite);
  EXPECT_EQ(t.zeilen[1], "    zweite");
}

TEST_F(HlpLadenTest, DamagedAndForeignFilesGiveTheirError) {
  struct Fall {
    const char* was;
    hlptest::HandHlp h;
    HilfeFehler erwartet;
  };
  const auto mit = [](auto aendern) {
    hlptest::HandHlp h = Gut();
    aendern(h);
    return h;
  };
  const std::vector<Fall> faelle = {
      {"empty file", mit([](auto& h) { h.kuerzen = 0; }), HilfeFehler::kLesefehler},
      {"header cut", mit([](auto& h) { h.kuerzen = 100; }), HilfeFehler::kLesefehler},
      {"no magic", mit([](auto& h) { h.magic = 0x4D5A; }), HilfeFehler::kKeineHilfe},
      {"version 513", mit([](auto& h) { h.version = 513; }), HilfeFehler::kFalscheVersion},
      {"index cut", mit([](auto& h) { h.kuerzen = 113 + 20; }), HilfeFehler::kLesefehler},
      {"n huge", mit([](auto& h) { h.n = 65535; }), HilfeFehler::kLesefehler},
      {"tree cut", mit([](auto& h) { h.kuerzen = 113 + 28 + 100; }), HilfeFehler::kLesefehler},
      {"tree past the end", mit([](auto& h) { h.baumEnde = 1 << 20; }), HilfeFehler::kLesefehler},
      {"tree ends before it starts", mit([](auto& h) { h.baumEnde = 50; }),
       HilfeFehler::kLesefehler},
      {"tree offset huge", mit([](auto& h) { h.baumOffset = 0x7FFFFFF0; }),
       HilfeFehler::kLesefehler},
      {"tree larger than the buffer", mit([](auto& h) {
         h.baum.resize(400, 0);
         h.puffer = 320;
       }),
       HilfeFehler::kLesefehler},
      {"k of 0", mit([](auto& h) { h.k = 0; }), HilfeFehler::kLesefehler},
      {"k too small", mit([](auto& h) { h.k = 255; }), HilfeFehler::kLesefehler},
      {"k huge", mit([](auto& h) { h.k = 65535; }), HilfeFehler::kLesefehler},
      {"tree of zeros", mit([](auto& h) { std::fill(h.baum.begin(), h.baum.end(), 0); }),
       HilfeFehler::kLesefehler},
  };
  for (const Fall& f : faelle) {
    EXPECT_EQ(Laden(f.h), f.erwartet) << f.was;
    EXPECT_TRUE(db_.index.empty()) << f.was;
    EXPECT_TRUE(db_.daten.empty()) << f.was;
  }
}

TEST_F(HlpLadenTest, TheFileLayerReadsTheFilesBytes) {
  Gut().Schreibe(pfad_);
  ASSERT_EQ(saa::HlpLaden(pfad_, db_), HilfeFehler::kKeiner);
  EXPECT_EQ(db_.daten, Gut().Bytes());
  EXPECT_EQ(saa::HlpSuchen(db_, "H.NOTFOUND"), 2u);

  hlptest::HandHlp h = Gut();
  h.version = 513;
  h.Schreibe(pfad_);
  EXPECT_EQ(saa::HlpLaden(pfad_, db_), HilfeFehler::kFalscheVersion);

  EXPECT_EQ(saa::HlpLaden(pfad_ + ".fehlt", db_), HilfeFehler::kLesefehler);
  EXPECT_EQ(saa::HlpLaden(fs::temp_directory_path().string(), db_), HilfeFehler::kLesefehler);
  EXPECT_TRUE(db_.index.empty());
}

TEST_F(HlpLadenTest, AnEmptyIndexLoadsButFindsNothing) {
  hlptest::HandHlp h = Gut();
  h.n = 0;
  ASSERT_EQ(Laden(h), HilfeFehler::kKeiner);
  EXPECT_EQ(saa::HlpSuchen(db_, "H.NOTFOUND"), 0u);
}

TEST_F(HlpLadenTest, EntriesPointingOutsideTheFileAreNotRead) {
  struct Fall {
    const char* was;
    int64_t offset, laenge;
    int startBit;
  };
  const std::vector<Fall> faelle = {
      {"offset past the end", 1 << 20, -1, 8}, {"offset huge", 0xFFFFFFF0, -1, 8},
      {"length past the end", -1, 5000, 8},    {"length beyond the buffer", 0, 60000, 8},
      {"starting bit 0", -1, -1, 0},           {"starting bit 9", -1, -1, 9},
  };
  for (const Fall& f : faelle) {
    hlptest::HandHlp h = Gut();
    h.themen[0].offset = f.offset;
    h.themen[0].laenge = f.laenge;
    h.themen[0].startBit = f.startBit;
    if (f.laenge == 60000) h.kuerzen = -1;
    ASSERT_EQ(Laden(h), HilfeFehler::kKeiner) << f.was;
    std::span<const uint8_t> block;
    EXPECT_FALSE(saa::HlpBlockLesen(db_, 1, block)) << f.was;
    EXPECT_TRUE(saa::HlpBlockLesen(db_, 2, block)) << f.was;
  }
  std::span<const uint8_t> block;
  EXPECT_FALSE(saa::HlpBlockLesen(db_, 0, block));
  EXPECT_FALSE(saa::HlpBlockLesen(db_, 3, block));
}

}  // namespace
