// A page image as runs of equal pixels: a drawing is mostly white paper, so its first image
// travels in a small part of the RGBA body's bytes (a letter page of text about a twentieth) and
// is unpacked exactly. Answered only to a request whose Accept lists it, and only when it is the
// smaller body.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/app_state.h"

namespace kv {

inline constexpr const char* kRunsContentType = "application/x-korvanel-rgba-runs";

// The bytes "MPXE", then width, height and the unpacked row stride (width * 4) as little-endian
// 32-bit unsigned integers, then tokens until width * height pixels, row after row, are told. A
// token is a little-endian 32-bit word n: with its top bit clear, n pixels of 4 bytes RGBA
// follow; with it set, one pixel follows, standing for n - 2^31 equal pixels. No token is empty.
inline constexpr std::size_t kRunsHeaderSize = 16;

// Fewer equal pixels than this go among the literal pixels: as a run they save too little.
inline constexpr uint64_t kMinRun = 4;

// The runs body of a well-formed RgbaBody, when it is smaller and at most `max_size` bytes;
// nothing otherwise (the encoding stops once it has grown past either).
std::optional<Bytes> runs_body_from_rgba(const Bytes& rgba_body, std::size_t max_size = SIZE_MAX);

bool accepts_runs(std::string_view accept);

}  // namespace kv
