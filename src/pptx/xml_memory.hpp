#pragma once

#include <cstddef>

namespace velmora::pptx {

// Parsed XML can take many times its bytes (a 200 MB slide of tiny elements makes a tree of gigabytes), so the
// memory of every parsed part alive together, buffers and trees, is held under this limit. A job holds one slide
// with its layout, master and theme at a time, so the limit bounds the largest slide, not the deck.
inline constexpr size_t max_xml_memory = 768u * 1024 * 1024;

// Routes pugixml's allocations through the counter; a request beyond the limit fails as out of memory, and the
// caller reports the part as too large. Idempotent.
void count_xml_memory();

// Bytes that parsed XML holds now, in every document alive.
size_t xml_memory_in_use();

} // namespace velmora::pptx
