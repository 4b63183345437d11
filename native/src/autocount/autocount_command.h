// detect_count_candidates: renders one page on a document handle of its own at a scan zoom chosen
// from the sample box, and runs the detector on it. No AppState lock is held while it renders.
#pragma once

#include "autocount/detector.h"
#include "commands/dispatcher.h"
#include "pdf/mupdf_doc.h"

namespace kv {

CommandResult cmd_detect_count_candidates(ArgReader& args, CommandEnv& env);

struct AutoCountArgs {
  std::string id;
  int32_t page = 0;
  float x = 0, y = 0, width = 0, height = 0, zoom = 0, min_score = 0;
};

// The whole command once the arguments are read; logs while verbose. An exception escaping the
// render or the detector comes back as Internal "autocount join error: ...".
AppResult<std::vector<AutoCountCandidateResult>> detect_count_candidates(AppState& state, const AutoCountArgs& args);

// The zoom that puts about 16 pixels on the box's smaller side, within [0.75, 1.75].
float initial_scan_zoom(float width, float height, float input_zoom);
// The zoom after the 8,000,000-pixel budget (never below 0.65); `estimated` receives the estimate.
float budget_scan_zoom(float scan_zoom, const PageBounds& bounds, float& estimated);
// The largest zoom not above `scan_zoom` whose page render fits the bridge's limits.
float render_limit_scan_zoom(float scan_zoom, const PageBounds& bounds);

// The answer's JSON array, 32-bit floats at their shortest.
Json autocount_results_json(const std::vector<AutoCountCandidateResult>& results);

}  // namespace kv
