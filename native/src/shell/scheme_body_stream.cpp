/*
 * Implements a GInputStream subclass that serves a GBytes block in limited pieces. Synchronous and
 * asynchronous reads both go through take, which copies the next bytes and advances the one offset
 * they share. GObject runs init first, then scheme_body_stream_new fills in the block and the
 * piece size, and finalize gives the block back.
 */
#include "shell/scheme_body_stream.h"

#include <algorithm>
#include <cstring>

namespace {

struct KvSchemeBodyStream {
  // The parent instance must stay the first member, because GObject casts between the two types by
  // address.
  GInputStream parent;
  GBytes* bytes;
  gsize offset;
  gsize piece;
};

struct KvSchemeBodyStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(KvSchemeBodyStream, kv_scheme_body_stream, G_TYPE_INPUT_STREAM)

KvSchemeBodyStream* self_of(gpointer p) { return reinterpret_cast<KvSchemeBodyStream*>(p); }

gsize take(KvSchemeBodyStream* s, void* buffer, gsize count) {
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(s->bytes, &size));
  // For 10000 bytes, pieces of 3840 and requests of 8192, the reads return 3840, 3840, 2320 and
  // then 0, the end of the stream. offset never exceeds size, so the subtraction cannot wrap.
  gsize n = std::min({count, size - s->offset, s->piece});
  if (n) std::memcpy(buffer, data + s->offset, n);
  s->offset += n;
  return n;
}

gssize read_sync(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable, GError** error) {
  if (g_cancellable_set_error_if_cancelled(cancellable, error)) return -1;
  return static_cast<gssize>(take(self_of(stream), buffer, count));
}

// The default would run each read on a worker thread; the bytes are at hand.
void read_async(GInputStream* stream, void* buffer, gsize count, int priority, GCancellable* cancellable,
                GAsyncReadyCallback callback, gpointer user_data) {
  GTask* task = g_task_new(stream, cancellable, callback, user_data);
  g_task_set_source_tag(task, reinterpret_cast<gpointer>(read_async));
  g_task_set_priority(task, priority);
  GError* error = nullptr;
  // The copy is done before this function returns; the task carries only the count or the error,
  // which it then owns.
  gssize n = read_sync(stream, buffer, count, cancellable, &error);
  if (n < 0) g_task_return_error(task, error);
  else g_task_return_int(task, n);
  g_object_unref(task);
}

gssize read_finish(GInputStream* stream, GAsyncResult* result, GError** error) {
  g_return_val_if_fail(g_task_is_valid(result, stream), -1);
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean close_sync(GInputStream*, GCancellable*, GError**) { return TRUE; }

void finalize(GObject* object) {
  g_bytes_unref(self_of(object)->bytes);
  // The parent's finalize comes last, as the instance must not be touched after it.
  G_OBJECT_CLASS(kv_scheme_body_stream_parent_class)->finalize(object);
}

void kv_scheme_body_stream_class_init(KvSchemeBodyStreamClass* klass) {
  G_OBJECT_CLASS(klass)->finalize = finalize;
  GInputStreamClass* in = G_INPUT_STREAM_CLASS(klass);
  in->read_fn = read_sync;
  in->read_async = read_async;
  in->read_finish = read_finish;
  in->close_fn = close_sync;
}

void kv_scheme_body_stream_init(KvSchemeBodyStream* s) {
  s->bytes = nullptr;
  s->offset = 0;
  s->piece = kv::kSchemeBodyPiece;
}

}  // namespace

namespace kv {

GInputStream* scheme_body_stream_new(GBytes* bytes, std::size_t piece) {
  auto* s = static_cast<KvSchemeBodyStream*>(g_object_new(kv_scheme_body_stream_get_type(), nullptr));
  s->bytes = g_bytes_ref(bytes);
  // A piece of 0 would make the first read return 0, which readers take for the end of the body.
  s->piece = std::max<std::size_t>(piece, 1);
  return G_INPUT_STREAM(s);
}

}  // namespace kv
