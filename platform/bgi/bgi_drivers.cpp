// The device drivers the programs carry: each image names the driver and lists the modes it
// programs (driver number, mode number, the machine's video mode).
//
//   0  "ZBD1"
//   4  name, 8 characters, zero-padded
//  12  version (1)
//  13  driver number that registration returns
//  14  mode count n
//  15  n entries of driver, mode, video mode
#include <algorithm>
#include <cstring>

#include "platform/bgi/bgi.h"
#include "platform/bgi/bgi_internal.h"
#include "platform/machine/machine.h"

namespace bgi {

namespace {

constexpr size_t kHeader = 15;
constexpr uint8_t kVersion = 1;

// clang-format off
constexpr uint8_t kAtt[] = {'Z', 'B', 'D', '1', 'A', 'T', 'T', 0, 0, 0, 0, 0, kVersion, ATT400, 2,
                            ATT400, ATT400Med, pc::mode::kCga640x200,
                            ATT400, ATT400Hi,  pc::mode::kAtt640x400};
constexpr uint8_t kCga[] = {'Z', 'B', 'D', '1', 'C', 'G', 'A', 0, 0, 0, 0, 0, kVersion, CGA, 3,
                            CGA,  CGAHi,   pc::mode::kCga640x200,
                            MCGA, MCGAMed, pc::mode::kCga640x200,
                            MCGA, MCGAHi,  pc::mode::kVga640x480x2};
constexpr uint8_t kEgaVga[] = {'Z', 'B', 'D', '1', 'E', 'G', 'A', 'V', 'G', 'A', 0, 0,
                               kVersion, VGA, 3,
                               EGA, EGAHi,  pc::mode::kEga640x350,
                               VGA, VGAMed, pc::mode::kEga640x350,
                               VGA, VGAHi,  pc::mode::kVga640x480};
constexpr uint8_t kHerc[] = {'Z', 'B', 'D', '1', 'H', 'E', 'R', 'C', 0, 0, 0, 0,
                             kVersion, HercMono, 1,
                             HercMono, HercMonoHi, pc::mode::kHercules720x348};
// clang-format on

}  // namespace

std::span<const uint8_t> AttDriverImage() { return kAtt; }
std::span<const uint8_t> CgaDriverImage() { return kCga; }
std::span<const uint8_t> EgaVgaDriverImage() { return kEgaVga; }
std::span<const uint8_t> HercDriverImage() { return kHerc; }

int RegisterBGIdriver(std::span<const uint8_t> image) {
  auto refuse = [](int code) {
    detail::SetResult(code);
    return code;
  };
  if (image.size() < kHeader || std::memcmp(image.data(), "ZBD1", 4) != 0)
    return refuse(grInvalidDriver);
  if (image[12] != kVersion) return refuse(grInvalidVersion);
  const size_t count = image[14];
  if (count == 0 || image.size() != kHeader + 3 * count || image[4] == 0)
    return refuse(grInvalidDriver);
  detail::DriverInfo info;
  for (size_t i = 4; i < 12 && image[i] != 0; ++i) info.name += static_cast<char>(image[i]);
  info.number = image[13];
  for (size_t i = 0; i < count; ++i) {
    const detail::ModeEntry m{image[kHeader + 3 * i], image[kHeader + 3 * i + 1],
                              image[kHeader + 3 * i + 2]};
    if (m.driver < CGA || m.driver > PC3270 || !pc::IsGraphicsMode(m.bios_mode))
      return refuse(grInvalidDriver);
    info.modes.push_back(m);
  }
  auto& drivers = detail::L().drivers;
  std::erase_if(drivers, [&](const detail::DriverInfo& d) { return d.name == info.name; });
  drivers.push_back(info);
  return info.number;
}

}  // namespace bgi
