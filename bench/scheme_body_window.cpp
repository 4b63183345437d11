// How fast a large body reaches a page in this machine's WebKitGTK: over a custom URI scheme
// answered by the shell's own response code, over the same scheme from a plain GIO memory
// stream, and over loopback HTTP (a libsoup server on its own thread). The page comes from an
// "app" scheme like the real window's, reads each body in the ways the front end can (a stream
// reader into one buffer, arrayBuffer()), and reports the median time, the chunks the page saw
// and the reads WebKit asked of each kind of stream.
//   xvfb-run scheme_body_window [megabytes] [runs]
#include <dlfcn.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "shell/scheme_response.h"

namespace {

// Tallies the read calls on one kind of stream and the largest size asked for. The fields are
// atomic because the counting function below replaces GIO's for the whole process, whichever
// thread calls it.
struct ReadCount {
  std::atomic<long> reads{0};
  std::atomic<long> largest{0};
  void add(gsize count) {
    reads++;
    long c = static_cast<long>(count);
    // A failed exchange puts the current maximum into `m`, so the loop ends once `c` is stored or
    // another thread has stored something at least as large. With c = 65536 and m = 4096 it tries
    // to store, but if 131072 got in first it stops and leaves that value.
    for (long m = largest.load(); c > m && !largest.compare_exchange_weak(m, c);) {
    }
  }
};
ReadCount g_memory_reads;
ReadCount g_shell_reads;

// Set once in main before the server thread starts and not changed afterwards, so the GTK thread
// and the HTTP thread read it without a lock.
kv::SharedBytes g_body;
int g_runs = 7;
// Starts as failure and becomes 0 only when the page posts a result that is not an error.
int g_status = 1;

// The page defines benchRun and waits for on_load_changed to call it. Run -1 of each method is a
// warm-up and is not timed; 7 runs then give the sorted element 3 as the median, and an even count
// gives the upper of the middle two. The chunk figures come from the last run alone. Failures are
// posted with the prefix "error: ", which on_message tests for. A ratio above 1 means faster than
// the stream reader over loopback HTTP.
const char* kPage = R"HTML(<!doctype html><meta charset="utf-8"><script>
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function viaReader(url, size) {
  const res = await fetch(url);
  if (Number(res.headers.get("Content-Length")) !== size) throw new Error(`${url}: no Content-Length the page can read`);
  const reader = res.body.getReader();
  const out = new Uint8Array(size);
  let filled = 0, chunks = 0, largest = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    out.set(value, filled);
    filled += value.length;
    chunks++;
    largest = Math.max(largest, value.length);
  }
  return { filled, chunks, largest };
}
async function viaArrayBuffer(url) {
  const b = await (await fetch(url)).arrayBuffer();
  return { filled: b.byteLength, chunks: 0, largest: 0 };
}
async function run(httpBase, size, runs) {
  const rows = [];
  const transports = [
    ["scheme, the shell's response", "korvanel://localhost/body"],
    ["scheme, a GIO memory stream", "memory://localhost/body"],
    ["loopback HTTP", httpBase + "/body"],
  ];
  for (const [transport, url] of transports)
    for (const [method, read] of [["stream reader", () => viaReader(url, size)], ["arrayBuffer()", () => viaArrayBuffer(url)]]) {
      const ms = [];
      let last;
      for (let i = -1; i < runs; i++) {
        const t0 = performance.now();
        last = await read();
        if (i >= 0) ms.push(performance.now() - t0);
        if (last.filled !== size) throw new Error(`${transport}: ${last.filled} of ${size} bytes`);
      }
      rows.push({ transport, method, ms: median(ms), chunks: last.chunks, largest: last.largest });
    }
  return rows;
}
function lines(rows) {
  const http = rows.find((r) => r.transport === "loopback HTTP" && r.method === "stream reader").ms;
  return rows.map((r) => `  ${r.transport}, ${r.method}: ${r.ms.toFixed(0)} ms (${(http / r.ms).toFixed(2)}x loopback HTTP's stream reader)` +
    (r.chunks ? `, ${r.chunks} chunks in the page, the largest ${r.largest} bytes` : "")).join("\n");
}
window.benchRun = (httpBase, size, runs) =>
  run(httpBase, size, runs).then(
    (rows) => window.webkit.messageHandlers.bench.postMessage(lines(rows)),
    (e) => window.webkit.messageHandlers.bench.postMessage("error: " + String(e)));
</script>)HTML";

// Kept without a trailing slash because the page appends "/body". It must be filled before the
// page finishes loading, when it is pasted into the script.
std::string g_http_base;

void on_app_scheme(WebKitURISchemeRequest* request, gpointer) {
  auto page = std::make_shared<const kv::Bytes>(kPage, kPage + std::char_traits<char>::length(kPage));
  kv::finish_scheme_request(request, 200, {{"Content-Type", "text/html"}}, page);
}

// The page's origin is the app scheme, so its fetch needs the allow-origin header. No length is
// given here, yet the page's stream reader throws unless it sees a Content-Length equal to the
// body size, so the run also checks that the shell's response supplies one.
void on_korvanel_scheme(WebKitURISchemeRequest* request, gpointer) {
  kv::finish_scheme_request(request, 200,
                            {{"Content-Type", "application/octet-stream"}, {"Access-Control-Allow-Origin", "*"}},
                            g_body);
}

void on_memory_scheme(WebKitURISchemeRequest* request, gpointer) {
  // The static GBytes neither copies nor owns the memory; it relies on g_body staying alive for as
  // long as WebKit reads the stream.
  GBytes* bytes = g_bytes_new_static(g_body->data(), g_body->size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_body->size()));
  SoupMessageHeaders* h = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(h, "Content-Type", "application/octet-stream");
  soup_message_headers_append(h, "Access-Control-Allow-Origin", "*");
  soup_message_headers_set_content_length(h, static_cast<goffset>(g_body->size()));
  // The response takes ownership of the headers, so `h` is not released here, unlike the objects
  // below.
  webkit_uri_scheme_response_set_http_headers(response, h);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Runs on the HTTP thread, whose context the server was attached to, so serving the body does not
// compete with the GTK loop.
void on_http(SoupServer*, SoupServerMessage* msg, const char*, GHashTable*, gpointer) {
  GBytes* bytes = g_bytes_new_static(g_body->data(), g_body->size());
  SoupMessageHeaders* h = soup_server_message_get_response_headers(msg);
  soup_message_headers_append(h, "Access-Control-Allow-Origin", "*");
  // This sets only the content type, with an empty body. The real body is appended as a GBytes,
  // which is referenced and not copied, so the copy mode does not cost a duplicate of the whole
  // body.
  soup_server_message_set_response(msg, "application/octet-stream", SOUP_MEMORY_COPY, nullptr, 0);
  soup_message_body_append_bytes(soup_server_message_get_response_body(msg), bytes);
  soup_message_headers_set_content_length(h, static_cast<goffset>(g_body->size()));
  soup_server_message_set_status(msg, 200, nullptr);
  g_bytes_unref(bytes);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  gchar* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  std::printf("%s\n", text);
  g_status = std::string(text).rfind("error: ", 0) == 0 ? 1 : 0;
  g_free(text);
  // These are totals, not figures for one fetch: with 7 runs a complete pass makes 16 fetches per
  // transport, (7 + 1 warm-up) for each of two methods.
  for (auto [name, count] : {std::pair{"shell's response stream", &g_shell_reads}, std::pair{"GIO memory stream", &g_memory_reads}})
    std::printf("  WebKit's reads of the %s: %ld, the largest asked for %ld bytes\n", name, count->reads.load(),
                count->largest.load());
  gtk_main_quit();
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // The signal also fires for earlier stages of the load, when benchRun may not be defined yet.
  if (event != WEBKIT_LOAD_FINISHED) return;
  std::string script = "benchRun('" + g_http_base + "', " + std::to_string(g_body->size()) + ", " + std::to_string(g_runs) + ")";
  // No callback is passed because the result comes later through the "bench" message handler. With
  // the default arguments the script passes a size of 17825792 and 7 runs.
  webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Counts the reads WebKit asks of a response stream (this definition stands in front of GIO's).
extern "C" void g_input_stream_read_async(GInputStream* stream, void* buffer, gsize count, int priority,
                                          GCancellable* cancellable, GAsyncReadyCallback callback, gpointer data) {
  using Real = void (*)(GInputStream*, void*, gsize, int, GCancellable*, GAsyncReadyCallback, gpointer);
  // RTLD_NEXT finds the definition after this one in the lookup order, which is GIO's; a plain
  // lookup by name could return this function and recurse without end.
  static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "g_input_stream_read_async"));
  // Streams are told apart by type, and others pass through uncounted. The name compared below
  // must match the type name the shell registers, or its count stays at zero with no error.
  if (G_IS_MEMORY_INPUT_STREAM(stream)) g_memory_reads.add(count);
  else if (std::string(G_OBJECT_TYPE_NAME(stream)) == "KvSchemeBodyStream") g_shell_reads.add(count);
  real(stream, buffer, count, priority, cancellable, callback, data);
}

int main(int argc, char** argv) {
  long mb = argc > 1 ? std::atol(argv[1]) : 17;
  if (argc > 2) g_runs = std::atoi(argv[2]);
  g_body = std::make_shared<const kv::Bytes>(static_cast<size_t>(mb) << 20, std::uint8_t{7});
  gtk_init(&argc, &argv);

  GMainContext* http_ctx = g_main_context_new();
  GMainLoop* http_loop = g_main_loop_new(http_ctx, FALSE);
  // The server attaches its sources to the context that is the thread's default when it starts
  // listening, so the push has to come before the listen call. Otherwise the requests would be
  // served on the GTK thread.
  g_main_context_push_thread_default(http_ctx);
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, "/body", on_http, nullptr, nullptr);
  GError* error = nullptr;
  // Port 0 lets the system choose a free port, which is why the address is read back from the
  // server below.
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "bench: loopback server: %s\n", error->message);
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  gchar* base = g_uri_to_string(static_cast<GUri*>(uris->data));
  g_http_base = base;
  if (!g_http_base.empty() && g_http_base.back() == '/') g_http_base.pop_back();
  g_free(base);
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
  // A pushed context is held by its thread, so it must be released here before the HTTP thread can
  // push the same one and run its loop.
  g_main_context_pop_thread_default(http_ctx);
  std::thread http([&] {
    g_main_context_push_thread_default(http_ctx);
    g_main_loop_run(http_loop);
  });

  WebKitWebsiteDataManager* dm = webkit_website_data_manager_new_ephemeral();
  WebKitWebContext* ctx = webkit_web_context_new_with_website_data_manager(dm);
  webkit_web_context_register_uri_scheme(ctx, "app", on_app_scheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(ctx, "korvanel", on_korvanel_scheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(ctx, "memory", on_memory_scheme, nullptr, nullptr);
  WebKitSecurityManager* sm = webkit_web_context_get_security_manager(ctx);
  for (const char* scheme : {"app", "korvanel", "memory"}) {
    // Registering the schemes as secure keeps WebKit from treating their bodies as insecure
    // content, and the CORS registration lets the app page fetch from the other two across
    // origins.
    webkit_security_manager_register_uri_scheme_as_secure(sm, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(sm, scheme);
  }
  WebKitUserContentManager* ucm = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(ucm, "bench");
  // The signal's detail, the registered handler name and `messageHandlers.bench` in the page must
  // be the same word, or the result never arrives and gtk_main does not return.
  g_signal_connect(ucm, "script-message-received::bench", G_CALLBACK(on_message), nullptr);
  // The context and the content manager can be set only at construction, so they are passed as
  // properties here.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ctx, "user-content-manager", ucm, nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_widget_show_all(window);
  std::printf("a %ld MiB body, median of %d runs:\n", mb, g_runs);
  gtk_main();

  // gtk_main returns after on_message has quit it. The HTTP loop must then be stopped before the
  // join, which would otherwise wait forever; leaving out the join would end the process when the
  // thread object is destroyed.
  g_main_loop_quit(http_loop);
  http.join();
  return g_status;
}
