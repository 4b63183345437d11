// Joining two OCR reads of one region.
#pragma once

#include "ocr/ocr_types.h"

namespace kv {

// Adds to `kept` each line of `other` whose box meets no line of `kept`, as a block of its own
// before the first block that starts lower on the page.
void add_missed_lines(OcrPage& kept, const OcrPage& other);

}  // namespace kv
