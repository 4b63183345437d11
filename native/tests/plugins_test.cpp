/*
 * Covers the operations the host offers to web pages: HTTP requests, file access, open file
 * handles, and the bridge that routes commands to them. The HTTP tests replace the network with a
 * scripted hop or a small local server, and the file tests work in a temporary folder where only
 * part of the tree is in scope. The bridge test sends label, origin, command and arguments through
 * the permission check and compares the JSON answer. Refusals are checked by their text and, where
 * it matters, by what was left untouched on disk.
 */
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "core/base64.h"
#include "plugins/bridge.h"
#include "plugins/fs_handles.h"
#include "plugins/fs_plugin.h"
#include "plugins/http_plugin.h"
#include "full_disk.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace kv {
namespace {

// The scope holds two hosts over https. An address is checked before it is requested, so a refused
// one must not appear among the sent requests: a bad start leaves 0, and a bad redirect after one
// good request leaves 1. An allowed host over plain http is refused as well. In the last case the
// first request and ten followed redirects make 11, and the eleventh redirect is turned down.
TEST(HttpPlugin, EveryRedirectHopIsCheckedBeforeItIsSent) {
  auto scope = http_scope(ServiceHosts{"id.example.com", "", "", "", "api.example.net", "", "", ""});
  struct Case {
    std::string start;
    std::vector<std::string> redirects;  // where each hop sends the next request
    std::string expect_error;            // empty: a 200 from the last hop
    std::size_t expect_sent;
  };
  const Case cases[] = {
      {"https://id.example.com/a", {}, "", 1},
      {"https://id.example.com/a", {"https://api.example.net/b"}, "", 2},
      {"https://id.example.com/a", {"https://evil.net/steal"}, "url not allowed on the configured scope: https://evil.net/steal", 1},
      {"https://id.example.com/a", {"https://api.example.net/b", "http://api.example.net/c"},
       "url not allowed on the configured scope: http://api.example.net/c", 2},
      {"https://other.example.com/", {}, "url not allowed on the configured scope: https://other.example.com/", 0},
      {"https://id.example.com/a", std::vector<std::string>(11, "https://id.example.com/loop"), "too many redirects", 11},
  };
  for (const auto& c : cases) {
    std::vector<std::string> sent;
    HttpHop hop = [&](const HttpRequest& req) -> Expected<HttpResponse, std::string> {
      sent.push_back(req.url);
      HttpResponse res;
      res.url = req.url;
      // The current request is already counted in `sent`, so request n takes redirect n - 1. Once
      // the list is used up, the answer is a 200.
      if (sent.size() <= c.redirects.size()) {
        res.status = 302;
        res.redirect_url = c.redirects[sent.size() - 1];
      } else {
        res.status = 200;
        res.body = "ok";
      }
      return res;
    };
    auto r = fetch_in_scope(scope, HttpRequest{"GET", c.start, {}, {}}, hop);
    EXPECT_EQ(sent.size(), c.expect_sent) << c.start;
    if (c.expect_error.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(r->status, 200);
    } else {
      ASSERT_FALSE(r.has_value());
      EXPECT_EQ(r.error(), c.expect_error);
    }
  }
}

// Answers one GET on 127.0.0.1 with `size` bytes of body, with or without a Content-Length; it
// stops early when the client goes away.
class BodyServer {
 public:
  // The port is left at 0, so the system picks a free one and getsockname reads it back for url().
  // Listening starts before the constructor returns, so a client can connect even if the thread
  // has not reached accept yet.
  BodyServer(std::size_t size, bool announce) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 1);
    thread_ = std::thread([this, size, announce] {
      const int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      char request[4096];
      (void)::recv(c, request, sizeof request, 0);
      std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
      // Without this header, the end of the body is known only from the connection being closed,
      // which leaves the client to count the bytes as they arrive.
      if (announce) head += "Content-Length: " + std::to_string(size) + "\r\n";
      head += "\r\n";
      bool open = ::send(c, head.data(), head.size(), MSG_NOSIGNAL) > 0;
      const std::string piece(1 << 20, 'x');
      // The body goes out in pieces of 1 MiB, the last one cut to what remains. MSG_NOSIGNAL
      // matters when the client hangs up early: send then returns an error that ends the loop,
      // where a SIGPIPE would end the whole test program.
      for (std::size_t sent = 0; open && sent < size; sent += piece.size())
        open = ::send(c, piece.data(), std::min(piece.size(), size - sent), MSG_NOSIGNAL) > 0;
      ::close(c);
    });
  }
  // Shutting the socket down first wakes the thread if it still waits in accept, so the join
  // cannot hang when no client came. The descriptor is closed only after the thread has stopped
  // using it.
  ~BodyServer() {
    ::shutdown(fd_, SHUT_RDWR);
    thread_.join();
    ::close(fd_);
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
};

// A server that sends more than any hosted service answers is cut off at the limit with a clear
// error, whether or not it announced the length; answers within it come whole.
TEST(HttpPlugin, AnswersPastTheBodyLimitAreCutOff) {
  // The third case announces one byte too many, so it tests the limit itself. The last one
  // announces nothing and offers 256 MiB, so the excess can only be noticed while the data
  // arrives.
  struct Case {
    std::size_t size;
    bool announce;
    bool taken;
  } cases[] = {
      {std::size_t{1} << 20, true, true},
      {std::size_t{1} << 20, false, true},
      {kMaxResponseBodyBytes + 1, true, false},
      {std::size_t{256} << 20, false, false},
  };
  for (const auto& c : cases) {
    BodyServer server(c.size, c.announce);
    // The hop is called directly and not through fetch_in_scope, as a plain http address on the
    // local machine would not pass the scope.
    auto answer = curl_hop()(HttpRequest{"GET", server.url(), {}, {}});
    if (c.taken) {
      ASSERT_TRUE(answer.has_value()) << answer.error();
      EXPECT_EQ(answer->body.size(), c.size);
    } else {
      ASSERT_FALSE(answer.has_value()) << c.size << " bytes taken in";
      EXPECT_EQ(answer.error(), "response body larger than 64 MiB");
    }
  }
}

// The steps build on each other: files made early are read, renamed and counted later. The scope's
// root is `app`, and "outside.txt" lies beside it to show whether an operation got out.
TEST(FsPlugin, ReadsAndWritesOnlyInsideTheScope) {
  test::TempDir tmp;
  fs::path app = tmp.path() / "app";
  fs::create_directories(app);
  std::ofstream(tmp.path() / "outside.txt") << "secret";
  FsScope scope{{app}};
  auto run = [&](const std::string& op, Json args) { return run_fs_operation(scope, op, args); };

  ASSERT_TRUE(run("mkdir", {{"path", (app / "a" / "b").string()}, {"recursive", true}}));
  ASSERT_TRUE(run("write_text_file", {{"path", (app / "a" / "b" / "t.txt").string()}, {"contents", "x\r\ny"}}));
  EXPECT_EQ(*run("read_text_file", {{"path", (app / "a" / "b" / "t.txt").string()}}), Json("x\r\ny"));
  // Splitting into lines drops the carriage return along with the line feed, while reading the
  // whole text above keeps both.
  EXPECT_EQ(*run("read_text_file_lines", {{"path", (app / "a" / "b" / "t.txt").string()}}), Json({"x", "y"}));
  // A nul, a byte that is not valid UTF-8 and both line-end bytes must survive the round trip
  // through base64 unchanged.
  const uint8_t bin[] = {0, 255, 10, 13};
  ASSERT_TRUE(run("write_file", {{"path", (app / "bin").string()}, {"data", base64_encode(bin, 4)}}));
  EXPECT_EQ(*run("read_file", {{"path", (app / "bin").string()}}), Json(base64_encode(bin, 4)));
  ASSERT_TRUE(run("rename", {{"oldPath", (app / "bin").string()}, {"newPath", (app / "bin2").string()}}));
  EXPECT_EQ(*run("exists", {{"path", (app / "bin2").string()}}), Json(true));
  // The two entries are the folder "a" and "bin2"; the old name "bin" must be gone after the
  // rename.
  EXPECT_EQ(run("read_dir", {{"path", app.string()}})->size(), 2u);

  // The path begins with the allowed root but leads out of it through "..", so comparing the
  // leading text alone would let it pass. The rename below is refused because of its target,
  // though its source is in scope.
  auto outside = run("read_text_file", {{"path", (app / ".." / "outside.txt").string()}});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().rfind("forbidden path: ", 0), 0u);
  EXPECT_FALSE(run("rename", {{"oldPath", (app / "bin2").string()}, {"newPath", (tmp.path() / "stolen").string()}}));
  EXPECT_FALSE(run("write_text_file", {{"path", (tmp.path() / "outside.txt").string()}, {"contents", "x"}}));
  EXPECT_FALSE(run("remove", {{"path", tmp.path().string()}, {"recursive", true}}));
  EXPECT_TRUE(fs::exists(tmp.path() / "outside.txt"));
  // A dangling link inside the root leads outside: neither a write nor a handle goes through it.
  fs::create_symlink(tmp.path() / "planted.txt", app / "dangling");
  EXPECT_FALSE(run("write_text_file", {{"path", (app / "dangling").string()}, {"contents", "x"}}));
  EXPECT_FALSE(run("write_file", {{"path", (app / "dangling").string()}, {"data", "eA=="}}));
  EXPECT_FALSE(fs::exists(tmp.path() / "planted.txt"));
}

// A write that runs out of room says why, whichever of the two write operations it is.
TEST(FsPlugin, FailedWritesNameTheReason) {
  test::TempDir tmp;
  FsScope scope{{tmp.path()}};
  const std::string big(4096, 'x');
  for (const auto& [op, args] : {std::pair<std::string, Json>{"write_text_file", {{"contents", big}}},
                                 std::pair<std::string, Json>{"write_file", {{"data", base64_encode(reinterpret_cast<const uint8_t*>(big.data()), big.size())}}}}) {
    Json a = args;
    a["path"] = (tmp.path() / (op + ".txt")).string();
    CommandResult r = Json();
    {
      test::FullDisk full(1000);
      r = run_fs_operation(scope, op, a);
    }
    ASSERT_FALSE(r) << op;
    EXPECT_EQ(r.error(), "failed to write file " + a["path"].get<std::string>() + ": File too large (os error 27)") << op;
  }
}

// A folder or a FIFO inside the scope is refused at once by every reading and writing operation:
// nothing reads a folder as an empty file or waits for a FIFO's other end.
TEST(FsPlugin, FoldersAndFifosAreRefusedAtOnce) {
  test::TempDir tmp;
  fs::path app = tmp.path() / "app";
  fs::create_directories(app / "folder.json");
  const fs::path fifo = app / "fifo.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FsScope scope{{app}};
  FsHandles handles;
  struct Case {
    fs::path path;
    const char* op;
    Json extra;
    std::string error;
  } cases[] = {
      {app / "folder.json", "read_text_file", Json::object(), "it is a folder"},
      {app / "folder.json", "read_file", Json::object(), "it is a folder"},
      {app / "folder.json", "read_text_file_lines", Json::object(), "it is a folder"},
      {fifo, "read_text_file", Json::object(), "it is not a regular file"},
      {fifo, "read_file", Json::object(), "it is not a regular file"},
      {fifo, "write_text_file", {{"contents", "x"}}, "it is not a regular file"},
      {fifo, "write_file", {{"data", "eA=="}}, "it is not a regular file"},
      {fifo, "open", Json::object(), "Invalid argument"},
      {fifo, "open", {{"options", {{"write", true}}}}, "Invalid argument"},
  };
  for (const auto& c : cases) {
    Json args = c.extra;
    args["path"] = c.path.string();
    // The handle operations are asked first. An empty result means the operation is not one of
    // theirs, and it then goes to run_fs_operation.
    auto handled = handles.run(scope, c.op, args);
    auto r = handled ? *handled : run_fs_operation(scope, c.op, args);
    ASSERT_FALSE(r) << c.op << " " << c.path;
    EXPECT_EQ(r.error(), "failed to open file " + c.path.string() + ": " + c.error) << c.op;
  }
  // The refused writes must not have replaced the FIFO with a regular file, which lstat shows
  // without opening it.
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(FsPlugin, FileHandlesReadWriteAndClose) {
  test::TempDir tmp;
  fs::path app = tmp.path() / "app";
  fs::create_directories(app);
  FsScope scope{{app}};
  FsHandles handles;
  // The outer result is dereferenced at once, so this helper suits only operations that FsHandles
  // handles itself.
  auto run = [&](const std::string& op, Json args) { return *handles.run(scope, op, args); };
  std::string file = (app / "h.bin").string();
  auto rid = run("open", {{"path", file}, {"options", {{"write", true}, {"create", true}}}});
  ASSERT_TRUE(rid) << rid.error();
  const uint8_t bytes[] = {1, 2, 3, 4, 5};
  EXPECT_EQ(*run("write", {{"rid", *rid}, {"data", base64_encode(bytes, 5)}}), Json(5));
  EXPECT_TRUE(run("close", {{"rid", *rid}}));
  // A closed id is no longer valid: closing it again and writing through it both fail.
  EXPECT_FALSE(run("close", {{"rid", *rid}}));
  EXPECT_FALSE(run("write", {{"rid", *rid}, {"data", "AQ=="}}));

  auto reader = run("open", {{"path", file}});
  ASSERT_TRUE(reader);
  // The handle keeps its position between calls. Of five bytes the first read takes 3, the second
  // asks for 10 and gets the 2 that remain, and the third gets the empty string, which marks the
  // end of the file and is not an error.
  EXPECT_EQ(*run("read", {{"rid", *reader}, {"len", 3}}), Json(base64_encode(bytes, 3)));
  EXPECT_EQ(*run("read", {{"rid", *reader}, {"len", 10}}), Json(base64_encode(bytes + 3, 2)));
  EXPECT_EQ(*run("read", {{"rid", *reader}, {"len", 10}}), Json(""));
  EXPECT_FALSE(run("read", {{"rid", *reader}, {"len", -1}}));

  EXPECT_FALSE(run("open", {{"path", (tmp.path() / "outside.bin").string()}, {"options", {{"create", true}, {"write", true}}}}));
  EXPECT_FALSE(fs::exists(tmp.path() / "outside.bin"));
  // The file exists by now, so createNew has to refuse it.
  EXPECT_FALSE(run("open", {{"path", file}, {"options", {{"write", true}, {"createNew", true}}}}));
  // An operation that needs no handle comes back as an empty optional, which tells the caller to
  // try elsewhere.
  EXPECT_FALSE(handles.run(scope, "read_file", {{"path", file}}).has_value());
}

// Stands in for the real windows. It records events and ready calls for the test to compare, and
// answers window operations at once with the operation's own name, so the answer shows which one
// arrived. An event for all windows is stored under the label "*".
class FakeHost : public ShellHost {
 public:
  std::filesystem::path app_data_dir() const override { return {}; }
  std::optional<std::filesystem::path> resource_dir() const override { return std::nullopt; }
  bool has_window(const std::string& label) const override { return label == "main"; }
  void emit(const std::string& event, const Json& payload) override { events.emplace_back("*", event); }
  void emit_to(const std::string& label, const std::string& event, const Json&) override {
    events.emplace_back(label, event);
  }
  void page_ready(const std::string& label) override { ready.push_back(label); }
  void window_op(const std::string&, const std::string& op, const Json&, Responder reply) override {
    reply(ok_answer(Json(op)));
  }
  void dialog(const std::string&, const std::string&, const Json&, Responder reply) override { reply(ok_answer(Json())); }
  void exit_process(int) override {}
  void relaunch() override {}
  std::vector<std::pair<std::string, std::string>> events;
  std::vector<std::string> ready;
};

TEST(Bridge, RoutesCommandsAndPluginsAfterTheCapabilityCheck) {
  test::Harness h;
  FakeHost host;
  BridgeConfig config{{"app://localhost"}, FsScope{}, {}, BaseDirs{}, nullptr};
  Bridge bridge(h.dispatcher, host, h.runtime, config);
  auto call = [&](const std::string& label, const std::string& origin, const std::string& cmd, const std::string& args) {
    std::promise<Answer> p;
    // The callback holds a reference to the local promise. Waiting for the answer before returning
    // keeps that promise alive until the callback has run.
    bridge.invoke({label, origin}, cmd, args, [&p](Answer a) { p.set_value(std::move(a)); });
    return p.get_future().get();
  };
  struct Case {
    std::string label, origin, command, args;
    bool ok;
    std::string json;
  };
  // Permission depends on the window label and the origin together: "viewer-1" passes, while
  // "main2" fails although it begins with "main", and a foreign origin fails even for a known
  // command. An unknown command from an allowed window gets past that check and fails later with
  // "not found". The file case is refused by the scope, which has no roots here.
  const Case cases[] = {
      {"main", "app://localhost", "plugin:app|version", "", true, "\"0.1.16\""},
      {"viewer-1", "app://localhost", "plugin:app|name", "{}", true, "\"Korvanel\""},
      {"main", "app://localhost", "plugin:os|platform", "{}", true, "\"linux\""},
      {"main", "app://localhost", "take_pending_open_path", "{}", true, "null"},
      {"main", "app://localhost", "plugin:window|set_title", "{}", true, "\"set_title\""},
      {"main", "app://localhost", "no_such_command", "{}", false, "\"Command no_such_command not found\""},
      {"main2", "app://localhost", "plugin:app|version", "{}", false,
       "\"Command plugin:app|version not allowed by ACL\""},
      {"main", "https://evil.example", "open_file", "{}", false, "\"Command open_file not allowed by ACL\""},
      {"main", "app://localhost", "plugin:fs|read_text_file", "{\"path\":\"/etc/passwd\"}", false,
       "\"forbidden path: /etc/passwd\""},
      {"main", "app://localhost", "plugin:opener|open_url", "{\"url\":\"file:///etc/passwd\"}", false,
       "\"not allowed to open url file:///etc/passwd\""},
  };
  for (const auto& c : cases) {
    auto a = call(c.label, c.origin, c.command, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.command;
    EXPECT_EQ(a.json, c.json) << c.command;
  }
  EXPECT_TRUE(call("main", "app://localhost", "plugin:event|emit", R"({"event":"x","payload":1})").ok);
  EXPECT_TRUE(call("viewer-2", "app://localhost", "plugin:event|ready", "{}").ok);
  // Only the emitted event may be listed. The ready call goes to page_ready with the label of the
  // window that sent it and adds no event.
  EXPECT_EQ(host.events, (std::vector<std::pair<std::string, std::string>>{{"*", "x"}}));
  EXPECT_EQ(host.ready, std::vector<std::string>{"viewer-2"});
}

}  // namespace
}  // namespace kv
