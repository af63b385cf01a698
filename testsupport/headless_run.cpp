#include "testsupport/headless_run.h"

#include <sstream>

#include "testsupport/testsupport.h"

namespace testsupport {

std::vector<SpeakerChange> ReadSpeakerLog(const std::filesystem::path& log) {
  std::istringstream in(ReadAll(log));
  std::vector<SpeakerChange> changes;
  for (SpeakerChange c; in >> c.at_ms >> c.freq_hz;) changes.push_back(c);
  return changes;
}

HeadlessResult RunHeadless(const std::filesystem::path& folder, const std::string& program,
                           const std::string& script, const std::string& options) {
  WriteAll(folder / "script.txt", script);
  std::error_code ignored;
  std::filesystem::remove(folder / "speaker.txt", ignored);
  // The folder stands in for the user's settings, so that a family's list of children on this
  // machine never reaches a test; a test puts one at FOLDER/ziffel/kinder.
  std::string cmd = "XDG_CONFIG_HOME=" + ShellQuoted(std::filesystem::absolute(folder).string()) +
                    " " + ShellQuoted(program) +
                    " --headless --script script.txt --speaker-log speaker.txt";
  if (!options.empty()) cmd += " " + options;
  const CommandResult c = RunIn(folder, cmd);
  return {c.code, c.out, c.err, ReadSpeakerLog(folder / "speaker.txt")};
}

}  // namespace testsupport
