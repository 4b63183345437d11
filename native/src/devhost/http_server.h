// The dev host's loopback HTTP server:
//   GET  /, /<asset>                       the built front end (HTML with the security policy)
//   POST /invoke/<command>                 body: the arguments' JSON; answer: the result's JSON
//                                          (200) or the error text as a JSON string (400/403)
//   GET  /korvanel/<route>?...&kvkey=K     the page-image protocol
//   GET  /events?kvkey=K&label=L           server-sent events for window L
// Every request must name this server in exactly one Host header (no DNS rebinding); invokes must
// carry the per-run key in "X-Korvanel-Key" and come from this server's own origin, all checked
// on the header before any body is read; the image and event routes carry the key in the query,
// since an <img> or EventSource cannot set headers. Connections are served by a small pool of
// threads with asynchronous I/O; page images are drawn on a pool of their own, so slow pages never
// hold up commands, files or events, and a queued image whose client hung up is not drawn. Slow
// headers and bodies time out, bodies are bounded one by one and in total (a body that would pass
// the total is refused with 503), a refusal is written before the unread body is dropped (so that
// a client still sending it reads the answer rather than a reset), and when connections would use
// up the process's descriptors the oldest idle one is closed.
#pragma once

#include <cstdint>
#include <string>

#include "devhost/devhost_host.h"
#include "devhost/dist_folder.h"
#include "plugins/bridge.h"

namespace kv {

struct DevhostServer {
  AppState& state;
  Bridge* bridge = nullptr;  // set by `on_listening`, before the first request
  DevhostHost& host;
  const DistFolder& dist;
  std::string key;
  std::string csp;
  uint16_t port = 0;
};

// Binds 127.0.0.1 on a free port (or `port`), tells `on_listening` the chosen port (it sets up
// the bridge, whose allowed origin names that port), then serves until the process ends. Returns
// an error text when the socket cannot be bound.
std::string run_devhost_server(DevhostServer& server, uint16_t port, const std::function<void(uint16_t)>& on_listening);

}  // namespace kv
