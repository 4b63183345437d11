/*
 * Finds the asset files an index page names and decompresses them on background threads, so that
 * take can hand each one over when it is requested. Both sides use asset_key_for_request, so page
 * references and requests meet on the same key.
 */
#include "assets/asset_prewarm.h"

#include <algorithm>
#include <system_error>

#include "assets/asset_path.h"

namespace kv {

std::vector<std::string> page_asset_keys(std::string_view html) {
  std::vector<std::string> keys;
  for (std::string_view attribute : {" src=\"./assets/", " href=\"./assets/"}) {
    for (auto at = html.find(attribute); at != std::string_view::npos; at = html.find(attribute, at + 1)) {
      // Steps back over "/assets/" so the key begins at its slash: "./assets/a.js" gives
      // "/assets/a.js".
      const auto start = at + attribute.size() - std::string_view("/assets/").size();
      const auto end = html.find('"', start);
      if (end == std::string_view::npos) break;
      auto key = asset_key_for_request(html.substr(start, end - start));
      if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(std::move(*key));
    }
  }
  return keys;
}

AssetPrewarm::AssetPrewarm(const AssetTable& table, const std::vector<std::string>& keys) {
  for (const auto& key : keys) {
    try {
      pending_.emplace(key, std::async(std::launch::async, [&table, key] { return table.serve(key); }));
    } catch (const std::system_error&) {
      // its request decompresses it
    }
  }
}

std::optional<ServedAsset> AssetPrewarm::take(std::string_view request_path) {
  auto key = asset_key_for_request(request_path);
  if (!key) return std::nullopt;
  std::future<std::optional<ServedAsset>> ready;
  {
    std::lock_guard<std::mutex> g(mutex_);
    auto it = pending_.find(*key);
    if (it == pending_.end()) return std::nullopt;
    // Moved out under the lock but awaited after it is released, so a slow decompression does not
    // hold up other callers.
    ready = std::move(it->second);
    pending_.erase(it);
  }
  return ready.get();
}

}  // namespace kv
