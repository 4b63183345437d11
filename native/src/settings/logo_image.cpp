#include "settings/logo_image.h"

#include <gif_lib.h>

#include <cstring>
#include <memory>
#include <opencv2/imgcodecs.hpp>
#include <vector>

namespace kv {

namespace {

uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
uint32_t le24(std::string_view b, std::size_t at) { return le16(b, at) | (static_cast<uint8_t>(b[at + 2]) << 16); }

bool starts_with(std::string_view b, std::string_view prefix, std::size_t at = 0) {
  return b.size() >= at + prefix.size() && b.compare(at, prefix.size(), prefix) == 0;
}

const char* format_name(ImageFormat f) {
  switch (f) {
    case ImageFormat::Png: return "PNG";
    case ImageFormat::Jpeg: return "JPEG";
    case ImageFormat::WebP: return "WebP";
    case ImageFormat::Bmp: return "BMP";
    case ImageFormat::Gif: return "GIF";
  }
  return "image";
}

Unexpected<std::string> truncated(ImageFormat f) {
  return unexpected(std::string(format_name(f)) + " header is truncated");
}

Expected<ImageSize, std::string> jpeg_size(std::string_view b) {
  std::size_t i = 2;
  while (i + 1 < b.size()) {
    if (static_cast<uint8_t>(b[i]) != 0xff) return unexpected(std::string("JPEG marker expected"));
    uint8_t m = static_cast<uint8_t>(b[i + 1]);
    if (m == 0xff) {  // fill byte
      ++i;
      continue;
    }
    i += 2;
    if (m == 0x01 || (m >= 0xd0 && m <= 0xd8)) continue;  // markers without a length
    if (i + 2 > b.size()) break;
    uint32_t len = be16(b, i);
    if (len < 2) return unexpected(std::string("JPEG segment length is invalid"));
    bool sof = m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
    if (sof) {
      if (i + 7 > b.size()) break;
      return ImageSize{be16(b, i + 5), be16(b, i + 3)};
    }
    if (m == 0xda || m == 0xd9) return unexpected(std::string("JPEG has no frame header"));
    i += len;
  }
  return truncated(ImageFormat::Jpeg);
}

Expected<ImageSize, std::string> webp_size(std::string_view b) {
  if (starts_with(b, "VP8 ", 12)) {
    if (b.size() < 30) return truncated(ImageFormat::WebP);
    return ImageSize{le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff};
  }
  if (starts_with(b, "VP8L", 12)) {
    if (b.size() < 25) return truncated(ImageFormat::WebP);
    uint32_t bits = le32(b, 21);
    return ImageSize{(bits & 0x3fff) + 1ull, ((bits >> 14) & 0x3fff) + 1ull};
  }
  if (starts_with(b, "VP8X", 12)) {
    if (b.size() < 30) return truncated(ImageFormat::WebP);
    return ImageSize{le24(b, 24) + 1ull, le24(b, 27) + 1ull};
  }
  return unexpected(std::string("WebP has no image chunk"));
}

Expected<ImageSize, std::string> bmp_size(std::string_view b) {
  if (b.size() < 26) return truncated(ImageFormat::Bmp);
  uint32_t header = le32(b, 14);
  if (header == 12) return ImageSize{le16(b, 18), le16(b, 20)};
  auto w = static_cast<int32_t>(le32(b, 18));
  auto h = static_cast<int32_t>(le32(b, 22));
  if (w < 0) return unexpected(std::string("BMP width is negative"));
  return ImageSize{static_cast<uint64_t>(w), h < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(h)) : static_cast<uint64_t>(h)};
}

// Bytes per decoded pixel, at most: four channels of the format's widest sample.
uint64_t bytes_per_pixel(ImageFormat f, std::string_view b) {
  if (f == ImageFormat::Png && b.size() > 24 && static_cast<uint8_t>(b[24]) == 16) return 8;
  return 4;
}

Expected<std::monostate, std::string> check_limits(const ImageSize& s, uint64_t bpp) {
  if (s.width == 0 || s.height == 0) return unexpected(std::string("image has zero width or height"));
  // 65535 x 65535 x 8 still fits in 64 bits, so the product cannot overflow.
  if (s.width * s.height * bpp > kMaxDecodedImageBytes)
    return unexpected("image of " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                      " pixels exceeds the decoding memory limit");
  return std::monostate{};
}

// giflib reads from memory through this cursor.
struct GifSource {
  std::string_view bytes;
  std::size_t at = 0;
};

int read_gif_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int err = 0;
    DGifCloseFile(gif, &err);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

std::string gif_error(int code) {
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text ? text : "decoding failed");
}

// The first frame, placed at its offset on a transparent canvas of the logical screen's size.
Expected<DecodedImage, std::string> decode_gif(std::string_view bytes) {
  GifSource src{bytes};
  int err = 0;
  GifHandle gif(DGifOpen(&src, read_gif_bytes, &err));
  if (!gif) return unexpected(gif_error(err));
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return unexpected(gif_error(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) return unexpected(std::string("GIF holds no image"));
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return unexpected(gif_error(gif->Error));
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return unexpected(gif_error(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return unexpected(gif_error(gif->Error));
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0) return unexpected(std::string("image has zero width or height"));
    auto limit = check_limits({static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height)}, 4);
    if (!limit) return unexpected(limit.error());
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return unexpected(std::string("GIF has no colour table"));
    int cw = gif->SWidth > 0 ? gif->SWidth : d.Width;
    int ch = gif->SHeight > 0 ? gif->SHeight : d.Height;
    DecodedImage out{cv::Mat(ch, cw, CV_8UC4, cv::Scalar(0, 0, 0, 0))};
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    auto put_row = [&](int row) {
      int y = d.Top + row;
      if (y < 0 || y >= ch) return;
      auto* px = out.pixels.ptr<uint8_t>(y);
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x;
        int index = line[static_cast<std::size_t>(x)];
        if (cx < 0 || cx >= cw || index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* p = px + 4 * cx;
        p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red, p[3] = 255;
      }
    };
    auto read_row = [&](int row) -> bool {
      if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return false;
      put_row(row);
      return true;
    };
    if (d.Interlace) {
      static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = start[pass]; row < d.Height; row += step[pass])
          if (!read_row(row)) return unexpected(gif_error(gif->Error));
    } else {
      for (int row = 0; row < d.Height; ++row)
        if (!read_row(row)) return unexpected(gif_error(gif->Error));
    }
    return out;
  }
}

}  // namespace

std::optional<ImageFormat> detect_image_format(std::string_view b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (starts_with(b, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return ImageFormat::Gif;
  if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return ImageFormat::WebP;
  if (starts_with(b, "BM")) return ImageFormat::Bmp;
  return std::nullopt;
}

Expected<ImageSize, std::string> declared_image_size(ImageFormat f, std::string_view b) {
  switch (f) {
    case ImageFormat::Png:
      if (b.size() < 24 || !starts_with(b, "IHDR", 12)) return truncated(f);
      return ImageSize{be32(b, 16), be32(b, 20)};
    case ImageFormat::Jpeg: return jpeg_size(b);
    case ImageFormat::WebP: return webp_size(b);
    case ImageFormat::Bmp: return bmp_size(b);
    case ImageFormat::Gif:
      if (b.size() < 10) return truncated(f);
      return ImageSize{le16(b, 6), le16(b, 8)};
  }
  return truncated(f);
}

Expected<DecodedImage, std::string> decode_logo_image(std::string_view bytes) {
  auto format = detect_image_format(bytes);
  if (!format) return unexpected(std::string("The image format could not be determined"));
  auto size = declared_image_size(*format, bytes);
  if (!size) return unexpected(size.error());
  // A GIF's logical screen may be declared larger than its frames; its frames are checked too.
  if (auto ok = check_limits(*size, bytes_per_pixel(*format, bytes)); !ok) return unexpected(ok.error());
  if (*format == ImageFormat::Gif) return decode_gif(bytes);
  try {
    cv::Mat raw(1, static_cast<int>(bytes.size()), CV_8U, const_cast<char*>(bytes.data()));
    DecodedImage out{cv::imdecode(raw, cv::IMREAD_UNCHANGED)};
    if (out.pixels.empty()) return unexpected(std::string(format_name(*format)) + " data is corrupt or unsupported");
    return out;
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  }
}

Expected<std::string, std::string> encode_png(const DecodedImage& image) {
  try {
    std::vector<uint8_t> buf;
    if (!cv::imencode(".png", image.pixels, buf)) return unexpected(std::string("PNG encoding failed"));
    return std::string(buf.begin(), buf.end());
  } catch (const std::exception& e) {
    return unexpected(std::string(e.what()));
  }
}

}  // namespace kv
