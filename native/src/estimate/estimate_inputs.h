// The template's input dictionary: what estimate.typ reads from "inputs.json".
#pragma once

#include <optional>
#include <string>

#include "estimate/estimate_data.h"
#include "json/json.h"

namespace kv {

// The product's web address, printed in the footer credit.
inline constexpr const char* kProductWebAddress = "korvanel.app";

// Builds the dictionary member by member; optional members are left out when none (and texts
// also when empty). Texts are copied unchanged: the template places them as plain text. Returns a
// new value owned by the caller. Never fails, never throws.
Json build_typst_inputs(const EstimateData& data, const std::optional<std::string>& logo_file);

}  // namespace kv
