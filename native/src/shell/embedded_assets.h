// The front end compiled into the executable (generated at build time by kv-embed-assets).
#pragma once

#include "assets/asset_table.h"

namespace kv {

extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;

inline AssetTable embedded_assets() { return AssetTable({kEmbeddedAssets, kEmbeddedAssetCount}); }

}  // namespace kv
