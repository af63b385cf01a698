// Running a test program through the headless front end in a folder and reading its speaker log.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// One line of the speaker log: from at_ms of program time on the speaker sounds freq_hz.
struct SpeakerChange {
  int64_t at_ms = 0;
  uint32_t freq_hz = 0;  // 0 = silent from here on
};

// The speaker log in order; empty when there is none.
std::vector<SpeakerChange> ReadSpeakerLog(const std::filesystem::path& log);

struct HeadlessResult {
  int code = -1;  // the exit code, -1 when the program did not exit normally
  std::string out, err;
  std::vector<SpeakerChange> speaker;
};

// Writes the script to FOLDER/script.txt and runs the program in the folder with
// "--headless --script script.txt --speaker-log speaker.txt" and then `options` (the front
// end's options, then "-- " and the program's own arguments where it has any). The folder is
// the program's XDG_CONFIG_HOME.
HeadlessResult RunHeadless(const std::filesystem::path& folder, const std::string& program,
                           const std::string& script, const std::string& options = "");

}  // namespace testsupport
