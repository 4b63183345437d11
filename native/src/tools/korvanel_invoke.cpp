// korvanel-invoke: the command-line harness. Reads lines from standard input and prints one
// answer line for each:
//   command_name {json args}        -> the result's JSON, or "error: " and the error text
//   GET korvanel://localhost/<route> -> {"status":..,"headers":{..},"length":..,"head":"4d 50 .."}
// Commands run through the real dispatcher, one at a time in input order.
#include <cstdio>
#include <future>
#include <iostream>
#include <string>

#include "commands/dispatcher.h"
#include "protocol/page_image_protocol.h"
#include "tools/cli_app_handle.h"

namespace {

std::string hex_head(const kv::Bytes& body, std::size_t n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < body.size() && i < n; ++i) {
    if (i) out += ' ';
    out += digits[body[i] >> 4];
    out += digits[body[i] & 15];
  }
  return out;
}

std::string trim(const std::string& s) {
  auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  auto e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

}  // namespace

int main() {
  kv::AppState state;
  auto app = std::make_shared<kv::CliAppHandle>();
  kv::Runtime runtime;
  kv::Dispatcher dispatcher(state, app, runtime, kv::command_table());

  std::string line;
  while (std::getline(std::cin, line)) {
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    std::string out;
    if (line.rfind("GET ", 0) == 0) {
      auto response = kv::handle_page_image_request(state, trim(line.substr(4)));
      kv::Json headers = kv::Json::object();
      for (const auto& [k, v] : response.headers) headers[k] = v;
      kv::Json j = {{"status", response.status},
                    {"headers", headers},
                    {"length", response.body->size()},
                    {"head", hex_head(*response.body, 16)}};
      out = kv::dump_json(j);
    } else {
      auto space = line.find(' ');
      std::string name = line.substr(0, space);
      std::string args = space == std::string::npos ? "{}" : trim(line.substr(space + 1));
      std::promise<kv::Answer> answer;
      dispatcher.dispatch(name, args, [&answer](kv::Answer a) { answer.set_value(std::move(a)); });
      kv::Answer a = answer.get_future().get();
      if (a.ok) {
        out = a.json;
      } else {
        kv::Json text = kv::Json::parse(a.json);
        out = "error: " + text.get<std::string>();
      }
    }
    std::printf("%s\n", out.c_str());
    std::fflush(stdout);
  }
  runtime.wait_idle();
  return 0;
}
