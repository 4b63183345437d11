#include <utility>  // Asio needs it under C++20 on this Boost

#include "devhost/http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <future>
#include <thread>

#include "acl/run_key.h"
#include "assets/asset_path.h"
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

Response plain(const Request& req, http::status status, std::string body, const std::string& type) {
  Response res{status, req.version()};
  res.set(http::field::content_type, type);
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(req.keep_alive());
  res.body() = std::move(body);
  res.prepare_payload();
  return res;
}

class Connection {
 public:
  Connection(DevhostServer& s, tcp::socket socket) : s_(s), socket_(std::move(socket)) {}

  void serve() {
    beast::flat_buffer buffer;
    for (;;) {
      http::request_parser<http::string_body> parser;
      parser.body_limit(kMaxBody);
      beast::error_code ec;
      http::read(socket_, buffer, parser, ec);
      if (ec) return;
      Request req = parser.release();
      std::string target(req.target());
      if (req.method() == http::verb::get && target.rfind("/events", 0) == 0 && host_ok(req)) {
        stream_events(req, target);
        return;
      }
      Response res = route(req, target);
      http::write(socket_, res, ec);
      if (ec || !res.keep_alive()) return;
    }
  }

 private:
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(s_.port); }

  bool host_ok(const Request& req) const {
    std::string host = text(req[http::field::host]);
    std::string port = ":" + std::to_string(s_.port);
    return host == "127.0.0.1" + port || host == "localhost" + port;
  }

  Response route(const Request& req, const std::string& target) {
    if (!host_ok(req)) return plain(req, http::status::misdirected_request, "unknown host", "text/plain");
    auto q = target.find('?');
    std::string path = target.substr(0, q);
    std::string query = q == std::string::npos ? "" : target.substr(q + 1);
    if (path.rfind("/invoke/", 0) == 0) {
      if (req.method() != http::verb::post) return plain(req, http::status::method_not_allowed, "", "text/plain");
      return invoke(req, percent_decode(path.substr(8)));
    }
    if (path.rfind("/korvanel/", 0) == 0) return page_image(req, path.substr(9), query);
    if (req.method() != http::verb::get && req.method() != http::verb::head)
      return plain(req, http::status::method_not_allowed, "", "text/plain");
    return asset(req, path);
  }

  Response invoke(const Request& req, const std::string& command) {
    auto refuse = [&](const std::string& why) {
      return plain(req, http::status::forbidden, dump_json(Json(why)), "application/json");
    };
    if (!same_run_key(text(req["X-Korvanel-Key"]), s_.key)) return refuse("Command " + command + " not allowed by ACL");
    std::string label = text(req["X-Korvanel-Window"]);
    CallSource source{label.empty() ? "main" : label, text(req[http::field::origin])};
    std::promise<Answer> p;
    s_.bridge->invoke(source, command, req.body(), [&p](Answer a) { p.set_value(std::move(a)); });
    Answer a = p.get_future().get();
    return plain(req, a.ok ? http::status::ok : http::status::bad_request, std::move(a.json), "application/json");
  }

  Response page_image(const Request& req, const std::string& route, const std::string& query) {
    if (req.method() == http::verb::options) {
      Response res = plain(req, http::status::no_content, "", "text/plain");
      res.set("Access-Control-Allow-Origin", "*");
      return res;
    }
    auto q = split_query(query);
    if (!same_run_key(q.key, s_.key)) return plain(req, http::status::forbidden, "", "text/plain");
    auto r = handle_page_image_request(s_.state, "korvanel://localhost" + route + (q.rest.empty() ? "" : "?" + q.rest));
    Response res{static_cast<http::status>(r.status), req.version()};
    for (const auto& [k, v] : r.headers) res.set(k, v);
    res.set(http::field::cache_control, "no-store");
    res.keep_alive(req.keep_alive());
    res.body().assign(reinterpret_cast<const char*>(r.body->data()), r.body->size());
    res.prepare_payload();
    return res;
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

  void stream_events(const Request& req, const std::string& target) {
    auto q = target.find('?');
    auto query = split_query(q == std::string::npos ? "" : std::string_view(target).substr(q + 1));
    beast::error_code ec;
    if (!same_run_key(query.key, s_.key)) {
      http::write(socket_, plain(req, http::status::forbidden, "", "text/plain"), ec);
      return;
    }
    std::string label = query.label.empty() ? "main" : query.label;
    std::string head =
        "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nCache-Control: no-store\r\n"
        "Connection: keep-alive\r\n\r\n: open\n\n";
    asio::write(socket_, asio::buffer(head), ec);
    uint64_t gen = s_.host.attach_stream(label);
    while (!ec) {
      auto m = s_.host.next_message(label, gen, std::chrono::seconds(10));
      if (m && m->empty()) break;  // replaced by a newer stream of the same window
      std::string frame = m ? "data: " + *m + "\n\n" : ": keep-alive\n\n";
      asio::write(socket_, asio::buffer(frame), ec);
    }
    s_.host.detach_stream(label, gen);
  }

  DevhostServer& s_;
  tcp::socket socket_;
};

}  // namespace

std::string run_devhost_server(DevhostServer& server, uint16_t port, const std::function<void(uint16_t)>& on_listening) {
  asio::io_context io;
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
  for (;;) {
    tcp::socket socket(io);
    acceptor.accept(socket, ec);
    if (ec) continue;
    std::thread([&server, socket = std::move(socket)]() mutable { Connection(server, std::move(socket)).serve(); })
        .detach();
  }
}

}  // namespace kv
