/*
 * Encodes an RGBA body as runs of equal pixels mixed with literal stretches. One pass finds each
 * run, first writes the literal pixels waiting before it, and gives up once the output reaches the
 * limit.
 */
#include "protocol/runs_body.h"

#include <cstring>

#include "pdf/rgba_body.h"
#include "protocol/accept_header.h"

namespace kv {

namespace {

void put_le32(Bytes& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

constexpr uint32_t kRunBit = 0x80000000u;

}  // namespace

std::optional<Bytes> runs_body_from_rgba(const Bytes& rgba, std::size_t max_size) {
  auto shape = rgba_body_shape(rgba);
  if (!shape) return std::nullopt;
  const uint64_t row = shape->width * 4, count = shape->width * shape->height;
  if (count >= kRunBit) return std::nullopt;  // a count would not fit its token
  // Runs go on across rows: the pixels as one tight sequence (our renders have no row padding).
  Bytes tight;
  const uint8_t* px = rgba.data() + kRgbaHeaderSize;
  if (shape->stride != row) {
    tight.resize(row * shape->height);
    for (uint64_t y = 0; y < shape->height; ++y) std::memcpy(&tight[y * row], px + y * shape->stride, row);
    px = tight.data();
  }
  // Copies the four bytes, as the pixel data need not be aligned for a 32-bit read.
  auto at = [px](uint64_t i) {
    uint32_t v;
    std::memcpy(&v, px + i * 4, 4);
    return v;
  };
  const std::size_t rgba_size = kRgbaHeaderSize + row * shape->height;
  // Reaching the limit means refusal: a `max_size` of 100 gives 101, so 100 bytes still pass,
  // while a larger cap demands fewer bytes than RGBA.
  const std::size_t limit = max_size < rgba_size ? max_size + 1 : rgba_size;
  Bytes out;
  out.reserve(limit / 8);
  out.resize(kRunsHeaderSize);
  write_rgba_header(out.data(), uint32_t(shape->width), uint32_t(shape->height), uint32_t(row));
  std::memcpy(out.data(), "MPXE", 4);
  uint64_t literal = 0;  // where the pixels not yet written start
  auto flush_literal = [&](uint64_t end) {
    if (end == literal) return;
    put_le32(out, uint32_t(end - literal));
    out.insert(out.end(), px + literal * 4, px + end * 4);
  };
  for (uint64_t i = 0; i < count;) {
    const uint32_t v = at(i);
    uint64_t j = i + 1;
    while (j < count && at(j) == v) ++j;
    // Shorter runs leave `literal` where it is, so their pixels join the next literal token.
    if (j - i >= kMinRun) {
      flush_literal(i);
      // Five equal pixels give 0x80000005 and one pixel: 8 bytes for 20.
      put_le32(out, kRunBit | uint32_t(j - i));
      out.insert(out.end(), px + i * 4, px + i * 4 + 4);
      literal = j;
      if (out.size() >= limit) return std::nullopt;
    }
    i = j;
  }
  flush_literal(count);
  if (out.size() >= limit) return std::nullopt;
  return out;
}

bool accepts_runs(std::string_view accept) { return accepts_type(accept, kRunsContentType); }

}  // namespace kv
