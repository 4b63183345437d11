#include <utility>  // Asio needs it under C++20 on this Boost

#include "devhost/http_server.h"

#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "acl/run_key.h"
#include "assets/asset_path.h"
#include "devhost/body_budget.h"
#include "protocol/page_image_protocol.h"

namespace kv {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

namespace {

constexpr std::size_t kMaxBody = 512u * 1024 * 1024;
// Two of the largest bodies at once; a request whose body would pass it is refused.
constexpr std::size_t kMaxBodiesAtOnce = 2 * kMaxBody;

std::string text(beast::string_view v) { return std::string(v.data(), v.size()); }

int hexval(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && hexval(s[i + 1]) >= 0 && hexval(s[i + 2]) >= 0) {
      out += static_cast<char>(hexval(s[i + 1]) * 16 + hexval(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// The query without its "kvkey" and "label" pieces, and their values.
struct SplitQuery {
  std::string rest, key, label;
};
SplitQuery split_query(std::string_view query) {
  SplitQuery q;
  std::size_t start = 0;
  while (start <= query.size()) {
    auto end = query.find('&', start);
    if (end == std::string_view::npos) end = query.size();
    auto piece = query.substr(start, end - start);
    if (piece.rfind("kvkey=", 0) == 0) q.key = percent_decode(piece.substr(6));
    else if (piece.rfind("label=", 0) == 0) q.label = percent_decode(piece.substr(6));
    else if (!piece.empty()) q.rest += (q.rest.empty() ? "" : "&") + std::string(piece);
    start = end + 1;
  }
  return q;
}

template <class Message>
Response plain(const Message& req, http::status status, std::string body, const std::string& type) {
  Response res{status, req.version()};
  res.set(http::field::content_type, type);
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

constexpr std::size_t kMaxHeader = 16 * 1024;
constexpr std::size_t kMaxOtherBody = 64 * 1024;
constexpr auto kHeaderTimeout = std::chrono::seconds(10);
constexpr auto kBodyTimeout = std::chrono::seconds(120);
constexpr auto kWriteTimeout = std::chrono::seconds(30);
constexpr auto kLinger = std::chrono::seconds(2);
constexpr auto kEventPoll = std::chrono::milliseconds(10);
constexpr auto kKeepAliveEvery = std::chrono::seconds(10);
constexpr auto kAcceptBackoff = std::chrono::milliseconds(50);
constexpr int kIoThreads = 4;
// Page images are drawn on threads of their own: a slow page must not hold up the connections
// (commands, static files, events) that the I/O threads serve.
constexpr int kRenderThreads = 4;
// Descriptors kept free for everything else the process opens (documents, pipes, the runtime).
constexpr rlim_t kReservedDescriptors = 64;

auto ec_token(beast::error_code& ec) { return asio::redirect_error(asio::use_awaitable, ec); }

// The connections being served, oldest first. When they would take the descriptors the process
// has, the oldest one still waiting for a request is closed to make room.
class Connections {
 public:
  struct Entry {
    beast::tcp_stream stream;
    std::atomic<bool> waiting{true};  // for the start of a request, or draining a refused one
    explicit Entry(tcp::socket s) : stream(std::move(s)) {}
  };

  explicit Connections(std::size_t cap) : cap_(cap) {}

  std::shared_ptr<Entry> add(tcp::socket socket) {
    auto e = std::make_shared<Entry>(std::move(socket));
    std::lock_guard<std::mutex> g(mutex_);
    for (auto it = list_.begin(); list_.size() >= cap_ && it != list_.end();) {
      auto old = it->lock();
      if (!old) {
        it = list_.erase(it);
      } else if (old->waiting) {
        asio::post(old->stream.get_executor(), [old] { old->stream.close(); });
        it = list_.erase(it);
      } else {
        ++it;
      }
    }
    list_.push_back(e);
    return e;
  }

  void remove(const std::shared_ptr<Entry>& e) {
    std::lock_guard<std::mutex> g(mutex_);
    list_.remove_if([&](const std::weak_ptr<Entry>& w) { return w.expired() || w.lock() == e; });
  }

 private:
  std::size_t cap_;
  std::mutex mutex_;
  std::list<std::weak_ptr<Entry>> list_;
};

// The answer of a bridge call, awaited without holding a thread: the call answers on another
// thread, which hands the answer back to the connection's executor.
template <class Executor>
asio::awaitable<Answer> async_invoke(Bridge& bridge, Executor ex, CallSource source, std::string command, std::string body) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(Answer)>(
      [&](auto handler) {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        bridge.invoke(source, command, body, [shared, ex](Answer a) {
          asio::post(ex, [shared, a = std::move(a)]() mutable { (*shared)(std::move(a)); });
        });
      },
      asio::use_awaitable);
}

// Runs `work` on the render pool and resumes the awaiting connection on its own executor with the
// result, so no I/O thread waits for a render.
template <class Executor>
asio::awaitable<Response> async_render(asio::thread_pool& pool, Executor ex, std::function<Response()> work) {
  return asio::async_initiate<decltype(asio::use_awaitable), void(Response)>(
      [pool = &pool, ex, work = std::move(work)](auto handler) mutable {
        auto shared = std::make_shared<decltype(handler)>(std::move(handler));
        asio::post(*pool, [shared, ex, work = std::move(work)]() mutable {
          Response res = work();
          asio::post(ex, [shared, res = std::move(res)]() mutable { (*shared)(std::move(res)); });
        });
      },
      asio::use_awaitable);
}

// Whether the peer of `socket` has closed its side: readable with nothing to read, or failed. A
// pipelined request waiting to be read does not count.
// Whether the client has closed its end: an end of stream waits to be read, or the socket failed.
bool peer_closed(int fd) {
  char byte = 0;
  const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
  return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

bool peer_closed(tcp::socket& socket, const beast::error_code& ec) { return ec || peer_closed(socket.native_handle()); }

class Session {
 public:
  Session(DevhostServer& s, std::shared_ptr<Connections::Entry> c, asio::thread_pool& renders, BodyBudget& bodies)
      : s_(s), c_(std::move(c)), renders_(renders), bodies_(bodies) {}

  asio::awaitable<void> serve() {
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.header_limit(kMaxHeader);
      // The parser compares a declared length with this limit as soon as the header ends, before
      // the header's checks have run; the limit of each route is set after them.
      parser.body_limit(kMaxBody);
      beast::error_code ec;
      c_->waiting = true;
      c_->stream.expires_after(kHeaderTimeout);
      co_await http::async_read_header(c_->stream, buffer, parser, ec_token(ec));
      if (ec) {
        if (auto status = header_failure_status(ec)) co_await refuse_unread(*status);
        co_return;
      }
      c_->waiting = false;
      const auto& head = parser.get();
      std::string target(head.target());
      // Everything that decides whether a request may go on is read from its header: a refused
      // request never has its body read, and its connection closes after the answer.
      if (auto refused = refusal(head, target)) {
        co_await refuse(*refused);
        co_return;
      }
      if (head.method() == http::verb::get && target.rfind("/events", 0) == 0) {
        co_await stream_events(head, target);
        co_return;
      }
      if (target.rfind("/invoke/", 0) != 0) {
        if (parser.content_length().value_or(0) > kMaxOtherBody) {
          Response res = plain(head, http::status::payload_too_large, "request body too large", "text/plain");
          co_await refuse(res);
          co_return;
        }
        parser.body_limit(kMaxOtherBody);
      }
      // A declared length is taken at once, a chunked body as it arrives; the share is held until
      // the answer has been written.
      BodyBudget::Share share(bodies_);
      if (!share.grow_to(parser.content_length().value_or(0))) {
        co_await refuse_busy(head);
        co_return;
      }
      c_->stream.expires_after(kBodyTimeout);
      while (!parser.is_done()) {
        co_await http::async_read_some(c_->stream, buffer, parser, ec_token(ec));
        if (ec == http::error::body_limit) {
          Response res = plain(parser.get(), http::status::payload_too_large, "request body too large", "text/plain");
          co_await refuse(res);
        }
        if (ec) co_return;
        if (!share.grow_to(parser.get().body().size())) {
          co_await refuse_busy(head);
          co_return;
        }
      }
      Request req = parser.release();
      Response res = co_await route(req, target);
      if (!co_await write(res) || !res.keep_alive()) co_return;
    }
  }

 private:
  using Head = http::request_parser<http::string_body>::value_type;

  // A header too large or not HTTP gets an answer before the connection closes; a client that
  // went away or timed out gets none.
  static std::optional<http::status> header_failure_status(const beast::error_code& ec) {
    if (ec == http::error::header_limit) return http::status::request_header_fields_too_large;
    // A declared length over the largest body is compared as soon as the header ends.
    if (ec == http::error::body_limit) return http::status::payload_too_large;
    if (ec == http::error::end_of_stream || ec == http::error::partial_message) return std::nullopt;
    if (ec.category() == beast::error_code(http::error::bad_target).category()) return http::status::bad_request;
    return std::nullopt;
  }

  asio::awaitable<void> refuse_busy(const Head& head) {
    Response res = plain(head, http::status::service_unavailable, "too many request bodies at once", "text/plain");
    co_await refuse(res);
  }

  // Answers a request whose body is left unread, and ends the connection. The client may still be
  // sending that body: closing at once would reset the connection, and the reset can take the
  // answer with it before the client reads it. So the sending side closes first, and what still
  // comes is read and dropped until the client closes or a moment has passed.
  asio::awaitable<void> refuse(Response& res) {
    res.keep_alive(false);
    if (!co_await write(res)) co_return;
    // Nothing is lost if it is closed to make room, as a connection waiting for a request is.
    c_->waiting = true;
    beast::error_code ec;
    c_->stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    c_->stream.expires_after(kLinger);
    std::vector<char> dropped(64 * 1024);
    while (!ec) co_await c_->stream.async_read_some(asio::buffer(dropped), ec_token(ec));
  }

  asio::awaitable<void> refuse_unread(http::status status) {
    Response res{status, 11};
    res.set(http::field::content_type, "text/plain");
    res.set(http::field::cache_control, "no-store");
    res.body() = status == http::status::bad_request        ? "malformed request"
                 : status == http::status::payload_too_large ? "request body too large"
                                                             : "request header too large";
    res.prepare_payload();
    co_await refuse(res);
  }

  asio::awaitable<bool> write(Response& res) {
    beast::error_code ec;
    c_->stream.expires_after(kWriteTimeout);
    co_await http::async_write(c_->stream, res, ec_token(ec));
    co_return !ec;
  }

  bool host_ok(const Head& req) const {
    std::string host = text(req[http::field::host]);
    std::string port = ":" + std::to_string(s_.port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
  }

  std::optional<Response> refusal(const Head& req, const std::string& target) const {
    // HTTP/1.1: a request with more than one Host header is a bad request.
    if (req.count(http::field::host) != 1) return plain(req, http::status::bad_request, "one Host header expected", "text/plain");
    if (!host_ok(req)) return plain(req, http::status::misdirected_request, "unknown host", "text/plain");
    std::string path = target.substr(0, target.find('?'));
    if (path.rfind("/invoke/", 0) != 0) return std::nullopt;
    if (req.method() != http::verb::post) return plain(req, http::status::method_not_allowed, "", "text/plain");
    std::string command = percent_decode(path.substr(8));
    auto json_refusal = [&](http::status status, const std::string& why) {
      return plain(req, status, dump_json(Json(why)), "application/json");
    };
    if (!same_run_key(text(req["X-Korvanel-Key"]), s_.key))
      return json_refusal(http::status::forbidden, "Command " + command + " not allowed by ACL");
    if (auto why = s_.bridge->refusal(source(req), command)) return json_refusal(http::status::bad_request, *why);
    return std::nullopt;
  }

  static CallSource source(const Head& req) {
    std::string label = text(req["X-Korvanel-Window"]);
    return CallSource{label.empty() ? "main" : label, text(req[http::field::origin])};
  }

  asio::awaitable<Response> route(const Request& req, const std::string& target) {
    auto q = target.find('?');
    std::string path = target.substr(0, q);
    std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    if (path.rfind("/invoke/", 0) == 0) {
      Answer a = co_await async_invoke(*s_.bridge, c_->stream.get_executor(), source(req), percent_decode(path.substr(8)),
                                       req.body());
      co_return plain(req, a.ok ? http::status::ok : http::status::bad_request, std::move(a.json), "application/json");
    }
    if (path.rfind("/korvanel/", 0) == 0) co_return co_await page_image(req, path.substr(9), query);
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      co_return plain(req, http::status::method_not_allowed, "", "text/plain");
    co_return asset(req, path);
  }

  // Drawn on the render pool. A request whose client hangs up while it waits there is dropped
  // before it is drawn; one already being drawn finishes and its answer is discarded.
  asio::awaitable<Response> page_image(const Request& req, const std::string& route, const std::string& query) {
    if (req.method() == http::verb::options) {
      Response res = plain(req, http::status::no_content, "", "text/plain");
      res.set("Access-Control-Allow-Origin", "*");
      co_return res;
    }
    auto q = split_query(query);
    if (!same_run_key(q.key, s_.key)) co_return plain(req, http::status::forbidden, "", "text/plain");
    auto gone = std::make_shared<std::atomic<bool>>(false);
    c_->stream.socket().async_wait(tcp::socket::wait_read, [c = c_, gone](const beast::error_code& ec) {
      if (ec != asio::error::operation_aborted && peer_closed(c->stream.socket(), ec)) *gone = true;
    });
    // Built before the co_await: g++ 12 destroys temporaries of a co_await expression twice.
    // The job looks at the socket itself too: under load a render thread may come free before the
    // I/O thread has run the watch. The connection, and so the descriptor, outlives the job.
    std::function<Response()> job = [&state = s_.state, gone, fd = c_->stream.socket().native_handle(),
                                     version = req.version(), keep_alive = req.keep_alive(),
                                     uri = "korvanel://localhost" + route + (q.rest.empty() ? "" : "?" + q.rest),
                                     accept = text(req[http::field::accept])] {
      if (*gone || peer_closed(fd)) {
        Response dropped{http::status::service_unavailable, version};
        dropped.keep_alive(false);
        return dropped;
      }
      auto r = handle_page_image_request(state, uri, accept);
      Response out{static_cast<http::status>(r.status), version};
      for (const auto& [k, v] : r.headers) out.set(k, v);
      out.set(http::field::cache_control, "no-store");
      out.keep_alive(keep_alive);
      out.body().assign(reinterpret_cast<const char*>(r.body->data()), r.body->size());
      out.prepare_payload();
      return out;
    };
    auto executor = c_->stream.get_executor();
    Response res = co_await async_render(renders_, executor, std::move(job));
    beast::error_code ignored;
    c_->stream.socket().cancel(ignored);  // ends the hang-up watch
    co_return res;
  }

  Response asset(const Request& req, const std::string& path) {
    auto bytes = s_.dist.read(path);
    if (!bytes) return plain(req, http::status::not_found, "not found", "text/plain");
    auto key = asset_key_for_request(path);
    std::string type = mime_type_for(*key);
    Response res = plain(req, http::status::ok, std::string(bytes->begin(), bytes->end()), type);
    if (type.rfind("text/html", 0) == 0) res.set("Content-Security-Policy", s_.csp);
    return res;
  }

  asio::awaitable<bool> send(const std::string& bytes) {
    beast::error_code ec;
    c_->stream.expires_after(kWriteTimeout);
    co_await asio::async_write(c_->stream, asio::buffer(bytes), ec_token(ec));
    co_return !ec;
  }

  // Polls the window's queue: the queue's waiting side is a condition variable, and a connection
  // must not hold a thread of the pool.
  asio::awaitable<void> stream_events(const Head& req, const std::string& target) {
    auto q = target.find('?');
    auto query = split_query(q == std::string::npos ? "" : std::string_view(target).substr(q + 1));
    if (!same_run_key(query.key, s_.key)) {
      Response res = plain(req, http::status::forbidden, "", "text/plain");
      res.keep_alive(false);
      co_await write(res);
      co_return;
    }
    std::string label = query.label.empty() ? "main" : query.label;
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "Connection: keep-alive\r\n\r\n: open\n\n";
    bool open = co_await send(head);
    uint64_t gen = s_.host.attach_stream(label);
    asio::steady_timer timer(c_->stream.get_executor());
    auto last_sent = std::chrono::steady_clock::now();
    while (open) {
      auto m = s_.host.next_message(label, gen, std::chrono::milliseconds(0));
      if (m && m->empty()) break;  // replaced by a newer stream of the same window
      if (m) {
        open = co_await send("data: " + *m + "\n\n");
        last_sent = std::chrono::steady_clock::now();
        continue;
      }
      if (std::chrono::steady_clock::now() - last_sent >= kKeepAliveEvery) {
        open = co_await send(": keep-alive\n\n");
        last_sent = std::chrono::steady_clock::now();
        continue;
      }
      beast::error_code ec;
      timer.expires_after(kEventPoll);
      co_await timer.async_wait(ec_token(ec));
    }
    s_.host.detach_stream(label, gen);
  }

  DevhostServer& s_;
  std::shared_ptr<Connections::Entry> c_;
  asio::thread_pool& renders_;
  BodyBudget& bodies_;
};

std::size_t connection_cap() {
  rlimit lim{};
  if (::getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur == RLIM_INFINITY) return 4096;
  return lim.rlim_cur > kReservedDescriptors + 16 ? static_cast<std::size_t>(lim.rlim_cur - kReservedDescriptors) : 16;
}

asio::awaitable<void> accept_loop(DevhostServer& server, tcp::acceptor& acceptor, Connections& connections,
                                  asio::thread_pool& renders, BodyBudget& bodies) {
  asio::steady_timer backoff(acceptor.get_executor());
  for (;;) {
    beast::error_code ec;
    tcp::socket socket = co_await acceptor.async_accept(asio::make_strand(acceptor.get_executor()), ec_token(ec));
    if (ec) {
      // Out of descriptors or another passing failure: wait rather than spin.
      backoff.expires_after(kAcceptBackoff);
      co_await backoff.async_wait(ec_token(ec));
      continue;
    }
    auto entry = connections.add(std::move(socket));
    auto executor = entry->stream.get_executor();
    asio::co_spawn(
        executor,
        [&server, &connections, &renders, &bodies, entry]() -> asio::awaitable<void> {
          co_await Session(server, entry, renders, bodies).serve();
          connections.remove(entry);
        },
        asio::detached);
  }
}

}  // namespace

std::string run_devhost_server(DevhostServer& server, uint16_t port, const std::function<void(uint16_t)>& on_listening) {
  asio::io_context io(kIoThreads);
  beast::error_code ec;
  tcp::acceptor acceptor(io);
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return ec.message();
  server.port = acceptor.local_endpoint().port();
  on_listening(server.port);
  Connections connections(connection_cap());
  asio::thread_pool renders(kRenderThreads);
  BodyBudget bodies(kMaxBodiesAtOnce);
  asio::co_spawn(io, accept_loop(server, acceptor, connections, renders, bodies), asio::detached);
  std::vector<std::thread> threads;
  for (int i = 1; i < kIoThreads; ++i) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (auto& t : threads) t.join();
  return "the server stopped";
}

}  // namespace kv
