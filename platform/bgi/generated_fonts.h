// The stroked font images that bgi_fontgen builds from the Hershey fonts at build time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bgi::generated {

extern const uint8_t kTriplexFont[];
extern const size_t kTriplexFontSize;
extern const uint8_t kSmallFont[];
extern const size_t kSmallFontSize;
extern const uint8_t kSansFont[];
extern const size_t kSansFontSize;

}  // namespace bgi::generated
