// Small images made in memory for the logo tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace kv::test {

// A BGR test card of the given size encoded by OpenCV (".png", ".jpg", ".webp", ".bmp").
inline std::string encoded_image(const std::string& ext, int width, int height) {
  cv::Mat m(height, width, CV_8UC3, cv::Scalar(20, 140, 230));
  std::vector<uint8_t> buf;
  cv::imencode(ext, m, buf);
  return std::string(buf.begin(), buf.end());
}

// A GIF whose logical screen is screen_w x screen_h holding one frame of frame_w x frame_h at
// (left, top), every pixel colour index 1 (red) of a two-colour table. LZW codes are written with
// a clear code before each pixel, so every code stays three bits wide.
inline std::string gif_image(int screen_w, int screen_h, int left, int top, int frame_w, int frame_h) {
  auto u16 = [](std::string& s, int v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>((v >> 8) & 0xff);
  };
  std::string g = "GIF89a";
  u16(g, screen_w);
  u16(g, screen_h);
  g += "\x80";  // global colour table of 2 entries
  g += std::string("\x00\x00", 2);
  g += std::string("\x00\x00\x00\xff\x00\x00", 6);
  g += ",";
  u16(g, left);
  u16(g, top);
  u16(g, frame_w);
  u16(g, frame_h);
  g += std::string("\x00", 1);
  g += "\x02";  // minimum code size
  std::string data;
  uint32_t acc = 0;
  int bits = 0;
  auto code = [&](uint32_t c) {
    acc |= c << bits;
    bits += 3;
    while (bits >= 8) {
      data += static_cast<char>(acc & 0xff);
      acc >>= 8;
      bits -= 8;
    }
  };
  for (int i = 0; i < frame_w * frame_h; ++i) {
    code(4);
    code(1);
  }
  code(5);
  if (bits) data += static_cast<char>(acc & 0xff);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    std::size_t n = std::min<std::size_t>(255, data.size() - at);
    g += static_cast<char>(n);
    g += data.substr(at, n);
  }
  g += std::string("\x00", 1);
  g += ";";
  return g;
}

// A PNG signature and IHDR that declare a size, with no image data behind them.
inline std::string png_header_only(uint32_t width, uint32_t height) {
  std::string s("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR", 16);
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xff);
  s += std::string("\x08\x02\x00\x00\x00\x00\x00\x00\x00", 9);
  return s;
}

}  // namespace kv::test
