// The marked-up PDF export: chosen pages of a source PDF copied into a new PDF, each with a PNG
// stamp of its markups and the vector pass (legend boxes, area labels, note texts) over it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/dispatcher.h"
#include "export/export_payload.h"

namespace kv {

struct ExportPayload {
  std::string source_path;
  std::string output_path;
  std::vector<int32_t> page_indices;  // source pages in output order; repeats allowed
  commands::MarkupsByKey markups;
  std::optional<commands::LegendData> legend;  // validated only
  bool include_area_labels = false;
};

// Writes the export to output_path (through a temporary file renamed over it, so a failure
// leaves an earlier file there untouched). Errors are the message texts the front end shows.
// Never throws; logs its progress on standard output.
Expected<Unit, std::string> export_pdf(const ExportPayload& payload);

// The command: arguments "sourcePath", "outputPath", "pageIndices", "markups", "legend",
// "includeAreaLabels"; answers null.
CommandResult cmd_export_pdf(ArgReader& args, CommandEnv& env);

}  // namespace kv
