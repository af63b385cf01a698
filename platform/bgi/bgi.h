// The graphics library: device drivers, stroked fonts and drawing with the classic BGI
// semantics, drawing straight into the machine's graphics memory (pc::GetVideo().pixels).
//
// Coordinates are 16-bit integers as on the PC (larger values are clamped) and relative to the
// active viewport; with clipping on, drawing stops at the viewport's edges, and nothing is ever
// drawn outside the screen. Colour numbers above the highest colour show by their low bits:
// four on a 16-colour screen (22 shows as 6), one on a two-colour screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace bgi {

// ------------------------------------------------------------------ results (GraphResult)

constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFileNotFound = -3;
constexpr int grInvalidDriver = -4;
constexpr int grInvalidMode = -10;
constexpr int grError = -11;
constexpr int grFontNotFound = -8;
constexpr int grInvalidFont = -13;
constexpr int grInvalidFontNum = -14;
constexpr int grInvalidVersion = -18;

// ------------------------------------------------------------------ drivers and modes

constexpr int Detect = 0;
constexpr int CGA = 1;
constexpr int MCGA = 2;
constexpr int EGA = 3;
constexpr int EGA64 = 4;
constexpr int EGAMono = 5;
constexpr int IBM8514 = 6;
constexpr int HercMono = 7;
constexpr int ATT400 = 8;
constexpr int VGA = 9;
constexpr int PC3270 = 10;

constexpr int CGAHi = 4;       // 640 x 200, 2 colours
constexpr int MCGAMed = 4;     // 640 x 200, 2 colours
constexpr int MCGAHi = 5;      // 640 x 480, 2 colours
constexpr int EGAHi = 1;       // 640 x 350, 16 colours
constexpr int HercMonoHi = 0;  // 720 x 348, 2 colours
constexpr int ATT400Med = 4;   // 640 x 200, 2 colours
constexpr int ATT400Hi = 5;    // 640 x 400, 2 colours
constexpr int VGAMed = 1;      // 640 x 350, 16 colours
constexpr int VGAHi = 2;       // 640 x 480, 16 colours

// The drivers the programs carry with them, as images to hand to RegisterBGIdriver.
std::span<const uint8_t> AttDriverImage();     // "ATT": AT&T 400-line
std::span<const uint8_t> CgaDriverImage();     // "CGA": CGA and MCGA
std::span<const uint8_t> EgaVgaDriverImage();  // "EGAVGA": EGA, VGA
std::span<const uint8_t> HercDriverImage();    // "HERC": Hercules monochrome

// Makes a driver image known; returns its driver number, or grInvalidDriver for an image that
// is no driver, grInvalidVersion for one of another version. Registering again is harmless.
int RegisterBGIdriver(std::span<const uint8_t> image);

// Driver Detect chooses the driver and its best mode for the display adapter; drivers come
// only from registered images (the path is not searched). On failure the driver is set to the
// error code, which GraphResult also gives: grNotDetected (no graphics adapter, or one that
// cannot show the driver), grFileNotFound (driver not registered), grInvalidDriver,
// grInvalidMode.
void InitGraph(int& driver, int& mode, std::string_view path);
// The result of the last operation that reports one; reading it resets it to grOk.
int GraphResult();
// Back to the text mode that was active before InitGraph; harmless when graphics is not on.
void CloseGraph();
bool GraphicsActive();
// Everything back to the start: no registered drivers or fonts, graphics off, user scale 1:1.
void ResetLibrary();
// Viewport, colours, styles, text settings and position as after InitGraph.
void GraphDefaults();

// ------------------------------------------------------------------ screen

int GetMaxX();
int GetMaxY();
int GetMaxColor();
// Xasp and Yasp: a pixel's width to its height is Xasp : Yasp (Yasp is 10000).
void GetAspectRatio(int& xasp, int& yasp);
// Palette entry 0, on screens with colour registers; the monochrome ones stay black.
void SetBkColor(int colour);
int GetBkColor();
void ClearDevice();  // the whole screen in the background colour; position to (0, 0)

// ------------------------------------------------------------------ viewport

struct ViewPortType {
  int left = 0, top = 0, right = 0, bottom = 0;  // absolute, inclusive
  bool clip = true;
};

// An invalid rectangle (off the screen or inverted) sets grError and changes nothing. The
// current position goes to the viewport's (0, 0).
void SetViewPort(int left, int top, int right, int bottom, bool clip);
ViewPortType GetViewSettings();

// ------------------------------------------------------------------ drawing

constexpr int SolidLn = 0;
constexpr int DottedLn = 1;
constexpr int CenterLn = 2;
constexpr int DashedLn = 3;
constexpr int UserBitLn = 4;
constexpr int NormWidth = 1;
constexpr int ThickWidth = 3;

constexpr int EmptyFill = 0;  // the background colour
constexpr int SolidFill = 1;
constexpr int LineFill = 2;
constexpr int LtSlashFill = 3;
constexpr int SlashFill = 4;
constexpr int BkSlashFill = 5;
constexpr int LtBkSlashFill = 6;
constexpr int HatchFill = 7;
constexpr int XHatchFill = 8;
constexpr int InterleaveFill = 9;
constexpr int WideDotFill = 10;
constexpr int CloseDotFill = 11;

void SetColor(int colour);
int GetColor();
// Style SolidLn..UserBitLn (pattern used by UserBitLn), thickness NormWidth or ThickWidth;
// anything else sets grError and changes nothing.
void SetLineStyle(int style, uint16_t pattern, int thickness);
void SetFillStyle(int pattern, int colour);

void MoveTo(int x, int y);
int GetX();
int GetY();
void Line(int x1, int y1, int x2, int y2);
void PutPixel(int x, int y, int colour);
int GetPixel(int x, int y);  // 0 outside the screen
// A circle that is round on the screen: radius in x pixels, scaled by the aspect ratio in y.
void Circle(int x, int y, int radius);
// Filled in the fill style, outlined in the current colour.
void FillEllipse(int x, int y, int x_radius, int y_radius);
// Filled in the fill style, borders included, without an outline.
void Bar(int left, int top, int right, int bottom);

// ------------------------------------------------------------------ pictures

constexpr int CopyPut = 0;
constexpr int XORPut = 1;
constexpr int OrPut = 2;
constexpr int AndPut = 3;
constexpr int NotPut = 4;

// Bytes GetImage needs for the rectangle: a 4-byte header (width - 1, height - 1) and one
// byte per pixel.
size_t ImageSize(int left, int top, int right, int bottom);
// Copies the rectangle (pixels off the screen read as 0); a buffer that is too small sets
// grError and is left alone.
void GetImage(int left, int top, int right, int bottom, std::span<uint8_t> bitmap);
// Puts a picture taken with GetImage with its top-left corner at (x, y); CopyPut restores it
// exactly. A malformed picture sets grError and draws nothing.
void PutImage(int x, int y, std::span<const uint8_t> bitmap, int op);

// ------------------------------------------------------------------ text

constexpr int DefaultFont = 0;  // 8 x 8 cells, scaled by the size
constexpr int TriplexFont = 1;
constexpr int SmallFont = 2;
constexpr int SansSerifFont = 3;
constexpr int HorizDir = 0;
constexpr int VertDir = 1;
constexpr int UserCharSize = 0;

constexpr int LeftText = 0;
constexpr int CenterText = 1;
constexpr int RightText = 2;
constexpr int BottomText = 0;
constexpr int TopText = 2;

// The stroked fonts the programs carry with them ("TRIP", "LITT", "SANS").
std::span<const uint8_t> TriplexFontImage();
std::span<const uint8_t> SmallFontImage();
std::span<const uint8_t> SansFontImage();

// Makes a stroked font known for the rest of the run; returns its font number, or
// grInvalidFont for data that is no font, grInvalidFontNum for a font number out of range.
int RegisterBGIfont(std::span<const uint8_t> image);

struct TextSettingsType {
  int font = DefaultFont;
  int direction = HorizDir;
  int char_size = 1;
  int horiz = LeftText;
  int vert = TopText;
};

// Size 1..10 (4 is a stroked font's natural size); 0 is the scale of SetUserCharSize. A font
// that was never registered sets grFontNotFound and leaves the style as it was.
void SetTextStyle(int font, int direction, int char_size);
// Scales stroked fonts by multx/divx in width and multy/divy in height (of the natural size)
// and makes it the current size. A zero factor sets grError.
void SetUserCharSize(int multx, int divx, int multy, int divy);
void SetTextJustify(int horiz, int vert);
TextSettingsType GetTextSettings();

// Text in code page 437. OutText draws at the current position and, when horizontal and
// left-justified, moves it by TextWidth.
void OutText(std::string_view text);
void OutTextXY(int x, int y, std::string_view text);
// Width of the text in the current style: how far OutText moves the position; every drawn
// pixel lies within it.
int TextWidth(std::string_view text);
// Height from the top of the capitals to the bottom of the descenders.
int TextHeight(std::string_view text);

}  // namespace bgi
