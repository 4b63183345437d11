/*
 * Recognises an image by its leading bytes, reads the size its header declares, compares that with
 * the decoding limit, and only then decodes it to packed 8- or 16-bit pixels. PNG and JPEG go
 * through the C codecs, GIF through giflib, WebP through libwebp, and BMP is decoded here. All of
 * them yield the same DecodedImage, which encode_png can turn into PNG bytes. Failures come back
 * as message text, and library memory is released or copied into standard containers before a
 * result is returned.
 */
#include "settings/logo_image.h"

#include <gif_lib.h>
#include <webp/decode.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "settings/logo_codecs.h"

namespace kv {

namespace {

// The byte readers do not check bounds; callers test the size first. The casts to uint8_t matter
// where char is signed, since a byte such as 0xff would otherwise be extended to a negative int.
// Bytes 01 2c read as 300.
uint32_t be16(std::string_view b, std::size_t at) {
  return (static_cast<uint8_t>(b[at]) << 8) | static_cast<uint8_t>(b[at + 1]);
}
uint32_t be32(std::string_view b, std::size_t at) { return (be16(b, at) << 16) | be16(b, at + 2); }
uint32_t le16(std::string_view b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8);
}
uint32_t le32(std::string_view b, std::size_t at) { return le16(b, at) | (le16(b, at + 2) << 16); }
uint32_t le24(std::string_view b, std::size_t at) { return le16(b, at) | (static_cast<uint8_t>(b[at + 2]) << 16); }

// The size test comes first because compare throws when `at` lies past the end; input that is too
// short simply does not match.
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

// Walks the marker segments from just after the two-byte start marker until a frame header gives
// the size. No pixel data is read, and running out of bytes ends in the truncated error.
Expected<ImageSize, std::string> jpeg_size(std::string_view b) {
  std::size_t i = 2;
  while (i + 1 < b.size()) {
    if (static_cast<uint8_t>(b[i]) != 0xff) return unexpected(std::string("JPEG marker expected"));
    uint8_t m = static_cast<uint8_t>(b[i + 1]);
    // Advances one byte only, so the second 0xff is examined again as the possible start of the
    // marker.
    if (m == 0xff) {  // fill byte
      ++i;
      continue;
    }
    i += 2;
    if (m == 0x01 || (m >= 0xd0 && m <= 0xd8)) continue;  // markers without a length
    if (i + 2 > b.size()) break;
    uint32_t len = be16(b, i);
    if (len < 2) return unexpected(std::string("JPEG segment length is invalid"));
    // The range c0 to cf holds the frame headers except c4, c8 and cc, which are Huffman tables, a
    // reserved marker and arithmetic conditioning.
    bool sof = m >= 0xc0 && m <= 0xcf && m != 0xc4 && m != 0xc8 && m != 0xcc;
    if (sof) {
      if (i + 7 > b.size()) break;
      // `i` is at the length field: two length bytes and one precision byte come before the
      // height, and the width follows it, hence the swapped order.
      return ImageSize{be16(b, i + 5), be16(b, i + 3)};
    }
    // Scan data or the end of the image before any frame header means that no size can follow.
    if (m == 0xda || m == 0xd9) return unexpected(std::string("JPEG has no frame header"));
    // The length counts its own two bytes, so this lands on the next marker: a 16-byte segment
    // whose length is at 4 leads to 20.
    i += len;
  }
  return truncated(ImageFormat::Jpeg);
}

// The first chunk's type at offset 12 decides where the size is and how it is packed.
Expected<ImageSize, std::string> webp_size(std::string_view b) {
  if (starts_with(b, "VP8 ", 12)) {
    if (b.size() < 30) return truncated(ImageFormat::WebP);
    // The upper two bits of each field are a scaling hint, so only the lower 14 are size.
    return ImageSize{le16(b, 26) & 0x3fff, le16(b, 28) & 0x3fff};
  }
  if (starts_with(b, "VP8L", 12)) {
    if (b.size() < 25) return truncated(ImageFormat::WebP);
    uint32_t bits = le32(b, 21);
    // Width and height are stored less one in 14 bits each: 0x18c0c7 holds 199 and 99, so the
    // image is 200 x 100.
    return ImageSize{(bits & 0x3fff) + 1ull, ((bits >> 14) & 0x3fff) + 1ull};
  }
  if (starts_with(b, "VP8X", 12)) {
    if (b.size() < 30) return truncated(ImageFormat::WebP);
    // The canvas size is stored less one in two 24-bit fields; 1ull makes the sum 64 bits wide.
    return ImageSize{le24(b, 24) + 1ull, le24(b, 27) + 1ull};
  }
  return unexpected(std::string("WebP has no image chunk"));
}

Expected<ImageSize, std::string> bmp_size(std::string_view b) {
  // 26 bytes cover the size fields of both header kinds, the longer one ending at 22 + 4.
  if (b.size() < 26) return truncated(ImageFormat::Bmp);
  uint32_t header = le32(b, 14);
  // The 12-byte header has unsigned 16-bit sizes, later ones signed 32-bit.
  if (header == 12) return ImageSize{le16(b, 18), le16(b, 20)};
  auto w = static_cast<int32_t>(le32(b, 18));
  auto h = static_cast<int32_t>(le32(b, 22));
  if (w < 0) return unexpected(std::string("BMP width is negative"));
  // A negative height marks rows stored top to bottom; its magnitude is the size. Widening before
  // the negation keeps -2147483648 from overflowing.
  return ImageSize{static_cast<uint64_t>(w), h < 0 ? static_cast<uint64_t>(-static_cast<int64_t>(h)) : static_cast<uint64_t>(h)};
}

// Bytes per decoded pixel, at most: four channels of the format's widest sample.
uint64_t bytes_per_pixel(ImageFormat f, std::string_view b) {
  // Byte 24 is the bit depth in IHDR. 16-bit samples stay 16 bits when decoded, so four channels
  // can take 8 bytes.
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
  // Never passes bytes.size(), so the remaining length in read_gif_bytes cannot wrap.
  std::size_t at = 0;
};

// At the end of the data it returns fewer bytes than asked for, which giflib treats as a read
// error; a cut-off file therefore fails instead of reading past the view.
int read_gif_bytes(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(n), src->bytes.size() - src->at);
  std::memcpy(out, src->bytes.data() + src->at, take);
  src->at += take;
  return static_cast<int>(take);
}

// Closes the giflib handle on every way out of decode_gif, including the early error returns.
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
  // -1 matches no colour index, so every pixel counts as opaque until an extension says otherwise.
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) return unexpected(gif_error(gif->Error));
    if (type == TERMINATE_RECORD_TYPE) return unexpected(std::string("GIF holds no image"));
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) return unexpected(gif_error(gif->Error));
      // ext[0] is the block's length, ext[1] its flags with bit 0 for transparency, and ext[4] the
      // transparent index; the length test makes sure that ext[4] belongs to the block.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) transparent = ext[4];
      // The remaining sub-blocks must be consumed before the next record can be read; giflib sets
      // `ext` to null at the end of the chain.
      while (ext) {
        if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) return unexpected(gif_error(gif->Error));
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) return unexpected(gif_error(gif->Error));
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0) return unexpected(std::string("image has zero width or height"));
    // The frame has its own size, separate from the logical screen checked earlier, and the line
    // buffer below is sized from it.
    auto limit = check_limits({static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height)}, 4);
    if (!limit) return unexpected(limit.error());
    // A frame's own colour table takes precedence over the global one.
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return unexpected(std::string("GIF has no colour table"));
    int cw = gif->SWidth > 0 ? gif->SWidth : d.Width;
    int ch = gif->SHeight > 0 ? gif->SHeight : d.Height;
    // The zero fill is what makes the canvas transparent: pixels that put_row skips keep alpha 0.
    DecodedImage out{static_cast<uint32_t>(cw), static_cast<uint32_t>(ch), 4, 8,
                     std::vector<uint8_t>(static_cast<std::size_t>(cw) * static_cast<std::size_t>(ch) * 4, 0)};
    std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
    // Clips the frame to the canvas. With a canvas 10 wide, Left = 8 and Width = 4, the first two
    // pixels land in columns 8 and 9 and the others are dropped.
    auto put_row = [&](int row) {
      int y = d.Top + row;
      if (y < 0 || y >= ch) return;
      uint8_t* px = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(cw) * 4;
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x;
        int index = line[static_cast<std::size_t>(x)];
        // An index beyond the colour table is skipped like a transparent one, which also keeps the
        // lookup below in bounds.
        if (cx < 0 || cx >= cw || index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* p = px + 4 * cx;
        p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
      }
    };
    // Every line has to be read even if it falls outside the canvas, because the compressed data
    // is one continuous stream; clipping happens afterwards.
    auto read_row = [&](int row) -> bool {
      if (DGifGetLine(gif.get(), line.data(), d.Width) == GIF_ERROR) return false;
      put_row(row);
      return true;
    };
    if (d.Interlace) {
      // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4, then
      // 2, 6, then 1, 3, 5, 7, 9.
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

using CDecoder = int (*)(const unsigned char*, std::size_t, logo_pixels*, char*, std::size_t);

// Adapts a C decoder to DecodedImage. On failure the decoder has freed its own buffer, so only the
// message is taken.
Expected<DecodedImage, std::string> decode_with(CDecoder decode, std::string_view bytes) {
  logo_pixels px{};
  char error[256] = "";
  if (!decode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &px, error, sizeof error))
    return unexpected(std::string(error));
  // Takes over the malloc'd block at once, so it is freed even if building the vector throws.
  std::unique_ptr<unsigned char, decltype(&std::free)> data(px.data, &std::free);
  // 100 x 50 RGB at 16 bits is 100 * 50 * 3 * 2 = 30,000 bytes.
  std::size_t size = static_cast<std::size_t>(px.width) * px.height * px.channels * (px.bits / 8);
  return DecodedImage{px.width, px.height, px.channels, px.bits, std::vector<uint8_t>(data.get(), data.get() + size)};
}

Expected<DecodedImage, std::string> decode_webp(std::string_view bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data, bytes.size(), &features) != VP8_STATUS_OK)
    return unexpected(std::string("WebP data is corrupt or unsupported"));
  // Alpha is kept only if the file has it, and the same flag picks the matching decode call below,
  // so stride and pixel layout agree.
  const int channels = features.has_alpha ? 4 : 3;
  DecodedImage out{static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height), channels, 8, {}};
  const std::size_t stride = static_cast<std::size_t>(features.width) * channels;
  // The buffer is sized before decoding because the Into functions write to the caller's memory
  // and return null if it is too small or the data is bad.
  out.pixels.resize(stride * static_cast<std::size_t>(features.height));
  uint8_t* done = features.has_alpha
                      ? WebPDecodeRGBAInto(data, bytes.size(), out.pixels.data(), out.pixels.size(), static_cast<int>(stride))
                      : WebPDecodeRGBInto(data, bytes.size(), out.pixels.data(), out.pixels.size(), static_cast<int>(stride));
  if (!done) return unexpected(std::string("WebP data is corrupt or unsupported"));
  return out;
}

// Uncompressed BMP (1, 4, 8 bits with a palette; 16, 24, 32 bits, with or without bit masks) as
// RGB, or RGBA when the file declares an alpha mask.
Expected<DecodedImage, std::string> decode_bmp(std::string_view b) {
  if (b.size() < 26) return truncated(ImageFormat::Bmp);
  const uint32_t data_at = le32(b, 10);
  const uint32_t header = le32(b, 14);
  const bool core = header == 12;
  if (!core && header < 40) return unexpected(std::string("BMP header size is not supported"));
  // Makes the fixed-offset reads below valid: up to byte 26 for the 12-byte header, up to byte 54
  // for the others.
  if (b.size() < 14 + static_cast<std::size_t>(core ? 12 : 40)) return truncated(ImageFormat::Bmp);
  const int64_t width = core ? le16(b, 18) : static_cast<int32_t>(le32(b, 18));
  const int64_t signed_height = core ? le16(b, 20) : static_cast<int32_t>(le32(b, 22));
  const uint32_t bpp = core ? le16(b, 24) : le16(b, 28);
  const uint32_t compression = core ? 0 : le32(b, 30);
  const bool top_down = signed_height < 0;
  const int64_t height = top_down ? -signed_height : signed_height;
  if (width <= 0 || height <= 0) return unexpected(std::string("image has zero width or height"));
  uint32_t masks[4] = {0, 0, 0, 0};
  if (compression == 3 || compression == 6) {  // bit fields, in the header or right after it
    // Headers of 56 bytes or more have room for a fourth, alpha mask, and compression 6 always
    // brings one.
    const int count = header >= 56 || compression == 6 ? 4 : 3;
    // The masks start 40 bytes into the header whatever its size: a header shorter than they
    // need does not make the file hold them.
    const std::size_t needed = std::max<std::size_t>(14 + static_cast<std::size_t>(header) + (header == 40 ? 16 : 0), 54 + 4 * count);
    if (b.size() < needed) return truncated(ImageFormat::Bmp);
    // Offset 54 is the 14-byte file header plus the 40 bytes before the masks; the order is red,
    // green, blue, alpha.
    for (int i = 0; i < count; ++i) masks[i] = le32(b, 54 + 4 * i);
  } else if (compression != 0) {
    return unexpected(std::string("BMP compression is not supported"));
  } else if (bpp == 16) {
    // Without masks, 16-bit pixels are 5-5-5, with the top bit unused.
    masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
  } else if (bpp == 32) {
    masks[0] = 0x00ff0000, masks[1] = 0x0000ff00, masks[2] = 0x000000ff;
  }
  if (header >= 108 && (compression == 3 || compression == 6)) masks[3] = le32(b, 66);
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return unexpected(std::string("BMP bit depth is not supported"));
  std::vector<std::array<uint8_t, 3>> palette;
  if (bpp <= 8) {
    const std::size_t at = 14 + header, entry = core ? 3 : 4;
    uint32_t colors = core ? 0 : le32(b, 46);
    // Zero means a full table, and a larger count is cut to what the bit depth can address: at 4
    // bits both 0 and 300 become 16.
    if (colors == 0 || colors > (1u << bpp)) colors = 1u << bpp;
    if (b.size() < at + entry * colors) return truncated(ImageFormat::Bmp);
    // Entries are stored blue, green, red and turned round here; the fourth byte of the longer
    // entries is ignored.
    for (uint32_t i = 0; i < colors; ++i)
      palette.push_back({static_cast<uint8_t>(b[at + entry * i + 2]), static_cast<uint8_t>(b[at + entry * i + 1]),
                         static_cast<uint8_t>(b[at + entry * i])});
  }
  const int channels = masks[3] ? 4 : 3;
  // Stored rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits are 15 bytes, so 16.
  const std::size_t row_bytes = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
  // Shows that every row lies within the file, so the pixel loop can read without checks, and does
  // so before the output is allocated. Testing data_at first keeps the subtraction from wrapping,
  // and dividing avoids a large product.
  if (data_at > b.size() || (b.size() - data_at) / row_bytes < static_cast<std::size_t>(height))
    return unexpected(std::string("BMP pixel data is truncated"));
  // Scales a masked field to 0..255 with rounding. For mask 0x7c00 a field of 16 gives (16 * 255 +
  // 15) / 31 = 132.
  auto channel = [](uint32_t v, uint32_t mask) -> uint8_t {
    // A missing mask yields full intensity, and it must return here because the loop below would
    // never find a set bit.
    if (!mask) return 255;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    uint32_t max = mask >> shift;
    return static_cast<uint8_t>((((v & mask) >> shift) * 255 + max / 2) / max);
  };
  DecodedImage out{static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels, 8, {}};
  out.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * channels);
  for (int64_t y = 0; y < height; ++y) {
    const std::size_t src = data_at + row_bytes * static_cast<std::size_t>(top_down ? y : height - 1 - y);
    uint8_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * channels;
    for (int64_t x = 0; x < width; ++x, dst += channels) {
      if (bpp <= 8) {
        // Pixels are packed from the high bits down. At 4 bits, x = 2 takes the high half of byte
        // 1 (shift 4) and x = 3 its low half (shift 0).
        const std::size_t bit = static_cast<std::size_t>(x) * bpp;
        const uint32_t index = (static_cast<uint8_t>(b[src + bit / 8]) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // A table may be shorter than the bit depth allows, so an index past it falls back to
        // entry 0, which always exists.
        const auto& c = index < palette.size() ? palette[index] : palette[0];
        dst[0] = c[0], dst[1] = c[1], dst[2] = c[2];
      } else if (bpp == 24) {
        const std::size_t at = src + 3 * static_cast<std::size_t>(x);
        // The file stores blue, green, red; the output is red, green, blue.
        dst[0] = static_cast<uint8_t>(b[at + 2]), dst[1] = static_cast<uint8_t>(b[at + 1]), dst[2] = static_cast<uint8_t>(b[at]);
      } else {
        const std::size_t at = src + bpp / 8 * static_cast<std::size_t>(x);
        const uint32_t v = bpp == 16 ? le16(b, at) : le32(b, at);
        for (int c = 0; c < channels; ++c) dst[c] = channel(v, masks[c]);
      }
    }
  }
  return out;
}

}  // namespace

// Judges by content alone, so a file with a misleading extension still reaches the right decoder.
std::optional<ImageFormat> detect_image_format(std::string_view b) {
  if (starts_with(b, "\x89PNG\r\n\x1a\n")) return ImageFormat::Png;
  if (starts_with(b, "\xff\xd8\xff")) return ImageFormat::Jpeg;
  if (starts_with(b, "GIF87a") || starts_with(b, "GIF89a")) return ImageFormat::Gif;
  // RIFF is a container shared with other formats such as WAV, so the WEBP tag at offset 8 is
  // needed too.
  if (starts_with(b, "RIFF") && starts_with(b, "WEBP", 8)) return ImageFormat::WebP;
  if (starts_with(b, "BM")) return ImageFormat::Bmp;
  return std::nullopt;
}

// Reads header fields only and does not vouch for the rest of the file; a GIF reports its logical
// screen, not its frame.
Expected<ImageSize, std::string> declared_image_size(ImageFormat f, std::string_view b) {
  switch (f) {
    case ImageFormat::Png:
      // IHDR must be the first chunk: after 8 signature and 4 length bytes its type is at 12, with
      // width and height at 16 and 20.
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

// The order matters: the limit is checked on the declared size before any decoder allocates pixels
// for it.
Expected<DecodedImage, std::string> decode_logo_image(std::string_view bytes) {
  auto format = detect_image_format(bytes);
  if (!format) return unexpected(std::string("The image format could not be determined"));
  auto size = declared_image_size(*format, bytes);
  if (!size) return unexpected(size.error());
  // A GIF's logical screen may be declared larger than its frames; its frames are checked too.
  if (auto ok = check_limits(*size, bytes_per_pixel(*format, bytes)); !ok) return unexpected(ok.error());
  switch (*format) {
    case ImageFormat::Gif: return decode_gif(bytes);
    case ImageFormat::WebP: return decode_webp(bytes);
    case ImageFormat::Bmp: return decode_bmp(bytes);
    case ImageFormat::Png: return decode_with(logo_decode_png, bytes);
    case ImageFormat::Jpeg: return decode_with(logo_decode_jpeg, bytes);
  }
  return unexpected(std::string("The image format could not be determined"));
}

Expected<std::string, std::string> encode_png(const DecodedImage& image) {
  // The const_cast is needed because logo_pixels is also the decoders' output type; the encoder
  // only reads through the pointer.
  logo_pixels in{image.width, image.height, image.channels, image.bits, const_cast<uint8_t*>(image.pixels.data())};
  // The encoder works out row positions from these fields and never sees the buffer's length, so a
  // shorter buffer would be read past its end. 200 x 100 RGBA at 8 bits needs exactly 80,000
  // bytes.
  if (image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * image.channels * (image.bits / 8))
    return unexpected(std::string("PNG: pixel buffer does not match the image size"));
  unsigned char* out = nullptr;
  std::size_t size = 0;
  char error[256] = "";
  if (!logo_encode_png(&in, &out, &size, error, sizeof error)) return unexpected(std::string(error));
  // Copied because the block comes from malloc and has to be released with free.
  std::string png(reinterpret_cast<char*>(out), size);
  std::free(out);
  return png;
}

}  // namespace kv
