// The window's scheme response body: every byte arrives, in pieces no larger than asked for nor
// than the piece limit, an asynchronous read never completes inside the call that asked for it,
// and a cancelled read fails as cancelled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/scheme_body_stream.h"

namespace kv {
namespace {

struct Unref {
  void operator()(gpointer p) const { g_object_unref(p); }
};
using StreamPtr = std::unique_ptr<GInputStream, Unref>;

std::string body_of(std::size_t size) {
  std::string s(size, '\0');
  for (std::size_t i = 0; i < size; i++) s[i] = static_cast<char>(i * 131 + i / 251);
  return s;
}

StreamPtr stream_over(const std::string& body, std::size_t piece) {
  GBytes* bytes = g_bytes_new(body.data(), body.size());
  StreamPtr s(scheme_body_stream_new(bytes, piece));
  g_bytes_unref(bytes);
  return s;
}

struct AsyncReads {
  AsyncReads(GInputStream* s, std::size_t asked) : stream(s), buffer(asked) {}
  GInputStream* stream;
  std::vector<char> buffer;
  std::string got;
  std::vector<gssize> sizes;
  bool in_call = false;
  bool completed_in_call = false;
  bool done = false;
  GError* error = nullptr;

  void next() {
    in_call = true;
    g_input_stream_read_async(stream, buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, nullptr, on_read, this);
    in_call = false;
  }
  static void on_read(GObject* source, GAsyncResult* result, gpointer p) {
    auto* r = static_cast<AsyncReads*>(p);
    r->completed_in_call = r->completed_in_call || r->in_call;
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &r->error);
    r->sizes.push_back(n);
    if (n <= 0) {
      r->done = true;
      return;
    }
    r->got.append(r->buffer.data(), static_cast<std::size_t>(n));
    r->next();
  }
};

TEST(SchemeBodyStream, ReadsEveryByteInPiecesOfAtMostTheLimit) {
  struct Case {
    std::size_t size, piece, asked;
  };
  for (Case c : {Case{0, 3840, 8192}, Case{1, 3840, 8192}, Case{3839, 3840, 8192}, Case{3840, 3840, 8192},
                 Case{3841, 3840, 8192}, Case{3 * 3840 + 17, 3840, 8192}, Case{1000, 3840, 100}, Case{50, 0, 8}}) {
    SCOPED_TRACE("size " + std::to_string(c.size) + ", piece " + std::to_string(c.piece) + ", asked " + std::to_string(c.asked));
    std::string body = body_of(c.size);
    const std::size_t limit = std::min(std::max<std::size_t>(c.piece, 1), c.asked);

    StreamPtr async = stream_over(body, c.piece);
    AsyncReads reads(async.get(), c.asked);
    reads.next();
    while (!reads.done) g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(reads.error, nullptr);
    EXPECT_FALSE(reads.completed_in_call);
    EXPECT_EQ(reads.got, body);
    EXPECT_EQ(reads.sizes.back(), 0);
    for (gssize n : reads.sizes) EXPECT_LE(static_cast<std::size_t>(n), limit);
    EXPECT_EQ(reads.sizes.size(), (c.size + limit - 1) / limit + 1);

    StreamPtr sync = stream_over(body, c.piece);
    std::string got;
    std::vector<char> buffer(c.asked);
    for (gssize n; (n = g_input_stream_read(sync.get(), buffer.data(), buffer.size(), nullptr, nullptr)) > 0;) {
      EXPECT_LE(static_cast<std::size_t>(n), limit);
      got.append(buffer.data(), static_cast<std::size_t>(n));
    }
    EXPECT_EQ(got, body);
  }
}

TEST(SchemeBodyStream, CancelledReadFailsAsCancelled) {
  StreamPtr stream = stream_over(body_of(10000), kSchemeBodyPiece);
  GCancellable* cancel = g_cancellable_new();
  g_cancellable_cancel(cancel);
  struct Outcome {
    bool done = false;
    gssize n = 0;
    GError* error = nullptr;
  } outcome;
  std::vector<char> buffer(8192);
  g_input_stream_read_async(
      stream.get(), buffer.data(), buffer.size(), G_PRIORITY_DEFAULT, cancel,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        auto* o = static_cast<Outcome*>(p);
        o->n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &o->error);
        o->done = true;
      },
      &outcome);
  while (!outcome.done) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(outcome.n, -1);
  ASSERT_NE(outcome.error, nullptr);
  EXPECT_TRUE(g_error_matches(outcome.error, G_IO_ERROR, G_IO_ERROR_CANCELLED));
  g_error_free(outcome.error);
  g_object_unref(cancel);
}

}  // namespace
}  // namespace kv
