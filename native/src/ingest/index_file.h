// The per-document search index file: "indices/<document id>.json" in the application data
// folder, one IngestionResult as compact JSON.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/expected.h"
#include "ingest/ingestion_types.h"

namespace kv {

// Whether an id may name an index file: not empty, and no "/", "\" or NUL in it.
bool is_safe_index_id(const std::string& id);

std::filesystem::path index_file_path(const std::filesystem::path& app_data_dir, const std::string& id);

// Writes the bytes to a temporary sibling and renames it into place, so a failed write never
// leaves a truncated index. Creates the folder. Errors are the system's message texts.
Expected<Unit, std::string> write_index_file(const std::filesystem::path& file, const std::string& json);

// Nothing when the file cannot be examined (not there yet). Errors: the system's text for a read
// failure, "stream did not contain valid UTF-8", or the JSON reader's text.
Expected<std::optional<IngestionResult>, std::string> read_index_file(const std::filesystem::path& file);

}  // namespace kv
