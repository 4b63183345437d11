// Helpers shared by the native tests.
#pragma once

#include <filesystem>
#include <future>
#include <string>

#include "commands/dispatcher.h"

namespace kv::test {

// Path of a generated fixture file.
std::string fixture(const std::string& name);
// cad_lights_turned.pdf: the LibreCAD lighting sheet (612 x 792 pt) on four pages turned by 0, 90,
// 180 and 270 degrees clockwise. Its title block, in world units (points x 3) of the unturned
// page, and the same box on page `quarter_turns` of the turned set.
struct WorldBox {
  float x = 0, y = 0, width = 0, height = 0;
};
inline constexpr WorldBox kLightsTitleBlock{127.6f, 2086.9f, 1573.2f, 204.1f};
WorldBox turned_lights_box(const WorldBox& box, int quarter_turns);
// The same for a page of `page_width` x `page_height` points (unturned).
WorldBox turned_box(const WorldBox& box, float page_width, float page_height, int quarter_turns);
// scanned_sheet_turned.pdf: a scanned 36 x 24 in plan on four pages turned by 0, 90, 180 and 270
// degrees; the box around its "ELECTRICAL SCHEDULE" in world units of the unturned page.
inline constexpr WorldBox kScannedScheduleTitle{5670.0f, 4490.0f, 1230.0f, 130.0f};
// The build's resource folder (the Typst engine, the estimate template and its fonts).
std::filesystem::path resource_dir();

// A fresh private folder under the system temporary folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An application handle that records emitted events.
class RecordingAppHandle : public AppHandle {
 public:
  explicit RecordingAppHandle(std::filesystem::path data_dir = {},
                              std::optional<std::filesystem::path> resource_dir = std::nullopt)
      : data_dir_(std::move(data_dir)), resource_dir_(std::move(resource_dir)) {}
  std::filesystem::path app_data_dir() const override { return data_dir_; }
  std::optional<std::filesystem::path> resource_dir() const override { return resource_dir_; }
  bool has_window(const std::string& label) const override { return label == "main"; }
  void emit(const std::string& event, const Json& payload) override;
  std::vector<std::pair<std::string, Json>> events();

 private:
  std::filesystem::path data_dir_;
  std::optional<std::filesystem::path> resource_dir_;
  std::mutex mutex_;
  std::vector<std::pair<std::string, Json>> events_;
};

// A dispatcher over its own state and runtime; `call` waits for the answer.
class Harness {
 public:
  explicit Harness(std::filesystem::path data_dir = {},
                   std::optional<std::filesystem::path> resource_dir = std::nullopt);
  Answer call(const std::string& name, const std::string& args_json);
  // The answer's JSON value, or the error text as a JSON string.
  Json value(const std::string& name, const std::string& args_json) { return Json::parse(call(name, args_json).json); }

  AppState state;
  std::shared_ptr<RecordingAppHandle> app;
  Runtime runtime;
  Dispatcher dispatcher;
};

}  // namespace kv::test
