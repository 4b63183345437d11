// The fine check of the detector's finds for samples that are small at the scan zoom: the sample
// box and each find are drawn again at a zoom where the sample is about 60 pixels across, and a
// find whose line work (interior strokes included) does not lie on the sample's both ways is
// refused. At the scan zoom such a sample is about 20 pixels across, and look-alike symbols that
// share its outline and differ only inside it pass the edge verification there.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "autocount/autocount_types.h"
#include "autocount/detector.h"
#include "core/error.h"

namespace kv {

// Draws the box (the front end's units at the request's input zoom) of the page at `zoom` pixels
// per point, as luma.
using FineRenderer = std::function<AppResult<LumaImage>(const AutoCountRect& box, float zoom)>;

// The zoom of the fine check, or 0 when the scan zoom already shows the sample large enough.
float fine_check_zoom(const AutoCountRequest& request);
// The agreement a find needs: 0.95 at the panel's default minScore 0.62, looser as the user lowers
// the threshold (0.8 at its lowest), so that symbols of one kind with different marks inside (tags
// of different numbers) can still be counted together.
float fine_agreement_floor(float min_score);

// The sample's line work at the fine zoom, turned and scaled as the scan's variants are and in
// between.
class FineTemplate {
 public:
  // From the fine drawing of the sample box; none when it holds too little ink to compare.
  static std::optional<FineTemplate> make(const LumaImage& sample);

  // The window a find is compared in: the largest variant with `reach` pixels to spare each way.
  uint32_t window_width(uint32_t reach) const { return max_width_ + 2 * reach; }
  uint32_t window_height(uint32_t reach) const { return max_height_ + 2 * reach; }

  // How well the line work of `around` (a window centred on a find) lies on the sample's, from 0
  // to 1: one minus the larger of the share of sample ink with no window ink near it and the share
  // of window ink within the sample's turned box with no sample ink near it, at the best shift of
  // at most `reach` pixels from the centre. The scan's own turns and scales are tried first, from
  // the one nearest in size to the find's box (fine pixels), and the first whose agreement reaches
  // `enough` ends the search. When none does, the turns and scales in between (the scan finds
  // copies a little off its own), of which the three whose probes lie best on the window's ink are
  // compared in full.
  float agreement(const LumaImage& around, uint32_t reach, float find_width, float find_height,
                  float enough = 1.0f) const;

  struct Variant {
    BinaryImage ink, area;           // the turned ink, and the turned box it may lie in
    std::vector<uint16_t> distance;  // to the nearest ink pixel of `ink`
    std::vector<uint32_t> points;    // ink pixels, row * width + column
    std::vector<uint32_t> probes;    // a thinned share of them, for finding the placement
  };
  // A turn and scale in between: only its size and probes, the rest made when it is compared.
  struct Pose {
    int angle;
    float scale;
    BinaryImage box;               // its size (no pixels)
    std::vector<uint32_t> probes;  // as a Variant's
  };

 private:
  static Variant make_variant(const BinaryImage& ink, int angle, float scale);

  BinaryImage ink_;
  std::vector<Variant> variants_;
  std::vector<Pose> poses_;
  uint32_t max_width_ = 0, max_height_ = 0;
};

// The finds, in their order, without those whose fine agreement is below the floor of the
// request's minScore. A find that cannot be drawn is kept, and so is every find when the sample
// cannot be drawn or holds too little ink. Logs while verbose. Throws only std::bad_alloc.
std::vector<AutoCountCandidateResult> refuse_fine_mismatches(std::vector<AutoCountCandidateResult> found,
                                                             const AutoCountRequest& request,
                                                             const FineRenderer& render);

}  // namespace kv
