// libFuzzer target: the inflater, with either kind of pieces, beside zlib. The first byte chooses
// the room for the output and whether the rest is taken as a zlib stream or first compressed by
// zlib (level and strategy from the second byte) and then damaged (a bit flipped, or the stream
// cut short, where the third and fourth bytes say). Each must give zlib's bytes and its verdict:
// damaged where zlib finds an error, whole where it reaches the stream's end or fills the room;
// and the same decoded a stretch at a time (its size from the fourth byte) into a buffer that
// keeps only the last 32 KiB before each stretch.
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "zeigbild/tiff/codecs.h"

namespace {

struct Result {
  std::size_t bytes = 0;
  bool damaged = false;
};

Result ZlibInflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) __builtin_trap();
  static Bytef none = 0;
  z.next_in = in.empty() ? &none : const_cast<Bytef*>(in.data());
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int status = inflate(&z, Z_FINISH);
  const Result r{static_cast<std::size_t>(z.next_out - out.data()),
                 status == Z_DATA_ERROR || status == Z_NEED_DICT};
  inflateEnd(&z);
  return r;
}

Result Stretched(std::span<const std::uint8_t> in, std::span<std::uint8_t> out,
                 std::size_t stretch) {
  zb::Inflater inflater;
  inflater.Start(in);
  const std::size_t size = zb::kCodecHistoryBytes + stretch;
  std::vector<std::uint8_t> buf(size + zb::kCodecSpareBytes);
  Result r;
  std::size_t written = 0;
  for (bool first = true;; first = false) {
    if (written == size) {
      std::memmove(buf.data(), buf.data() + stretch, zb::kCodecHistoryBytes);
      written = zb::kCodecHistoryBytes;
    }
    const std::size_t k = std::min(size - written, out.size() - r.bytes);
    if (k == 0 && !first) return r;
    const zb::Inflated step =
        inflater.Continue(buf.data(), buf.data() + written, buf.data() + written + k);
    std::memcpy(out.data() + r.bytes, buf.data() + written, step.bytes);
    r.bytes += step.bytes;
    written += step.bytes;
    if (step.ended) {
      r.damaged = step.damaged;
      return r;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::size_t room = std::size_t{data[0]} % 128 * 521;
  const bool compress = data[0] & 0x80;
  std::vector<std::uint8_t> stream(data + 4, data + size);
  if (compress) {
    const int level = data[1] % 10;
    const int strategy = (data[1] / 10) % 5;  // default, filtered, Huffman only, RLE, fixed
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) __builtin_trap();
    std::vector<std::uint8_t> packed(deflateBound(&z, static_cast<uLong>(stream.size())));
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) __builtin_trap();
    packed.resize(z.total_out);
    deflateEnd(&z);
    const std::size_t at = (std::size_t{data[2]} << 8 | data[3]) % (packed.size() * 8 + 1);
    if (data[2] & 0x80)
      packed.resize(at / 8);
    else if (at < packed.size() * 8)
      packed[at / 8] ^= static_cast<std::uint8_t>(1u << (at % 8));
    stream = std::move(packed);
  }
  std::vector<std::uint8_t> theirs(room + 1);  // never null
  const Result z = ZlibInflate(stream, std::span(theirs.data(), room));
  for (const auto pieces : {zb::InflaterPieces::Widest, zb::InflaterPieces::Plain}) {
    std::vector<std::uint8_t> ours(room + zb::kCodecSpareBytes);
    zb::Inflater inflater(pieces);
    const zb::Decoded d = inflater.Decode(stream, std::span(ours.data(), room));
    if (d.damaged != z.damaged) __builtin_trap();
    if (!z.damaged && d.bytes != z.bytes) __builtin_trap();
    if (std::memcmp(ours.data(), theirs.data(), std::min(d.bytes, z.bytes)) != 0) __builtin_trap();
  }
  std::vector<std::uint8_t> whole(room + zb::kCodecSpareBytes), pieces(room + 1);
  const zb::Decoded d = zb::Inflater().Decode(stream, std::span(whole.data(), room));
  const Result s = Stretched(stream, std::span(pieces.data(), room), 1 + data[3] % 64 * 37);
  if (s.bytes != d.bytes || s.damaged != d.damaged) __builtin_trap();
  if (std::memcmp(pieces.data(), whole.data(), d.bytes) != 0) __builtin_trap();
  return 0;
}
