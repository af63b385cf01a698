// The exit codes of every program here (README's table lists them). A code means one thing in
// each program; 2 means a bad command line in ziffel but an image it cannot show in zeigbild,
// whose bad command line has a code of its own.
#pragma once

namespace exit_code {

inline constexpr int kOk = 0;
// A file, the display or graphics mode failed: cannot read or write a file, no window.
inline constexpr int kFailed = 1;
// A bad command line: an unknown option, a bad value or argument, a bad script line.
inline constexpr int kUsage = 2;
// Headless: a file of the run itself (the script, the shots folder, a shot, the speaker log)
// cannot be read or written.
inline constexpr int kHeadlessFiles = 2;
// zeigbild: the image cannot be shown (grey or colour, a compression it does not read, strips).
inline constexpr int kCannotShow = 2;
// zeigbild and zeigbild-sofort: a bad command line.
inline constexpr int kViewerUsage = 64;
// An exception the program did not handle.
inline constexpr int kInternal = 70;
// Headless: the script is over, the linger has passed and the program had not ended.
inline constexpr int kLinger = 99;

}  // namespace exit_code
