#include "platform/i18n/i18n.h"

#ifndef __EMSCRIPTEN__
#include <libintl.h>
#endif

#include <clocale>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef ZIFFEL_LOCALE_DIR
#define ZIFFEL_LOCALE_DIR ""
#endif
#ifndef ZIFFEL_LOCALE_REL
#define ZIFFEL_LOCALE_REL ""
#endif

namespace pc {

namespace fs = std::filesystem;

namespace {

// The first folder that holds the German catalogue: the build tree's (locale/ beside the
// programs' folders), the one seen from the installed program, the installed one.
std::string CatalogueFolder() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    candidates.push_back(exe.parent_path().parent_path() / "locale");
    if (!std::string_view(ZIFFEL_LOCALE_REL).empty())
      candidates.push_back((exe.parent_path() / ZIFFEL_LOCALE_REL).lexically_normal());
  }
  if (!std::string_view(ZIFFEL_LOCALE_DIR).empty()) candidates.emplace_back(ZIFFEL_LOCALE_DIR);
  for (const fs::path& folder : candidates) {
    const fs::path mo = folder / "de" / "LC_MESSAGES" / (std::string(kTextDomain) + ".mo");
    if (fs::is_regular_file(mo, ec)) return folder.string();
  }
  return {};
}

}  // namespace

#ifdef __EMSCRIPTEN__
// The page has no catalogue and no locale: its messages stay as written.
void InitMessages() {}
const char* Translate(const char* text) { return text; }
#else
void InitMessages() {
  std::setlocale(LC_MESSAGES, "");
  const std::string folder = CatalogueFolder();
  if (!folder.empty()) bindtextdomain(kTextDomain, folder.c_str());
  bind_textdomain_codeset(kTextDomain, "UTF-8");
  textdomain(kTextDomain);
}

const char* Translate(const char* text) { return dgettext(kTextDomain, text); }
#endif

std::string Fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
  std::string out;
  auto value = values.begin();
  for (size_t at = 0;;) {
    const size_t hole = pattern.find("%s", at);
    if (hole == std::string_view::npos || value == values.end()) {
      out += pattern.substr(at);
      return out;
    }
    out += pattern.substr(at, hole - at);
    out += *value++;
    at = hole + 2;
  }
}

}  // namespace pc
