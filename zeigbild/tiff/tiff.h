// TIFF reader of ZEIGBILD: header and first image directory of a bilevel TIFF file, and its
// rows as packed bits (uncompressed, CCITT Modified Huffman, Group 3 and Group 4 fax, LZW,
// Deflate, PackBits), read from the bytes of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zb {

inline constexpr std::size_t kTiffMaxStrips = 200;
inline constexpr std::size_t kTiffMaxEntries = 100;

// Image classes.
inline constexpr std::uint8_t kTiffUnclassified = 0;
inline constexpr std::uint8_t kTiffBilevel = 1;
inline constexpr std::uint8_t kTiffGreyScale = 2;
inline constexpr std::uint8_t kTiffPalette = 3;
inline constexpr std::uint8_t kTiffRgb = 4;

// The compressions the reader decodes; it reads every other value as PackBits, and the viewer
// refuses those.
inline constexpr std::uint16_t kTiffNoCompression = 1;
inline constexpr std::uint16_t kTiffCcittHuffman = 2;
inline constexpr std::uint16_t kTiffGroup3 = 3;
inline constexpr std::uint16_t kTiffGroup4 = 4;
inline constexpr std::uint16_t kTiffLzw = 5;
inline constexpr std::uint16_t kTiffDeflate = 8;
inline constexpr std::uint16_t kTiffDeflateOld = 32946;
inline constexpr std::uint16_t kTiffPackBits = 32773;
bool TiffCompressionKnown(std::uint16_t compression);
// LZW and Deflate data may be coded with a predictor (tag 317); the reader reads only 1 (none).
bool TiffUsesPredictor(std::uint16_t compression);

// Group 3 options (tag 292).
inline constexpr std::uint32_t kTiffT4TwoD = 1;      // rows may be coded two-dimensionally
inline constexpr std::uint32_t kTiffT4FillBits = 4;  // zero bits before each EOL

// How stored bits are shown: photometric 0 (a 0 bit white), 1 (a 0 bit black).
inline constexpr std::uint8_t kTiffWhiteIsZero = 0;
inline constexpr std::uint8_t kTiffBlackIsZero = 1;

struct TiffStrip {
  std::uint32_t offset = 0;
  std::uint32_t byte_count = 0;
};

struct TiffColour {  // components of 6 bits
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The description of the first image of the open file. Fields marked "kept" are read and
// stored but used neither by the reader nor by the viewer.
struct TiffImage {
  bool motorola = false;  // byte order: file starts "MM"
  std::uint8_t image_class = kTiffUnclassified;
  std::uint8_t new_subfile_type = 0;  // kept
  std::uint8_t subfile_type = 0;      // kept
  std::uint16_t width = 0;          // pixels
  std::uint16_t height = 0;         // rows
  std::uint32_t bits_per_sample_count = 1;
  std::array<std::uint32_t, 3> bits_per_sample{1, 0, 0};
  std::uint16_t compression = kTiffNoCompression;
  std::uint8_t photometric = 0;
  bool photometric_given = false;  // tag 262 present
  std::uint8_t fill_order = 1;  // 2: the bits of each data byte are stored least significant first
  std::uint8_t samples_per_pixel = 1;
  std::uint16_t rows_per_strip = 0;                      // kept
  std::array<std::uint32_t, 2> x_resolution{0, 0};       // kept
  std::array<std::uint32_t, 2> y_resolution{0, 0};       // kept
  std::uint8_t planar_configuration = 1;                 // kept
  std::uint16_t gray_response_unit = 0;                  // kept
  std::uint32_t gray_response_count = 0;                 // kept
  std::array<std::uint16_t, 256> gray_response_curve{};  // kept
  std::uint8_t resolution_unit = 2;                      // kept
  std::uint8_t tag301 = 1;                             // kept
  std::array<TiffColour, 256> colour_map{};            // kept
  std::uint32_t t4_options = 0;                        // tag 292
  std::uint32_t t6_options = 0;                        // tag 293, kept
  std::uint16_t predictor = 1;                         // tag 317
  std::uint16_t strip_count = 1;                       // as declared, even above kTiffMaxStrips
  std::array<TiffStrip, kTiffMaxStrips> strips{};
};

// Where the reader's console output goes: its error messages, the notes on damaged data and
// the bell. Text is code page 437. Unset members drop the output.
struct TiffConsole {
  std::function<void(std::string_view cp437)> write;
  std::function<void()> line_end;
  std::function<void()> bell;
};

// Error codes of an opening.
inline constexpr int kTiffErrorNone = 0;
inline constexpr int kTiffErrorOpen = 1;            // "File nicht gefunden"
inline constexpr int kTiffErrorRead = 2;            // "File Lesefehler"
inline constexpr int kTiffErrorByteOrder = 3;       // "Byteorder falsch : ..."
inline constexpr int kTiffErrorVersion = 4;         // "TIFF- Version falsch : ..."
inline constexpr int kTiffErrorFirstDirectory = 5;  // "1. IFD- Pointer falsch : ..."
inline constexpr int kTiffErrorDirectorySize = 6;   // "IFD- ist zu groß : ..."
inline constexpr int kTiffErrorEntry = 7;           // "nicht interpretierbarer Eintrag in IFD"
// The message for an error code; detail is the value the message shows (codes 3 to 6).
std::string TiffErrorMessage(int code, std::uint32_t detail);

// One file at a time: its first image directory, then its rows. The file is read as the rows
// need it, a strip's compressed data at most at once, and decoded rows are not kept: what it
// holds is bounded by a row and a strip's data, not by the image. Running out of memory throws
// std::bad_alloc.
class TiffReader {
 public:
  explicit TiffReader(TiffConsole console = {});
  ~TiffReader();
  TiffReader(const TiffReader&) = delete;
  TiffReader& operator=(const TiffReader&) = delete;

  void SetConsole(TiffConsole console);

  // Opens the file and reads its first image directory. False with Error() set on failure.
  bool Open(const std::string& file_name);
  // The same for bytes in memory, which must stay unchanged until Close (or the next opening).
  bool OpenBytes(std::span<const std::uint8_t> bytes);
  // The error code of the last opening.
  int Error() const;
  const TiffImage& Description() const;
  // Writes the message for Error() and a line end (nothing for 0).
  void ReportError();

  // Positions at the first strip, before the first row.
  void StartImage();
  // Bytes per row: width / 8 rounded up.
  std::size_t RowBytes() const;
  // Delivers the next row, decoded and not inverted: a 1 bit is a pixel the viewer shows
  // black; it stays valid until the next call. Photometric 0 delivers the stored bits,
  // photometric 1 their complement; without the tag (or with another value) CCITT images
  // deliver the complement and the others the stored bits. The bits after the last pixel of a
  // CCITT row are 0. Parts that cannot be decoded are 0; a row where the data is damaged writes
  // one "!!" note line.
  std::span<const std::uint8_t> ReadRow();
  // Closes the file if it is open and gives back what the reading held.
  void Close();

  struct State;

 private:
  std::unique_ptr<State> s_;
};

}  // namespace zb
