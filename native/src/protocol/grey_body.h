// A page image with no colour, one byte a pixel: a quarter of the RGBA body's bytes to hand to
// the web view and to upload. Answered only to a request whose Accept lists it, and only when
// every pixel of the RGBA body is grey and opaque, so the grey body stands for it exactly.
#pragma once

#include <optional>
#include <string_view>

#include "core/app_state.h"

namespace kv {

inline constexpr const char* kGreyContentType = "application/x-korvanel-grey";

// The bytes "MPXG", then width, height and row stride as little-endian 32-bit unsigned integers,
// then stride * height bytes. The stride is the width rounded up to a multiple of 4 (WebGL's row
// alignment, so the rows upload as they are); a row's padding repeats its last pixel, so sampling
// at the image's edge never blends in another value.
inline constexpr std::size_t kGreyHeaderSize = 16;

// The grey body of an RgbaBody whose pixels all have r == g == b and alpha 255; nothing when one
// does not (the check stops at the first such pixel) or the RgbaBody is malformed.
std::optional<Bytes> grey_body_from_rgba(const Bytes& rgba_body);

// Whether an Accept header's value lists the grey type (parameters and case aside).
bool accepts_grey(std::string_view accept);

}  // namespace kv
