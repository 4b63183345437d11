// The files the front end's index page loads itself, decompressed ahead of their requests while
// the web view starts (its web process takes a good part of a second to ask for the page): the
// requests, answered on the main thread, then find them ready.
#pragma once

#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.h"

namespace kv {

// The table keys of the "./assets/..." files an index page names in its src and href attributes,
// each once.
std::vector<std::string> page_asset_keys(std::string_view index_html);

class AssetPrewarm {
 public:
  // Starts decompressing each of `keys` on a thread of its own (a key whose thread cannot start is
  // left to its request). `table` must outlive this object.
  AssetPrewarm(const AssetTable& table, const std::vector<std::string>& keys);
  ~AssetPrewarm() = default;  // waits for the decompressions still running
  AssetPrewarm(const AssetPrewarm&) = delete;
  AssetPrewarm& operator=(const AssetPrewarm&) = delete;

  // The asset for this request path when it is one of the keys, handed over once (waiting for
  // its decompression if that is still running: it started earlier than the caller would);
  // nothing otherwise, and the caller serves it from the table itself. Thread-safe.
  std::optional<ServedAsset> take(std::string_view request_path);

 private:
  std::mutex mutex_;
  std::map<std::string, std::future<std::optional<ServedAsset>>, std::less<>> pending_;
};

}  // namespace kv
