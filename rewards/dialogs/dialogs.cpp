#include "rewards/dialogs/dialogs.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/console.h"
#include "rewards/mainscreen/mainscreen.h"
#include "rewards/praise/praise.h"
#include "rewards/state/state.h"
#include "saa/event/event.h"

namespace rewards {

namespace {

// Texts, code page 437.
constexpr std::string_view kSoundLine1 = " Wenn der Ton dich st\x94rt, so kannst du ihn ";
constexpr std::string_view kSoundLine2 = " hiermit aus- oder auch wieder einschalten.";
constexpr std::string_view kSoundPrompt = " Tippe bitte A f\x81r aus oder E f\x81r ein : ";

constexpr std::string_view kPauseLine1 =
    " Hier kannst du eingeben, wie oft du \x81"
    "ben willst, ";
constexpr std::string_view kPauseLine2 = " bevor ich das bunte Kaleidoskop zeige.           ";
constexpr std::string_view kPauseSoFar = " Bis jetzt sind es ";
constexpr std::string_view kPauseTimes = " mal.";
constexpr std::string_view kPauseAsk = "    Gib eine neue Zahl zwischen 3 und 100 ein     ";
constexpr std::string_view kPauseConfirmWithEnter = "    und best\x84tige mit <ENTER> : ";
constexpr std::string_view kAgreedStart = "    Alles klar, nun zeige ich nach ";
constexpr std::string_view kAgreedEnd = " Aufgaben";
constexpr std::string_view kAgreedLine2 = "    zur Belohnung das bunte Kaleidoskop !         ";
constexpr std::string_view kAgreedPressKey =
    "             Dr\x81"
    "cke bitte eine Taste.             ";

constexpr int kSoundColumn = 17;
constexpr int kSoundWidth = 43;
constexpr int kPauseColumn = 15;
constexpr int kPauseWidth = 50;

constexpr int kDesk = 7;            // light grey around the form
constexpr int kFormBackground = 4;  // red
constexpr int kFormText = 14;       // yellow

constexpr int16_t kMinInterval = 3;
constexpr int16_t kMaxInterval = 100;
constexpr size_t kMaxDigits = 5;

void ClearForm() {
  con::TextBackground(kDesk);
  con::ClrScr();
  con::TextBackground(kFormBackground);
  con::TextColor(kFormText);
}

void LineAt(int column, int row, std::string_view text) {
  con::GotoXY(column, row);
  con::WriteLn(text);
}

std::string Blanks(int width) { return std::string(static_cast<size_t>(width), ' '); }

// The digits typed up to Enter; a sixth or later digit is shown but not kept. No value without
// a digit.
std::optional<int32_t> ReadNumber() {
  const con::DigitField field = con::ReadDigitField(kMaxDigits);
  if (field.digits.empty()) return std::nullopt;
  return std::stoi(field.digits);
}

}  // namespace

void AskSoundSetting() {
  saa::MausAus();
  saa::CursorZeigen();
  ClearForm();
  const std::string blank = Blanks(kSoundWidth);
  LineAt(kSoundColumn, 8, blank);
  LineAt(kSoundColumn, 9, kSoundLine1);
  LineAt(kSoundColumn, 10, kSoundLine2);
  LineAt(kSoundColumn, 11, blank);
  LineAt(kSoundColumn, 14, blank);
  con::GotoXY(kSoundColumn, 14);
  con::Write(kSoundPrompt);

  uint16_t key = 0;
  do {
    key = con::ReadKeyCode();
  } while (key != 'a' && key != 'A' && key != 'e' && key != 'E');
  con::Write(static_cast<char>(key));
  rewards::SetSoundOn(key == 'e' || key == 'E');

  RedrawMainScreen();
}

void AskPauseInterval() {
  saa::MausAus();
  const std::string blank = Blanks(kPauseWidth);
  int32_t value = 0;
  for (;;) {
    ClearForm();
    saa::CursorZeigen();
    LineAt(kPauseColumn, 8, blank);
    LineAt(kPauseColumn, 9, kPauseLine1);
    LineAt(kPauseColumn, 10, kPauseLine2);
    LineAt(kPauseColumn, 11, blank);
    LineAt(kPauseColumn, 12, blank);
    con::GotoXY(kPauseColumn, 12);
    con::Write(kPauseSoFar);
    con::WriteInt(rewards::Settings().pauseInterval);
    con::WriteLn(kPauseTimes);
    LineAt(kPauseColumn, 13, blank);
    LineAt(kPauseColumn, 16, blank);
    LineAt(kPauseColumn, 17, kPauseAsk);
    LineAt(kPauseColumn, 18, blank);
    LineAt(kPauseColumn, 19, blank);
    con::GotoXY(kPauseColumn, 18);
    con::Write(kPauseConfirmWithEnter);

    const std::optional<int32_t> number = ReadNumber();
    PlayChirp();
    if (number && *number >= kMinInterval && *number <= kMaxInterval) {
      value = *number;
      break;
    }
  }
  rewards::SetPauseInterval(static_cast<int16_t>(value));
  saa::CursorVerstecken();

  ClearForm();
  LineAt(kPauseColumn, 9, blank);
  LineAt(kPauseColumn, 10, blank);
  con::GotoXY(kPauseColumn, 10);
  con::Write(kAgreedStart);
  con::WriteInt(value);
  con::WriteLn(kAgreedEnd);
  LineAt(kPauseColumn, 11, kAgreedLine2);
  LineAt(kPauseColumn, 12, blank);
  LineAt(kPauseColumn, 14, kAgreedPressKey);

  con::WaitForKey();  // the key stays for the main screen
  PlayChirp();
  RedrawMainScreen();
}

}  // namespace rewards
