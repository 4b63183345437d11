/*
 * Turns raw finds into a short ranked list in input-zoom coordinates. Candidates are sorted best
 * first, and each joins the first group whose box it lies near or opens a new one. Each group's
 * score blends its best score, its mean and its number of hits. The groups are then sorted again,
 * cut by threshold and count, and scaled.
 */
#include "autocount/grouping.h"

#include <algorithm>

namespace kv {

namespace {

struct Group {
  AutoCountRawCandidate box;  // of the best member
  float best = 0;
  uint32_t hits = 0;
  float sum = 0;
  float score = 0;
};

float centre(uint32_t origin, uint32_t size) { return static_cast<float>(origin) + static_cast<float>(size) / 2.0f; }

}  // namespace

bool boxes_near(const AutoCountRawCandidate& a, const AutoCountRawCandidate& b) {
  // Widths 20 and 30 give a reach of 16.5 pixels; the 4 pixel minimum takes over when both are 7
  // or less.
  const float reach_x = std::max({0.55f * static_cast<float>(a.width), 0.55f * static_cast<float>(b.width), 4.0f});
  const float reach_y = std::max({0.55f * static_cast<float>(a.height), 0.55f * static_cast<float>(b.height), 4.0f});
  return std::fabs(centre(a.x, a.width) - centre(b.x, b.width)) < reach_x &&
         std::fabs(centre(a.y, a.height) - centre(b.y, b.height)) < reach_y;
}

std::vector<AutoCountCandidateResult> group_candidates(std::vector<AutoCountRawCandidate> candidates, float min_score,
                                                       float input_zoom, float scan_zoom) {
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const AutoCountRawCandidate& a, const AutoCountRawCandidate& b) { return a.score > b.score; });
  // The cut must follow the sort, so that it drops the lowest scores; it also bounds the search
  // through the groups below.
  if (candidates.size() > 8000) candidates.resize(8000);

  std::vector<Group> groups;
  for (const AutoCountRawCandidate& c : candidates) {
    auto it = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return boxes_near(g.box, c); });
    if (it == groups.end()) {
      // Candidates arrive best first, so the one that opens a group gives it its box and highest
      // score.
      groups.push_back({c, c.score, 1, c.score, 0});
      continue;
    }
    it->hits += 1;
    it->sum += c.score;
    if (c.score > it->best) {
      it->box = c;
      it->best = c.score;
    }
  }
  for (Group& g : groups) {
    // Three hits with best 0.8 and mean 0.7 score 0.656 + 0.126 + 0.05 = 0.832. A single hit keeps
    // its own score, and support stops growing at six hits.
    const float support = std::min(0.025f * static_cast<float>(g.hits - 1), 0.12f);
    g.score = clampf(0.82f * g.best + 0.18f * (g.sum / static_cast<float>(g.hits)) + support, 0.0f, 1.0f);
  }
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.score > b.score; });

  // A min_score of 0.62 asks 0.60 of a repeated find but 0.76 of a single one.
  const float group_threshold = clampf(min_score - 0.02f, 0.5f, 0.72f);
  const float single_threshold = clampf(min_score + 0.14f, 0.66f, 0.86f);
  // These point into groups, which must not be resized or sorted from here on.
  std::vector<const Group*> accepted;
  for (const Group& g : groups) {
    if (accepted.size() >= kMaxAutoCountResults) break;
    if (g.score < group_threshold) continue;
    if (g.hits == 1 && g.score < single_threshold) continue;
    if (std::any_of(accepted.begin(), accepted.end(), [&](const Group* a) { return boxes_near(a->box, g.box); }))
      continue;
    accepted.push_back(&g);
  }

  const float f = input_zoom / scan_zoom;
  std::vector<AutoCountCandidateResult> out;
  out.reserve(accepted.size());
  for (const Group* g : accepted) {
    const float x = static_cast<float>(g->box.x), y = static_cast<float>(g->box.y);
    const float w = static_cast<float>(g->box.width), h = static_cast<float>(g->box.height);
    out.push_back({{f * x + f * w * 0.5f, f * y + f * h * 0.5f}, {f * x, f * y, f * w, f * h}, g->score});
  }
  return out;
}

}  // namespace kv
