#pragma once

#include "sentence.hpp"

#include <pugixml.hpp>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::pptx {

// A package that cannot be loaded or saved; the message names the file and says what is wrong.
struct pptx_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// "name" in double quotes, as messages show a file.
inline std::string in_quotes(const std::string& file_name)
{
    return "\"" + file_name + "\"";
}

// "512 MiB"
inline std::string mib(size_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " MiB";
}

// Refuses a package whose XML would not fit the limits, saying it is too large (not damaged).
[[noreturn]] inline void refuse_too_large(const std::string& file_name, const std::string& why)
{
    throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is too large to translate: %2"), {in_quotes(file_name), why}));
}

struct xml_part;
struct deflated_bytes;
class package_reader;

// The parts a slide's frames inherit their layout from, read and never changed; null where the package lacks one.
struct slide_styles
{
    const xml_part* layout = nullptr;
    const xml_part* master = nullptr;
    const xml_part* theme = nullptr;
    pugi::xml_node default_text_style; // presentation.xml's p:defaultTextStyle
    pugi::xml_node slide_size;         // presentation.xml's p:sldSz
};

// One parsed XML part of the package.
struct xml_part
{
    std::string name; // entry name in the zip, without a leading slash
    pugi::xml_document doc;
    bool had_bom = false;
    bool changed = false;
    size_t loaded_size = 0; // bytes of XML as loaded
    slide_styles styles;    // for a slide
    // A changed slide that is done with: its XML serialised and deflated for the save, its tree freed.
    std::shared_ptr<const deflated_bytes> written;
};

// A presentation held in memory: the file is released once loading returns. Moved, never copied: its reader reads
// its own zip_bytes.
struct presentation
{
    presentation() = default;
    presentation(presentation&&) = default;
    presentation& operator=(presentation&&) = default;
    presentation(const presentation&) = delete;
    presentation& operator=(const presentation&) = delete;

    std::string file_name; // as given to load, for messages
    std::vector<char> zip_bytes;
    std::string main_part;
    std::string main_content_type;
    // In the order of the slide list, each part once. A slide of an opened deck holds a tree only between
    // parse_slide and finish_slide; a loaded deck holds every tree.
    std::vector<std::shared_ptr<xml_part>> slides;
    std::shared_ptr<xml_part> main;                     // presentation.xml, read only
    std::vector<std::shared_ptr<xml_part>> style_parts; // layouts, masters and themes, read only
    std::vector<std::string> notes;                     // what is damaged but does not stop the job, said once each
    std::shared_ptr<package_reader> reader;             // over zip_bytes: parses the slides
};

struct slide
{
    xml_part* part;
    pugi::xml_node shape_tree;
};

struct shape
{
    xml_part* part;
    pugi::xml_node node;
};

struct text_frame
{
    xml_part* part;
    pugi::xml_node body;
};

struct run
{
    xml_part* part;
    pugi::xml_node node;
};

// Limits that keep a hostile archive from exhausting memory.
inline constexpr long long max_entries = 100000;
inline constexpr long long max_part_bytes = 512LL * 1024 * 1024;
inline constexpr long long max_total_bytes = 4LL * 1024 * 1024 * 1024;

// Throws when something stands at utf8_path that is not a regular file (a folder, a named pipe, a device), before
// anything opens it; a path where nothing stands passes. Gives the status it read.
std::filesystem::file_status refuse_unless_regular_file(const std::string& utf8_path);

// The room the annotated copy of an opened deck may take: the file's size, and as much again for its slides,
// whose text grows by its translation (a text-only deck's copy is about 1.4 times its file).
unsigned long long room_for_copy(const presentation& deck);

// Throws unless utf8_path names a readable regular file that starts as a presentation does: a zip package, or for a
// legacy path (legacy) a PowerPoint 97-2003 compound file too. The message names the file and what it is instead.
// Reads the first bytes only, so a wrong file is refused before a job spends anything on it.
void check_presentation_file(const std::string& utf8_path, bool legacy);

// Throws when the copy could not be written at utf8_path (a name too long for the file system, a folder in the
// way, a folder that cannot be written, less room than least_bytes), so a job fails before it spends time on
// requests. Leaves nothing behind.
void check_can_save(const std::string& utf8_path, unsigned long long least_bytes = 0);

// Reads the whole file at utf8_path into memory and parses the package's structure: its main part, the slide list,
// each slide's layout, master and theme. The slides themselves are parsed one at a time, as they are visited, so a
// deck of any length takes the memory of its file and of its largest slide.
presentation open_presentation(const std::string& utf8_path);

// The same with every slide parsed, for callers that hold the whole deck at once.
presentation load_presentation(const std::string& utf8_path);

// Parses the slide's tree (a no-op when it is parsed); throws pptx_error as loading does.
void parse_slide(const presentation& deck, xml_part& slide_part);

// The number of top-level shapes on the slide, from a parse whose tree is freed at once.
size_t count_top_level_shapes(const presentation& deck, xml_part& slide_part);

// Done with the slide: a changed one is serialised and deflated into memory for the save; the tree is freed.
void finish_slide(xml_part& slide_part);

// Writes the package to utf8_path atomically, replacing a file there. Only changed parts are re-serialised.
void save_presentation(const presentation& deck, const std::string& utf8_path);

// The same for a deck that is done with: its file bytes and each slide's tree are freed as soon as the save no
// longer needs them, so saving adds little to the memory the loaded deck took.
void save_and_release(presentation&& deck, const std::string& utf8_path);

// The slides whose trees are parsed, in order.
std::vector<slide> slides(const presentation& deck);

// The slide of a parsed slide part.
slide slide_of(xml_part& slide_part);

// The direct shape children of the slide's shape tree, and those of the first mc:Choice wrapped at that level.
std::vector<shape> top_level_shapes(const slide& s);

// The text body of a p:sp, if it has one.
std::optional<text_frame> shape_text_frame(const shape& s);

// Whether the shape is a graphic frame holding a table.
bool holds_table(const shape& s);

// The text bodies of a table's cells, row by row and left to right; cells without a body are passed by.
std::vector<text_frame> table_cells(const shape& s);

// The frames a visit of the shape annotates: its own text frame, then its table's cells.
std::vector<text_frame> frames_of(const shape& s);

std::vector<pugi::xml_node> paragraphs(const text_frame& frame);

// The a:r children of a paragraph; line breaks and fields are not runs.
std::vector<run> runs(const text_frame& frame, pugi::xml_node paragraph);

std::string run_text(const run& r);

// Replaces the run's whole text; its character properties stay as they were.
void set_run_text(const run& r, const std::string& text);

// What a:normAutofit stores: font scale and line-spacing reduction in thousandths of a percent.
struct autofit_scale
{
    int font_scale = 100000;
    int line_reduction = 0;
};

// Makes a:normAutofit the frame's only autofit choice, in its schema position. With a scale, it carries that font
// scale and line-spacing reduction (neither attribute at 100 % and 0); without, it keeps the ones it had.
void set_shrink_on_overflow(const text_frame& frame, const std::optional<autofit_scale>& scale = std::nullopt);

} // namespace velmora::pptx
