/*
 * Finds a project path in a command line and passes it on by one of two routes: the set-up step
 * stores it in the shared pending path, a second launch emits it as an event. Both search with
 * extract_kvn_arg, and the window's entry point runs with_absolute_kvn_arg on the arguments
 * beforehand.
 */
#include "startup/startup.h"

#include <system_error>

#include "ocr/ocr_engine.h"

namespace kv {

namespace fs = std::filesystem;

namespace {

void tagged(std::FILE* f, const std::string& line) {
  std::fprintf(f, "%s: %s\n", kShellName, line.c_str());
  std::fflush(f);
}

// The path in quoted, escaped form.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7f) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u{%x}", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::optional<std::string> extract_kvn_arg(const std::vector<std::string>& args) {
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    // For a shorter argument the subtraction below would wrap and substr would throw.
    if (a.size() < 4) continue;
    std::string tail = a.substr(a.size() - 4);
    for (auto& c : tail)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (tail == ".kvn") return a;
  }
  return std::nullopt;
}

std::vector<std::string> with_absolute_kvn_arg(std::vector<std::string> args, const fs::path& cwd) {
  auto kvn = extract_kvn_arg(args);
  if (!kvn || fs::path(*kvn).is_absolute() || cwd.empty()) return args;
  // Starts at 1 as the search does, so the program name is never rewritten, and the first equal
  // entry is the one found.
  for (std::size_t i = 1; i < args.size(); ++i)
    if (args[i] == *kvn) {
      // Works on the text alone, without following symbolic links: "../b/x.kvn" launched from
      // /work/a becomes /work/b/x.kvn.
      args[i] = (cwd / *kvn).lexically_normal().string();
      break;
    }
  return args;
}

void run_setup_step(AppHandle& app, AppState& state, const std::vector<std::string>& args, StartupStreams io) {
  tagged(io.out, "Application SETUP complete");
  if (auto path = extract_kvn_arg(args)) {
    tagged(io.out, "Cold start with .kvn file: " + *path);
    auto pending = state.pending_open_path.lock();
    // With a poisoned lock the path is printed but not stored.
    if (!pending.poisoned()) *pending = *path;
  }
  if (app.has_window("main")) tagged(io.out, "Main window found during setup");
  else tagged(io.err, "Warning - Main window not found during setup");

  auto resources = app.resource_dir();
  if (!resources) {
    tagged(io.err, "Failed to get resource dir: no resource folder beside the executable");
    return;
  }
  fs::path tessdata = *resources / "tessdata";
  std::error_code ec;
  // The error_code form keeps a failed lookup from throwing out of the set-up step.
  if (fs::exists(fs::status(tessdata, ec))) {
    // Handed to the OCR engine directly: threads are running by now, and setenv would race with
    // their getenv calls.
    use_bundled_tessdata(tessdata);
    tagged(io.out, "Using OCR language data at " + tessdata.string());
  } else {
    tagged(io.err, "Warning - Tessdata path not found at " + quoted(tessdata.string()));
  }
}

void on_second_launch(AppHandle& app, const std::function<void()>& focus_main, const std::vector<std::string>& args,
                      StartupStreams io) {
  // An empty focus_main is allowed, and the event below goes out even when there is no main
  // window.
  if (app.has_window("main") && focus_main) focus_main();
  if (auto path = extract_kvn_arg(args)) {
    tagged(io.out, "Second-instance launched with .kvn file: " + *path);
    app.emit("open-project-file", Json(*path));
  }
}

}  // namespace kv
