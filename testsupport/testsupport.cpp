#include "testsupport/testsupport.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace testsupport {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TestFolder::TestFolder(std::string_view prefix) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(prefix) + "_" + std::to_string(getpid());
  if (test) name += std::string("_") + test->test_suite_name() + "_" + test->name();
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests
  path_ = fs::temp_directory_path() / name;
  fs::remove_all(path_);
  fs::create_directories(path_);
}

TestFolder::~TestFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string ShellQuoted(std::string_view word) {
  std::string q = "'";
  for (const char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

CommandResult RunIn(const fs::path& folder, const std::string& command_line) {
  const fs::path out = folder / ".command-out", err = folder / ".command-err";
  const std::string cmd = "cd " + ShellQuoted(folder.string()) + " && " + command_line + " >" +
                          ShellQuoted(out.string()) + " 2>" + ShellQuoted(err.string());
  const int status = std::system(cmd.c_str());
  CommandResult r;
  r.code = status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  fs::remove(out);
  fs::remove(err);
  return r;
}

std::vector<std::string> PdfTextLines(const fs::path& pdf, bool fixed_pitch) {
  const CommandResult r =
      RunIn(pdf.parent_path().empty() ? fs::path(".") : pdf.parent_path(),
            std::string("pdftotext -layout ") + (fixed_pitch ? "-fixed 6 " : "") +
                ShellQuoted(pdf.string()) + " -");
  std::vector<std::string> lines;
  if (r.code != 0) return lines;
  size_t at = 0;
  for (size_t end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(r.out.substr(at, end - at));
  if (at < r.out.size()) lines.push_back(r.out.substr(at));
  return lines;
}

std::vector<std::string> PdfBodyLines(const fs::path& pdf) {
  std::vector<std::string> body;
  std::vector<std::string> page;
  const auto end_page = [&] {
    while (!page.empty() && page.back().empty()) page.pop_back();
    if (!page.empty() && page.back().find("Seite ") != std::string::npos) page.pop_back();
    while (!page.empty() && page.back().empty()) page.pop_back();
    if (page.empty()) return;
    // The header starts where the lines do: its indentation is the page's margin.
    const size_t margin = page.front().find_first_not_of(' ');
    for (size_t i = 1; i < page.size(); ++i)
      body.push_back(page[i].empty()
                         ? page[i]
                         : page[i].substr(std::min(margin, page[i].find_first_not_of(' '))));
    page.clear();
  };
  for (std::string line : PdfTextLines(pdf)) {
    if (!line.empty() && line[0] == '\f') {
      end_page();
      line.erase(0, 1);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (page.empty() && line.empty()) continue;
    page.push_back(line);
  }
  end_page();
  return body;
}

std::vector<std::string> PdfPageTexts(const fs::path& pdf) {
  std::vector<std::string> pages = {""};
  for (const std::string& line : PdfTextLines(pdf, false)) {
    std::string rest = line;
    while (!rest.empty() && rest[0] == '\f') {
      pages.emplace_back();
      rest.erase(0, 1);
    }
    pages.back() += rest + "\n";
  }
  while (pages.size() > 1 && pages.back().find_first_not_of(" \n") == std::string::npos)
    pages.pop_back();
  return pages;
}

std::map<int, std::string> NumberedItems(const std::string& text) {
  std::map<int, std::string> items;
  static const std::regex kItem(R"((?:^\s*|\s{2,})(\d+)\. (.*?)(?=\s{2,}\d+\. |\s*$))");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    for (std::sregex_iterator it(line.begin(), line.end(), kItem), end; it != end; ++it)
      items[std::stoi((*it)[1])] = (*it)[2];
  return items;
}

}  // namespace testsupport
