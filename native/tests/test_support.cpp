/*
 * Supplies the shared test helpers: paths, boxes on turned pages, a temporary folder, an event
 * recorder and a blocking way to call commands. The harness gives the dispatcher the same recorder
 * that tests can read. The recorder locks around its list, and events() returns a copy, so reading
 * does not disturb later emits.
 */
#include "test_support.h"

#include <stdlib.h>

#include <stdexcept>

namespace kv::test {

std::string fixture(const std::string& name) { return std::string(KV_FIXTURE_DIR) + "/" + name; }

WorldBox turned_lights_box(const WorldBox& b, int quarter_turns) { return turned_box(b, 612, 792, quarter_turns); }

// Maps a box on the unturned page to the page turned clockwise. For one turn of a 612 x 792 page,
// h is 2376, so the box {127.6, 2086.9, 1573.2, 204.1} becomes {85, 127.6, 204.1, 1573.2}. Counts
// other than 1 to 3 return the box unchanged.
WorldBox turned_box(const WorldBox& b, float page_width, float page_height, int quarter_turns) {
  const float w = page_width * 3, h = page_height * 3;
  switch (quarter_turns) {
    case 1: return {h - b.y - b.height, b.x, b.height, b.width};
    case 2: return {w - b.x - b.width, h - b.y - b.height, b.width, b.height};
    case 3: return {b.y, w - b.x - b.width, b.height, b.width};
    default: return b;
  }
}

std::filesystem::path resource_dir() { return KV_RESOURCE_DIR; }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kvtest-XXXXXX").string();
  // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
  // string.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form reports failure without throwing from the destructor.
  std::filesystem::remove_all(path_, ec);
}

void RecordingAppHandle::emit(const std::string& event, const Json& payload) {
  std::lock_guard<std::mutex> g(mutex_);
  events_.emplace_back(event, payload);
}

std::vector<std::pair<std::string, Json>> RecordingAppHandle::events() {
  std::lock_guard<std::mutex> g(mutex_);
  return events_;
}

Harness::Harness(std::filesystem::path data_dir, std::optional<std::filesystem::path> resource_dir)
    : app(std::make_shared<RecordingAppHandle>(std::move(data_dir), std::move(resource_dir))), dispatcher(state, app, runtime, command_table()) {}

Answer Harness::call(const std::string& name, const std::string& args_json) {
  std::promise<Answer> p;
  // The callback refers to p in this frame, so the call must wait; a command that never answers
  // blocks the test.
  dispatcher.dispatch(name, args_json, [&p](Answer a) { p.set_value(std::move(a)); });
  return p.get_future().get();
}

}  // namespace kv::test
