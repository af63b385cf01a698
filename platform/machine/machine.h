// The machine: our stand-in for the PC's BIOS, DOS, mouse driver, speaker and printer port.
//
// Everything the programs touched on the PC is modelled here with the PC's semantics: text
// memory written directly, the BIOS video mode byte, keyboard buffer and shift flags, the mouse
// driver, the speaker, the clock, LPT1 and the program's end. A front end (see frontend.h)
// shows the memory, feeds input and keeps time.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error/exit_codes.h"

namespace pc {

class FrontEnd;

// ---------------------------------------------------------------- display adapter and video

// Att: the AT&T 400-line adapter, a CGA with a 640 x 400 graphics mode and 16-line text cells.
enum class Adapter : uint8_t { Vga, Ega, Mcga, Cga, Herc, Mda, Att };

// The video BIOS display combination code of an adapter (VGA colour 8, EGA colour 4, MCGA 10,
// CGA 2, Hercules 64, MDA 1). The AT&T card has no such BIOS call and answers as a colour CRT
// controller, so it counts as a CGA (2).
uint8_t DisplayCombinationCode(Adapter a);
std::optional<Adapter> AdapterFromName(std::string_view name);  // "vga", "ega", ...
std::string_view AdapterName(Adapter a);
// Every adapter's name, in the order the programs list them.
std::span<const std::string_view> AdapterNames();

constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;
constexpr int kTextPages = 8;
constexpr int kTextPageBytes = 4096;  // page n starts at 4096 * n

// BIOS video modes the machine knows.
namespace mode {
constexpr uint8_t kText80Colour = 0x03;
constexpr uint8_t kCga640x200 = 0x06;  // 2 colours
constexpr uint8_t kText80Mono = 0x07;
constexpr uint8_t kAtt640x400 = 0x40;  // 2 colours
constexpr uint8_t kEga640x350 = 0x10;  // 16 colours
constexpr uint8_t kVga640x480x2 = 0x11;
constexpr uint8_t kVga640x480 = 0x12;       // 16 colours
constexpr uint8_t kHercules720x348 = 0x88;  // no BIOS number on the PC; the graphics library's own
}  // namespace mode

struct CursorPosition {
  uint8_t column = 0;  // 0-based, as the BIOS keeps it
  uint8_t row = 0;
};

// Standard 16-colour RGB values (index = colour number).
extern const std::array<uint32_t, 16> kStandardRgb;

struct Video {
  Adapter adapter = Adapter::Vga;
  uint8_t mode = mode::kText80Colour;            // the mode the adapter is really in
  uint8_t bios_mode_byte = mode::kText80Colour;  // BIOS data area 0040:0049; programs may write it
  std::array<uint8_t, kTextPages * kTextPageBytes> text{};  // character, attribute, ...
  uint8_t active_page = 0;
  std::array<CursorPosition, kTextPages> cursor{};
  uint8_t cursor_start = 6;  // scan lines; start 32 (bit 5) hides the cursor
  uint8_t cursor_end = 7;

  // Graphics memory: one palette index per pixel, row-major, width * height.
  int width = 0;
  int height = 0;
  int colours = 0;  // 16 or 2
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 16> palette{};  // entry -> standard colour number (SetPaletteEntry)

  uint64_t mode_changes = 0;  // counts mode sets; front ends may watch it
};

Video& GetVideo();
// The text mode an adapter is in at power-on: 7 on the monochrome cards, 3 on the others.
uint8_t StartupTextMode(Adapter a);
bool IsTextMode(uint8_t m);
bool IsGraphicsMode(uint8_t m);
// Whether the graphics mode has colour registers. The monochrome modes (Hercules, AT&T 400 lines)
// have none: pixel 0 shows black and pixel 1 white, whatever a program asks for.
bool HasColourRegisters(uint8_t m);
// Programs the colour that a palette entry of the current graphics mode shows; ignored where
// the mode has no colour registers.
void SetPaletteEntry(uint8_t entry, uint8_t colour);

// BIOS video services (interrupt 10h).
void BiosSetVideoMode(uint8_t m);  // sets the mode and its byte, clears the screen
uint8_t BiosGetVideoMode();        // reads the BIOS data area byte
void BiosSetActivePage(uint8_t page);
void BiosSetCursorShape(uint8_t start, uint8_t end);
void BiosSetCursorPosition(uint8_t page, uint8_t column, uint8_t row);  // 0-based
CursorPosition BiosGetCursorPosition(uint8_t page);
// Teletype output at the cursor of the active page (bell, backspace, CR, LF, scrolling).
void BiosTeletype(uint8_t ch, uint8_t attribute = 0x07);
// Pointer to the start of a text page (colour memory; the monochrome memory is the same store).
uint8_t* TextPage(uint8_t page);

// ---------------------------------------------------------------- keyboard

namespace shift {
constexpr uint8_t kRightShift = 0x01;
constexpr uint8_t kLeftShift = 0x02;
constexpr uint8_t kCtrl = 0x04;
constexpr uint8_t kAlt = 0x08;
}  // namespace shift

constexpr size_t kKeyBufferSize = 15;

struct BiosKey {
  uint8_t character = 0;  // 0 for an extended key
  uint8_t scan = 0;
};

struct Keyboard {
  std::array<BiosKey, kKeyBufferSize> buffer{};
  size_t head = 0;
  size_t count = 0;
  uint8_t shift_flags = 0;              // 0040:0017
  uint8_t scan_port = 0;                // port 60h: make code, or make code + 0x80 on release
  std::optional<uint8_t> pending_scan;  // second half of an extended key read by ReadKey
  bool alt_taken = false;               // the front end kept a key pressed with this Alt for itself
};

Keyboard& GetKeyboard();

// Program side (interrupt 16h and port 60h). These poll the front end for input.
bool BiosKeyWaiting();  // never blocks; an empty answer counts as the program idling
BiosKey BiosReadKey();  // blocks until a key arrives
uint8_t BiosShiftFlags();
uint8_t ReadScanPort();
// Whether the Alt press held now (or released last) came with a key that the front end kept for
// itself (Alt+Enter); such an Alt was not pressed alone.
bool AltPressTaken();
// The console's key reads: a key with a character gives it; an extended key gives 0, and the
// next read its scan code.
bool KeyPressed();
uint8_t ReadKey();

// Blocking waits. Each sleeps in the front end until its condition holds (true) or the clock
// (NowMicroseconds) reaches deadline_us (false); nothing is read or taken. Without a front end
// no input can come: a wait with a deadline moves the virtual clock to it, one without throws
// std::logic_error.
constexpr int64_t kNoDeadline = INT64_MAX;
// The general form: condition looks at the machine's state (reads nothing, pumps nothing).
bool WaitFor(const std::function<bool()>& condition, int64_t deadline_us = kNoDeadline);
bool WaitForKey(int64_t deadline_us = kNoDeadline);  // a key waits (KeyPressed)
// The scan-code port shows a release (a code above 0x80).
bool WaitForKeyRelease(int64_t deadline_us = kNoDeadline);

// Front-end side.
bool PushKey(BiosKey key);  // false (and the key is lost) when 15 keys are waiting
void SetShiftFlags(uint8_t flags);
void SetScanPort(uint8_t code);
void TakeAltPress();  // until Alt goes down again

// ---------------------------------------------------------------- mouse driver

struct Mouse {
  bool installed = true;   // a driver is loaded (--no-mouse clears it)
  int visible_level = -1;  // the driver's counter: shown while 0
  uint8_t buttons = 0;     // bit 0 left, bit 1 right
  int x = 0;               // driver units: text mode 0..639 x 0..199 (8 per cell), graphics pixels
  int y = 0;
};

Mouse& GetMouse();

// Program side (interrupt 33h).
int MouseReset();  // number of buttons (2), or 0 without a driver; hides the cursor
void MouseShow();
void MouseHide();
void MouseRead(uint8_t& buttons, int& x, int& y);
bool MouseCursorShown();
// The range of driver units for the current video mode (640 x 200 in text mode).
void MouseRange(int& width, int& height);

// Waits until the buttons or the position differ from the given ones (see WaitForKey).
bool WaitForMouseChange(uint8_t buttons, int x, int y, int64_t deadline_us = kNoDeadline);

// Front-end side.
void MouseMoveTo(int x, int y);  // clamped to the range
void MouseSetButtons(uint8_t buttons);

// ---------------------------------------------------------------- clock and speaker

struct DateTime {
  int year = 0, month = 0, day = 0;
  int weekday = 0;  // 0 = Sunday
  int hour = 0, minute = 0, second = 0;
  int hundredths = 0;
  int microsecond = 0;  // 0..999999 within the second
};

DateTime Now();             // the local date and time of day
uint32_t BiosTicks();       // 18.2 per second since midnight
int64_t NowMicroseconds();  // local time, microseconds since 1970-01-01 00:00 local
// The local time of day in nanoseconds since midnight, the seed of every random draw. Reading it
// takes time: a virtual clock moves on a microsecond, and each read within one microsecond of a
// real clock counts on by a nanosecond, so no two reads in a row give the same value.
int64_t TimeOfDay_ns();
void Delay(uint32_t delay_ms);
// Sets the clock of a machine without a front end (tests).
void SetVirtualClock(int64_t local_us);

void Sound(uint32_t freq_hz);  // 18 Hz or less stays silent
void NoSound();
uint32_t SpeakerFrequency();  // 0 = silent

// ---------------------------------------------------------------- printer (LPT1)

// NotConnected: the command behind the printer could not be found or started.
enum class PrinterError : uint8_t { None, NotReady, OutOfPaper, WriteError, NotConnected };

// What reaches a line printer: the bytes as the program writes them (code page 437), or UTF-8.
enum class PrinterEncoding : uint8_t { Cp437, Utf8 };

// The documents the program prints; it marks where each starts and ends.
enum class PrinterDocument : uint8_t { Protocol, Worksheet };

// One line of a document as the program hands it to a document printer (UTF-8).
struct DocumentLine {
  std::string text;      // as a line printer prints it, margin included; a task: its question
  bool task = false;     // a task to solve, with room for the answer
  std::string solution;  // a task: the task with its solution in place
};

// A whole document: what it is, its heading, when it was begun (the program's clock) and its
// lines. The bytes of the same document go to a line printer through Write.
struct Document {
  PrinterDocument kind = PrinterDocument::Protocol;
  std::string name;                 // what it is; names its file
  std::string title;                // the heading
  DateTime when;
  std::vector<std::string> topics;  // the topic lines of a worksheet
  std::vector<DocumentLine> lines;
};

// "Rechenblatt 2027-01-03 09-05": a document's name and when it was begun, as its file and
// its download are named.
std::string DocumentLabel(const std::string& name, const DateTime& when);

// Where a document printer put a document: a file, or a job of the spooler.
struct DocumentDelivery {
  std::string name;     // the document's
  std::string file;     // the file written, absolute; "" for a job the spooler took
  std::string job;      // the spooler's job id
  std::string printer;  // the spooler's printer ("" its default)
};

// What stands behind LPT1 (platform/printer has the line printer and the document printer).
// Every call returns at once; the port hands the bytes on in its own time.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual void Write(std::string_view cp437) = 0;
  // A finished document; a line printer has had its bytes through Write and ignores it.
  virtual void PrintDocument(const Document& /*doc*/) {}
  // The folder (or file) documents are kept in, for the user; "" when there is none.
  virtual std::string Where() { return {}; }
  // The first error found since the last ClearError, None while all is well.
  virtual PrinterError Status() = 0;
  virtual void ClearError() = 0;
  virtual void BeginDocument(PrinterDocument kind, const DateTime& when) = 0;
  virtual void EndDocument(PrinterDocument kind) = 0;
  // True once everything written has been taken or found lost.
  virtual bool Settled() = 0;
  // Waits up to wait_ms of wall time for a change worth looking at.
  virtual void WaitForChange(uint32_t wait_ms) = 0;
  // The settle time is over: what is still untaken is lost (an error).
  virtual void GiveUp() = 0;
  // Program end: ends the open documents and lets go within the port's own time limit.
  virtual void Close() = 0;
};

// How long the program waits at most for a printer to take a document.
inline constexpr uint32_t kPrinterSettleLimit_ms = 1800;  // found within 2 s, the box included

// Puts a port behind LPT1 (nullptr: none; the printer is NotReady and takes nothing).
void PrinterConnect(std::unique_ptr<PrinterPort> port);
// Ends the open documents and lets go of the port.
void PrinterClose();
void PrinterWrite(std::string_view bytes);  // a printer in error takes nothing
void PrinterBeginDocument(PrinterDocument kind);
void PrinterEndDocument(PrinterDocument kind);
// Hands a finished document to the port (also while the printer is in error: a document
// printer's delivery is its own).
void PrinterPrintDocument(const Document& doc);
// Runs once at the next PrinterClose, before the port lets go: a document still being written
// (the running protocol) reaches the port however the program ends. Replaces an earlier one.
void PrinterOnClose(std::function<void()> routine);
// The port's Where(); "" without a port.
std::string PrinterWhere();
// Waits, handling input, until the port has taken everything written (or found it lost), at
// most limit_ms of wall time; then its status. Waiting takes no program time: a virtual clock
// moves on only by the input fetched every 50 ms.
PrinterError PrinterSettle(uint32_t limit_ms = kPrinterSettleLimit_ms);
PrinterError PrinterStatus();
void PrinterSetError(PrinterError e);  // for tests and the front end's fault injection
// Clears the error state, so that the next write tries the device afresh.
void PrinterClearError();
// The longest PrinterSettle waited since InitMachine, in wall-time microseconds.
int64_t PrinterLongestWait_us();

// ---------------------------------------------------------------- program end

// A fatal run-time error on its way to main: number, routine and source file name.
struct RunError {
  uint16_t number = 0;
  std::string routine;
  std::string file;
};

// Ends the program with an exit code (thrown; RunProgram catches it).
struct ProgramExit {
  int code = 0;
};
[[noreturn]] void Halt(int code);

// Ends the program at once, bypassing the exit routines (the window was closed, the headless
// script is over).
struct FrontEndQuit {
  int code = 0;
};

// Run-time error numbers the machine gives itself.
inline constexpr uint16_t kRangeErrorNumber = 201;
inline constexpr uint16_t kOutOfMemoryNumber = 203;
// The exit code of an exception the program did not handle.
inline constexpr int kUnhandledExceptionCode = exit_code::kInternal;

// The program's own range check failed: run-time error 201.
[[noreturn]] void RangeError();

// container[index], or run-time error 201 when the index lies outside it.
template <class Container>
decltype(auto) CheckedAt(Container&& container, size_t index) {
  if (index >= std::size(container)) RangeError();
  return container[index];
}

struct ExitState {
  int code = 0;
  std::optional<RunError> error;  // set when the program ended through a run-time error
  std::exception_ptr unhandled;   // an exception the program did not handle (code 70)
};
const ExitState& GetExitState();
ExitState& MutableExitState();

// Exit routines run in reverse order of registration after the program ends, however it ended
// (except FrontEndQuit); each may read and change the exit state. An exit routine that ends
// through an error or an exception records it in the exit state as the body would; the
// remaining routines still run.
void AddExitRoutine(std::function<void()> routine);

// Runs a program body on this machine and then the exit routines, and returns the exit code.
// Nothing escapes it: ProgramExit gives its code, RunError its number, std::bad_alloc 203, any
// other exception 70 (kept in ExitState::unhandled); FrontEndQuit ends at once with its code.
int RunProgram(const std::function<void()>& body);

// ---------------------------------------------------------------- the machine as a whole

struct MachineConfig {
  Adapter adapter = Adapter::Vga;
  bool mouse = true;
  bool echo_tty_to_stdout = false;  // teletype output also goes to the terminal as UTF-8
  bool headless = false;            // the scripted front end: no window, virtual program time
};

// Puts every part of the machine in its power-on state (the adapter's text mode, empty keyboard,
// mouse driver as configured, silent speaker, printer closed, no exit routines). Tests call it for
// a fresh machine. The front end is not owned and may be nullptr: then time is virtual (each clock
// read moves it on by a microsecond, waits add to it) and a blocking key read with no key waiting
// throws std::logic_error.
void InitMachine(const MachineConfig& config, FrontEnd* front_end = nullptr);
FrontEnd* GetFrontEnd();
const MachineConfig& GetConfig();

// Writes text through the BIOS teletype and, when configured, to standard output as UTF-8
// (without CR and bell characters).
void TtyWrite(std::string_view cp437);

}  // namespace pc
