// Path checks and file names shared by every project container. Errors are message texts.
// Nothing here throws; results are returned by value and owned by the caller.
#pragma once

#include <filesystem>
#include <string>

#include "core/expected.h"

namespace kv {

using PathResult = Expected<std::filesystem::path, std::string>;

// Refuses NUL bytes, "..", relative paths; gives the canonical path (or, for a path that does not
// exist, its parent's canonical form joined with its last component). No file-system call is made
// before the NUL check.
PathResult validate_path_security(const std::string& path);

// Keeps ASCII letters, digits and "-", turns every other character into "_"; "pdf" for "".
std::string safe_pdf_file_stem(const std::string& document_id);

// The name (without ".pdf") of a document's PDF inside a container: the safe stem when the id is
// safe as it stands, else the stem and a hash of the whole id, so that ids cleaning to one stem
// ("a b", "a_b") keep apart. Containers written before the hash hold the plain stem.
std::string pdf_entry_stem(const std::string& document_id);

// folder / (pdf_entry_stem + ".pdf")
std::filesystem::path pdf_sidecar_path(const std::filesystem::path& folder, const std::string& document_id);

// The document's copy in a bundle's "pdfs" folder: under its sidecar name, or under the plain stem
// a bundle written before the hash uses; empty when neither exists.
std::filesystem::path existing_bundle_copy(const std::filesystem::path& pdfs_folder, const std::string& document_id);

// The path with `suffix` appended to its last component; a name too long to take the suffix is
// first shortened as fitted_file_name does, so the sibling can always be made.
PathResult sibling_with_suffix(const std::filesystem::path& path, const std::string& suffix);

// A non-empty text not starting with "blob:", "http://", "https://" or "korvanel:".
bool is_usable_pdf_source(const std::string& source);

// The path as UTF-8 text, with invalid sequences replaced.
std::string path_text(const std::filesystem::path& path);

}  // namespace kv
