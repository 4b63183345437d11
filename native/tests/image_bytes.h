// Small images made in memory for the logo tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <webp/encode.h>
#include <zlib.h>

#include "settings/logo_image.h"

namespace kv::test {

// An RGB test card of the given size, all one colour.
inline DecodedImage test_card(int width, int height) {
  DecodedImage card{static_cast<uint32_t>(width), static_cast<uint32_t>(height), 3, 8, {}};
  for (int i = 0; i < width * height; ++i) card.pixels.insert(card.pixels.end(), {230, 140, 20});
  return card;
}

inline std::string jpeg_bytes(const DecodedImage& card, bool progressive = false) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = card.width;
  c.image_height = card.height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(card.pixels.data()) + c.next_scanline * card.width * 3;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<char*>(out), size);
  std::free(out);
  return bytes;
}

// A progressive JPEG whose last scan comes `repeats` more times: each repeat is a few bytes and
// makes the decoder go over the whole image again.
inline std::string repeated_scans_jpeg(const DecodedImage& card, int repeats) {
  std::string bytes = jpeg_bytes(card, true);
  const std::size_t last_scan = bytes.rfind("\xff\xda"), end = bytes.size() - 2;  // the file ends with FF D9
  const std::string scan = bytes.substr(last_scan, end - last_scan);
  std::string out = bytes.substr(0, end);
  for (int i = 0; i < repeats; ++i) out += scan;
  return out + "\xff\xd9";
}

inline std::string webp_bytes(const DecodedImage& card) {
  uint8_t* out = nullptr;
  std::size_t size = WebPEncodeRGB(card.pixels.data(), static_cast<int>(card.width), static_cast<int>(card.height),
                                   static_cast<int>(card.width * 3), 90, &out);
  std::string bytes(reinterpret_cast<char*>(out), size);
  WebPFree(out);
  return bytes;
}

// A bottom-up 24-bit BMP with a BITMAPINFOHEADER.
inline std::string bmp_bytes(const DecodedImage& card) {
  auto u32 = [](std::string& s, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) s += static_cast<char>((v >> shift) & 0xff);
  };
  const uint32_t row = (card.width * 3 + 3) / 4 * 4;
  std::string b = "BM";
  u32(b, 54 + row * card.height);
  u32(b, 0);
  u32(b, 54);
  u32(b, 40);
  u32(b, card.width);
  u32(b, card.height);
  u32(b, 1 | (24 << 16));  // planes, bits per pixel
  for (int i = 0; i < 6; ++i) u32(b, 0);
  for (uint32_t y = card.height; y-- > 0;) {
    for (uint32_t x = 0; x < card.width; ++x) {
      const uint8_t* p = card.pixels.data() + (y * card.width + x) * 3;
      b += static_cast<char>(p[2]), b += static_cast<char>(p[1]), b += static_cast<char>(p[0]);
    }
    b.append(row - card.width * 3, '\0');
  }
  return b;
}

// The test card encoded as ".png", ".jpg", ".webp" or ".bmp".
inline std::string encoded_image(const std::string& ext, int width, int height) {
  DecodedImage card = test_card(width, height);
  if (ext == ".jpg") return jpeg_bytes(card);
  if (ext == ".webp") return webp_bytes(card);
  if (ext == ".bmp") return bmp_bytes(card);
  return encode_png(card).value();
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

// A PNG chunk: length, type, data and CRC.
inline std::string png_chunk(const std::string& type, const std::string& data) {
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
  };
  const std::string body = type + data;
  return be32(static_cast<uint32_t>(data.size())) + body +
         be32(static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// A valid 1 x 1 RGB PNG whose one compressed stream holds `extra` zero bytes after the pixel's row.
inline std::string png_with_trailing_data(std::size_t extra) {
  const std::string ihdr("\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00", 13);
  const std::string raw = std::string(4, '\0') + std::string(extra, '\0');
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string idat(size, '\0');
  compress2(reinterpret_cast<Bytef*>(idat.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 9);
  idat.resize(size);
  return std::string("\x89PNG\r\n\x1a\n", 8) + png_chunk("IHDR", ihdr) + png_chunk("IDAT", idat) + png_chunk("IEND", "");
}

}  // namespace kv::test
