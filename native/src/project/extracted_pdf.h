// Where PDFs taken out of a project container go: the shared temporary folder. They are created
// exclusively with mode 0600 (never through a link) and stay for the in-app store to reopen.
#pragma once

#include <filesystem>
#include <string>

namespace kv {

// <temp folder>/<prefix>kvtmp-<process id>-<new random UUID>.pdf
std::filesystem::path extracted_pdf_path(const std::string& prefix);

}  // namespace kv
