/*
 * Receives a page's calls, refuses those the capability does not cover and routes the rest. Names
 * without the "plugin:" prefix go to the dispatcher; the others are split into area and operation
 * and matched in run_plugin. Quick operations answer on the calling thread, file, updater and HTTP
 * work moves to the runtime's blocking tasks, and window and dialog calls pass the responder on to
 * the host. Each path must use the responder once, which is why the branches return as soon as
 * they have answered or handed it over.
 */
#include "plugins/bridge.h"

#include "plugins/fs_plugin.h"
#include "plugins/plugin_args.h"

namespace kv {

namespace {

Answer from_result(const CommandResult& r) { return r ? ok_answer(*r) : error_answer(r.error()); }

}  // namespace

// The updater is built from the stored config_, since the parameter has been moved from by then.
// This relies on config_ being declared before updater_ in the class.
Bridge::Bridge(Dispatcher& dispatcher, ShellHost& host, Runtime& runtime, BridgeConfig config)
    : dispatcher_(dispatcher), host_(host), runtime_(runtime), config_(std::move(config)), updater_(config_.updater) {}

std::optional<std::string> Bridge::refusal(const CallSource& source, std::string_view command) const {
  return refuse_call(source, command, config_.allowed_origins);
}

void Bridge::invoke(const CallSource& source, std::string_view command, const std::string& args_json,
                    Responder respond) {
  // Comes before the routing and parsing, so a refused caller's arguments are never looked at.
  if (auto refusal = refuse_call(source, command, config_.allowed_origins)) {
    respond(error_answer(*refusal));
    return;
  }
  if (command.rfind("plugin:", 0) != 0) {
    dispatcher_.dispatch(command, args_json, std::move(respond));
    return;
  }
  auto bar = command.find('|');
  // "plugin:fs|open" gives area "fs" and operation "open"; 7 is the length of the prefix. Without
  // a bar the area is all that follows the prefix and the operation is the whole command name.
  std::string area(command.substr(7, bar - 7));
  std::string op(command.substr(bar + 1));
  auto parsed = parse_json_checked(args_json.empty() ? std::string("{}") : args_json);
  if (!parsed || !parsed->value.is_object()) {
    respond(error_answer("invalid args for command `" + std::string(command) + "`"));
    return;
  }
  run_plugin(source, area, op, std::move(parsed->value), std::move(respond));
}

void Bridge::run_plugin(const CallSource& source, const std::string& area, const std::string& op, Json args,
                        Responder respond) {
  // A branch that does not know the operation falls out of the chain to the "not found" answer at
  // the end.
  if (area == "app") {
    if (auto r = run_app_operation(op)) return respond(from_result(*r));
  } else if (area == "os") {
    if (auto r = run_os_operation(op)) return respond(from_result(*r));
  } else if (area == "path") {
    if (auto r = run_path_operation(config_.dirs, op, args)) return respond(from_result(*r));
  } else if (area == "event") {
    // Nothing is registered here for either operation; both are just answered with null.
    if (op == "listen" || op == "unlisten") return respond(ok_answer(Json()));
    if (op == "ready") {
      host_.page_ready(source.label);
      return respond(ok_answer(Json()));
    }
    Json payload = args.contains("payload") ? args["payload"] : Json();
    std::string event = text_arg(args, "event");
    // Checked before the operation, so an unknown event operation without a name gets this error
    // and not "not found".
    if (event.empty()) return respond(error_answer("invalid args: expected {event}"));
    if (op == "emit") {
      host_.emit(event, payload);
      return respond(ok_answer(Json()));
    }
    if (op == "emit_to") {
      host_.emit_to(text_arg(args, "target"), event, payload);
      return respond(ok_answer(Json()));
    }
  } else if (area == "window" || area == "webview") {
    return host_.window_op(source.label, op, args, std::move(respond));
  } else if (area == "dialog") {
    return host_.dialog(source.label, op, args, std::move(respond));
  } else if (area == "process") {
    if (op == "exit") {
      // Answered first, because nothing can be sent once the process ends; the restart below keeps
      // the same order.
      respond(ok_answer(Json()));
      return host_.exit_process(args.contains("code") && args["code"].is_number_integer() ? args["code"].get<int>() : 0);
    }
    if (op == "restart") {
      respond(ok_answer(Json()));
      return host_.relaunch();
    }
  } else if (area == "opener") {
    if (op == "open_url") return respond(from_result(open_url_externally(args)));
  } else if (area == "deep-link") {
    if (op == "get_current") {
      auto links = host_.deep_links();
      // No links give null, not an empty list.
      return respond(ok_answer(links.empty() ? Json() : Json(links)));
    }
  } else if (area == "fs") {
    // The task uses this object after the call has returned, so the bridge must outlive it.
    // Operations on open handles are tried first; an empty result passes the call on to the path
    // operations.
    runtime_.spawn_blocking([this, op, args = std::move(args), respond = std::move(respond)] {
      if (auto handled = fs_handles_.run(config_.fs_scope, op, args)) return respond(from_result(*handled));
      respond(from_result(run_fs_operation(config_.fs_scope, op, args)));
    });
    return;
  } else if (area == "updater") {
    // Installing replaces the whole application: only the main window may start it.
    if (source.label != "main") return respond(error_answer("updater: only the main window updates the application"));
    // The label is copied because `source` is only a reference to the caller's object; progress
    // events go back to the window that asked.
    runtime_.spawn_blocking([this, label = source.label, op, args = std::move(args), respond = std::move(respond)] {
      respond(from_result(updater_.run(op, args, [this, &label](const Json& payload) {
        host_.emit_to(label, "updater-progress", payload);
      })));
    });
    return;
  } else if (area == "oauth") {
    if (op == "listen") {
      // Again a copy of the label, as the callback runs after this call is over. The answer
      // carries the port that listen returned.
      auto port = oauth_.listen([this, label = source.label](const std::string& url) {
        host_.emit_to(label, "oauth-callback", Json{{"url", url}});
      });
      if (!port) return respond(error_answer(port.error()));
      return respond(ok_answer(Json{{"redirectUri", "http://127.0.0.1:" + std::to_string(*port) + "/callback"}}));
    }
  } else if (area == "http") {
    if (op == "fetch" || op == "fetch_send") {
      runtime_.spawn_blocking([this, args = std::move(args), respond = std::move(respond)] {
        respond(from_result(run_http_fetch(config_.http_scope, args, config_.http_hop)));
      });
      return;
    }
  }
  respond(error_answer("Command plugin:" + area + "|" + op + " not found"));
}

}  // namespace kv
