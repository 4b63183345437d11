/*
 * Maps keys such as "/css/app.css" to the regular files below a folder, and reads a matching file
 * from disk on each request.
 */
#include "devhost/dist_folder.h"

#include <fstream>
#include <iterator>

#include "assets/asset_path.h"

namespace kv {

namespace fs = std::filesystem;

DistFolder::DistFolder(const fs::path& root) {
  std::error_code ec;
  // A missing folder sets ec, so the map stays empty and every read gives nothing.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) files_["/" + fs::relative(it->path(), root).generic_string()] = it->path();
}

std::optional<Bytes> DistFolder::read(std::string_view request_path) const {
  auto key = asset_key_for_request(request_path);
  if (!key) return std::nullopt;
  auto it = files_.find(*key);
  if (it == files_.end()) return std::nullopt;
  std::ifstream in(it->second, std::ios::binary);
  if (!in) return std::nullopt;
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kv
