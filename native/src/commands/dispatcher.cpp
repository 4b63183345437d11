#include "commands/dispatcher.h"

#include <cstdio>
#include <exception>
#include <new>

#include "text/utf8_text.h"

namespace kv {

namespace {

// Error texts echo what they were given (an id, a path, a command name): a huge one is cut, so
// that a hostile argument does not come back in full.
constexpr std::size_t kMaxErrorText = 4096;

std::string error_answer(const std::string& text) {
  if (text.size() <= kMaxErrorText) return dump_json(Json(text));
  const std::size_t keep = floor_char_boundary(text, kMaxErrorText);
  return dump_json(Json(text.substr(0, keep) + "... (" + std::to_string(text.size() - keep) + " more bytes)"));
}

}  // namespace

Dispatcher::Dispatcher(AppState& state, std::shared_ptr<AppHandle> app, Runtime& runtime,
                       std::vector<CommandSpec> table)
    : env_{state, std::move(app), runtime}, table_(std::move(table)) {}

const CommandSpec* Dispatcher::find(std::string_view name) const {
  for (const auto& spec : table_)
    if (spec.name.size() == name.size() && spec.name == name) return &spec;
  return nullptr;
}

void Dispatcher::run(const CommandSpec& spec, const std::string& args_json, const Responder& respond) {
  Answer answer;
  try {
    auto parsed = parse_json_checked(args_json.empty() ? std::string("{}") : args_json);
    CommandResult result = Json();
    if (!parsed) {
      result = unexpected("invalid args for command `" + std::string(spec.name) + "`: " + parsed.error());
    } else {
      ArgReader args{std::string(spec.name), *parsed};
      result = spec.body(args, env_);
      if (args.failed()) result = unexpected(args.error());
    }
    answer = result ? Answer{true, dump_json(*result)} : Answer{false, error_answer(result.error())};
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "[Command] %.*s ran out of memory\n", static_cast<int>(spec.name.size()), spec.name.data());
    answer = Answer{false, error_answer(AppError::internal("out of memory").message())};
  } catch (const std::exception& e) {
    // A library's own text ("basic_string::_M_create", "vector::reserve") means nothing to the
    // user: it goes to the log, the answer says plainly what happened.
    std::fprintf(stderr, "[Command] %.*s failed: %s\n", static_cast<int>(spec.name.size()), spec.name.data(), e.what());
    answer = Answer{false, error_answer(AppError::internal("the command failed unexpectedly (details are in the log)").message())};
  }
  respond(std::move(answer));
}

void Dispatcher::dispatch(std::string_view name, const std::string& args_json, Responder respond) {
  const CommandSpec* spec = find(name);
  if (!spec) {
    respond(Answer{false, error_answer("Command " + std::string(name) + " not found")});
    return;
  }
  switch (spec->mode) {
    case CommandMode::Now: {
      // Settings and templates are read, changed and written whole by these commands.
      std::lock_guard<std::mutex> one_at_a_time(now_mutex_);
      run(*spec, args_json, respond);
      break;
    }
    case CommandMode::Task:
      env_.runtime.spawn([this, spec, args_json, respond] { run(*spec, args_json, respond); });
      break;
    case CommandMode::TaskBlocking:
      env_.runtime.spawn_blocking([this, spec, args_json, respond] { run(*spec, args_json, respond); });
      break;
  }
}

}  // namespace kv
