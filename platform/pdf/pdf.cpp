/*
 * Draws pages through cairo into a PDF held in memory, and puts finished bytes on the disk. A
 * PdfWriter collects cairo's output in its Impl until Finish hands it over; no file is touched
 * before one of the two write functions is called. Both first write a complete temporary file
 * beside the target and then give it its name, by rename to replace or by hard link to keep what
 * is there. A count of live writers guards the font caches, which the writers share.
 */
#include "platform/pdf/pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>

namespace pdf {
namespace {

// Cairo's PDF surface measures in points: 210 mm becomes about 595.28.
constexpr double kPointsPerMm = 72.0 / 25.4;

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Writers alive; the font caches are freed only when there are none.
std::mutex g_writers_mutex;
int g_live_writers = 0;
std::once_flag g_release_at_exit;

// A new hidden file ".zXXXXXX" in folder, short so that any legal target name has room beside
// it, created with 0666 and the user's umask as any file is (mkstemp's 0600 would stay on the
// target). The descriptor, or -1 with errno.
int CreateTemp(const std::filesystem::path& folder, std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // One generator for each thread, so no lock is needed; should two threads pick the same name,
  // O_EXCL lets only one create it.
  thread_local std::minstd_rand pick(std::random_device{}());
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string leaf = ".z";
    for (int i = 0; i < 6; ++i) leaf += kLetters[pick() % (sizeof kLetters - 1)];
    name = (folder / leaf).string();
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only a name already taken is worth another try; any other error would meet the next name
    // too. After the last try errno is still EEXIST.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes bytes into a new temporary file beside target, synced to the disk; its name, or ""
// with a message.
std::string WriteTemp(const std::filesystem::path& target, std::string_view bytes,
                      std::string& error) {
  // The same folder means the same file system, which rename and link need. A bare "a.pdf" has no
  // parent path and goes to ".".
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  std::string temp;
  const int fd = CreateTemp(folder, temp);
  if (fd < 0) {
    error = target.string() + ": " + std::strerror(errno);
    return "";
  }
  size_t done = 0;
  // The first error is kept here, since the close and unlink that follow may change errno.
  int failure = 0;
  // write may take only part of the bytes, so the loop goes on from `done`. A signal is no
  // failure, and a write of nothing counts as EIO, or the loop might never end.
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // Synced before the file gets its final name, so that the name does not come to stand for
  // contents not yet on the disk.
  if (failure == 0 && fsync(fd) != 0) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    unlink(temp.c_str());
    error = target.string() + ": " + std::strerror(failure);
    return "";
  }
  return temp;
}

void SetSource(cairo_t* cr, Rgb c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

const char* FamilyOf(Font font) { return font == Font::Mono ? "DejaVu Sans Mono" : "DejaVu Sans"; }

}  // namespace

struct PdfWriter::Impl {
  std::string bytes;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  bool page_open = false;
  bool finished = false;
  Rgb colour;

  // The font last selected; selecting it again would look its face up once more.
  std::optional<Font> selected;
  double selected_pt = 0;

  void Select(Font font, double size_pt) {
    // Holds only while the font of cr is set nowhere but here.
    if (selected == font && selected_pt == size_pt) return;
    selected = font;
    selected_pt = size_pt;
    cairo_select_font_face(
        cr, FamilyOf(font), CAIRO_FONT_SLANT_NORMAL,
        font == Font::SansBold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // User space is in millimetres, so a size in points is converted: 12 pt is about 4.23.
    cairo_set_font_size(cr, size_pt / kPointsPerMm);
  }
  // May be called twice: Finish closes, and the destructor finds null pointers.
  void Close() {
    if (cr) cairo_destroy(cr);
    if (surface) cairo_surface_destroy(surface);
    cr = nullptr;
    surface = nullptr;
  }
};

PdfWriter::PdfWriter() : impl_(std::make_unique<Impl>()) {
  // Registered once, by the first writer; at exit it frees nothing if a writer is still alive.
  std::call_once(g_release_at_exit, [] { std::atexit(ReleaseFonts); });
  {
    // Counted before the first cairo call, so ReleaseFonts cannot free the caches under a writer
    // that is starting.
    const std::lock_guard lock(g_writers_mutex);
    ++g_live_writers;
  }
  impl_->surface = cairo_pdf_surface_create_for_stream(
      AppendBytes, &impl_->bytes, kPageWidth_mm * kPointsPerMm, kPageHeight_mm * kPointsPerMm);
  impl_->cr = cairo_create(impl_->surface);
  cairo_scale(impl_->cr, kPointsPerMm, kPointsPerMm);
  SetSource(impl_->cr, kBlack);
}

PdfWriter::~PdfWriter() {
  // Closing an unfinished surface may still append to bytes, so it happens while impl_ lives, and
  // before the count drops.
  impl_->Close();
  const std::lock_guard lock(g_writers_mutex);
  --g_live_writers;
}

void PdfWriter::SetTitle(std::string_view utf8) {
  const std::string title(utf8);
  cairo_pdf_surface_set_metadata(impl_->surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
}

void PdfWriter::SetColour(Rgb colour) {
  // Remembered for FillBox, which changes cairo's source and has to put it back.
  impl_->colour = colour;
  SetSource(impl_->cr, colour);
}

void PdfWriter::NewPage() {
  // The first call has no page to end. Two calls in a row leave an empty page, while drawing
  // without a call opens the first page by itself.
  if (impl_->page_open) cairo_show_page(impl_->cr);
  impl_->page_open = true;
}

void PdfWriter::Text(double x_mm, double y_mm, std::string_view utf8, Font font, double size_pt) {
  impl_->page_open = true;
  impl_->Select(font, size_pt);
  cairo_move_to(impl_->cr, x_mm, y_mm);
  const std::string text(utf8);
  cairo_show_text(impl_->cr, text.c_str());
}

// Measures with the font it selects and leaves page_open alone, so measuring alone makes no page.
// The advance is in millimetres and counts trailing spaces, unlike the width of the ink.
double PdfWriter::TextWidth_mm(std::string_view utf8, Font font, double size_pt) {
  impl_->Select(font, size_pt);
  const std::string text(utf8);
  cairo_text_extents_t extents{};
  cairo_text_extents(impl_->cr, text.c_str(), &extents);
  return extents.x_advance;
}

void PdfWriter::Line(double x1_mm, double y1_mm, double x2_mm, double y2_mm, double width_mm) {
  impl_->page_open = true;
  cairo_set_line_width(impl_->cr, width_mm);
  cairo_move_to(impl_->cr, x1_mm, y1_mm);
  cairo_line_to(impl_->cr, x2_mm, y2_mm);
  cairo_stroke(impl_->cr);
}

void PdfWriter::Box(double x_mm, double y_mm, double width_mm, double height_mm, double line_mm) {
  impl_->page_open = true;
  cairo_set_line_width(impl_->cr, line_mm);
  cairo_rectangle(impl_->cr, x_mm, y_mm, width_mm, height_mm);
  // The stroke is centred on the edge, so half of line_mm lies outside the rectangle.
  cairo_stroke(impl_->cr);
}

void PdfWriter::FillBox(double x_mm, double y_mm, double width_mm, double height_mm, Rgb colour) {
  impl_->page_open = true;
  SetSource(impl_->cr, colour);
  cairo_rectangle(impl_->cr, x_mm, y_mm, width_mm, height_mm);
  cairo_fill(impl_->cr);
  SetSource(impl_->cr, impl_->colour);
}

// Works once; a second call is refused. On failure `bytes` is left as it was.
bool PdfWriter::Finish(std::string& bytes, std::string& error) {
  if (impl_->finished) {
    error = "PDF already finished";
    return false;
  }
  impl_->finished = true;
  if (impl_->page_open) cairo_show_page(impl_->cr);
  const cairo_status_t drawn = cairo_status(impl_->cr);
  // Finishing writes the rest of the document through AppendBytes, so bytes is complete only after
  // this. Both states are read before Close drops the objects, and a drawing error goes before a
  // writing one.
  cairo_surface_finish(impl_->surface);
  const cairo_status_t written = cairo_surface_status(impl_->surface);
  impl_->Close();
  const cairo_status_t status = drawn != CAIRO_STATUS_SUCCESS ? drawn : written;
  if (status != CAIRO_STATUS_SUCCESS) {
    error = std::string("PDF: ") + cairo_status_to_string(status);
    return false;
  }
  bytes = std::move(impl_->bytes);
  return true;
}

void ReleaseFonts() {
  const std::lock_guard lock(g_writers_mutex);
  if (g_live_writers > 0) return;
  // Cairo's caches hold fontconfig objects, so they go before fontconfig itself.
  cairo_debug_reset_static_data();
  FcFini();
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string& error) {
  const std::string temp = WriteTemp(path, bytes, error);
  if (temp.empty()) return false;
  // rename replaces an existing target in one step: a reader sees the old file or the new one, and
  // a failure leaves the old one in place.
  if (std::rename(temp.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// Gives the name the file got, or "" with a message. If "a.pdf" is taken it tries "a (2).pdf",
// then "a (3).pdf", up to 999; the bytes are written once, however many names are tried.
std::string WriteNewFile(const std::string& path, std::string_view bytes, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const std::string stem = target.stem().string();
  const std::string extension = target.extension().string();
  const std::string temp = WriteTemp(target, bytes, error);
  if (temp.empty()) return "";
  // A hard link never replaces a file: the first free name wins.
  for (int n = 1; n < 1000; ++n) {
    const std::string name =
        n == 1 ? path : (folder / (stem + " (" + std::to_string(n) + ")" + extension)).string();
    if (link(temp.c_str(), name.c_str()) == 0) {
      // The contents stay under the new name; only the temporary one goes.
      unlink(temp.c_str());
      return name;
    }
    if (errno != EEXIST) {
      error = name + ": " + std::strerror(errno);
      unlink(temp.c_str());
      return "";
    }
  }
  unlink(temp.c_str());
  error = path + ": no free file name";
  return "";
}

}  // namespace pdf
