// The body of a custom-scheme response, read by WebKit in pieces it can pass on cheaply.
// WebKit reads a scheme's response stream 8 KiB at a time and sends each piece to the web
// process as one message; a message over 4 KiB goes through a shared-memory segment of its own,
// created, mapped and unmapped each time (a TLB flush on every core), which made a 17 MB page
// image arrive more slowly over the scheme than over loopback HTTP. Pieces that keep each
// message under 4 KiB travel over the socket itself.
#pragma once

#include <gio/gio.h>

#include <cstddef>

namespace kv {

// The most bytes one read answers: WebKit's 4 KiB message limit less room for its header.
inline constexpr std::size_t kSchemeBodyPiece = 4096 - 256;

// A new input stream over `bytes` (referenced, never copied), answering each read with at most
// `piece` bytes (at least 1). The caller owns the stream. An asynchronous read completes on a
// later main-loop iteration, as a memory stream's does.
GInputStream* scheme_body_stream_new(GBytes* bytes, std::size_t piece = kSchemeBodyPiece);

}  // namespace kv
