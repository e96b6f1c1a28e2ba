#pragma once

#include <string>

// Writes a deck of `slides` slides, each with four text boxes (5 paragraphs of 3 runs) and a 4 x 5 table of
// two-run cells: 100 runs a slide, about 50 KB of slide XML.
// Without text boxes, only tables, whose cells are never laid out.
void write_big_deck(const std::string& path, int slides, bool text_boxes = true);

// Writes a one-slide deck of `runs` text boxes whose shape tree carries `attributes` attributes: the lookups below a
// crowded element must not rescan it.
void write_crowded_deck(const std::string& path, int attributes, int runs);

// Decks that press on the memory bound:
// - "tiny": `slides` slides of `megabytes` MB each of empty elements, a few hundred KB deflated, that would take
//   gigabytes as trees;
// - "long": one slide of `megabytes` MB, nearly all of it a shape's description, with one run to translate;
// - "many": `slides` slides of `runs` runs of a few characters each, for answers far longer than their texts.
void write_memory_deck(const std::string& path, const std::string& kind, int slides, int megabytes, int runs);

// Writes a deck of five text slides and `megabytes` MB of media stored as they are (as video and pictures are
// kept: they do not deflate), in entries of at most 100 MB.
void write_media_deck(const std::string& path, int megabytes);
