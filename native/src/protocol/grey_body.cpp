#include "protocol/grey_body.h"

#include <cstring>

#include "pdf/rgba_body.h"

namespace kv {

namespace {

uint32_t read_le32(const uint8_t* at) {
  return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<Bytes> grey_body_from_rgba(const Bytes& rgba) {
  if (rgba.size() < kRgbaHeaderSize || std::memcmp(rgba.data(), "MPXR", 4) != 0) return std::nullopt;
  const uint64_t width = read_le32(rgba.data() + 4), height = read_le32(rgba.data() + 8);
  const uint64_t stride = read_le32(rgba.data() + 12);
  if (width == 0 || height == 0 || stride < width * 4 || rgba.size() - kRgbaHeaderSize < stride * height)
    return std::nullopt;
  const uint64_t grey_stride = (width + 3) / 4 * 4;
  Bytes out(kGreyHeaderSize + grey_stride * height);
  write_rgba_header(out.data(), uint32_t(width), uint32_t(height), uint32_t(grey_stride));
  std::memcpy(out.data(), "MPXG", 4);
  for (uint64_t y = 0; y < height; ++y) {
    const uint8_t* src = rgba.data() + kRgbaHeaderSize + y * stride;
    uint8_t* dst = out.data() + kGreyHeaderSize + y * grey_stride;
    for (uint64_t x = 0; x < width; ++x) {
      const uint8_t* px = src + x * 4;
      if (px[0] != px[1] || px[1] != px[2] || px[3] != 255) return std::nullopt;
      dst[x] = px[0];
    }
    for (uint64_t x = width; x < grey_stride; ++x) dst[x] = dst[width - 1];
  }
  return out;
}

bool accepts_grey(std::string_view accept) {
  while (!accept.empty()) {
    auto comma = accept.find(',');
    std::string_view range = accept.substr(0, comma);
    accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
    if (same_ignoring_case(trimmed(range.substr(0, range.find(';'))), kGreyContentType)) return true;
  }
  return false;
}

}  // namespace kv
