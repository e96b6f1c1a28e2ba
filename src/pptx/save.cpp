#include "deflate_codec.hpp"
#include "ending_guard.hpp"
#include "error_text.hpp"
#include "part_reader.hpp"
#include "presentation.hpp"
#include "random_tag.hpp"
#include "temporary_file.hpp"
#include "xml_names.hpp"
#include "zip_handles.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

namespace velmora::pptx {
namespace {

namespace fs = std::filesystem;

constexpr const char* presentation_main_type =
    "application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml";
constexpr const char* vba_project_type = "http://schemas.microsoft.com/office/2006/relationships/vbaProject";
constexpr const char* signature_origin_type =
    "http://schemas.openxmlformats.org/package/2006/relationships/digital-signature/origin";

// Hands what pugixml writes straight on: a slide is never serialised whole into memory.
struct sink_writer : pugi::xml_writer
{
    const byte_sink& sink;
    explicit sink_writer(const byte_sink& to) : sink(to) {}
    void write(const void* data, size_t size) override { sink(static_cast<const char*>(data), size); }
};

void serialise(const xml_part& part, const byte_sink& sink)
{
    if (part.had_bom)
        sink("\xEF\xBB\xBF", 3);
    sink_writer writer(sink);
    part.doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
}

// The part's tree, serialised and deflated.
std::shared_ptr<const deflated_bytes> deflated_tree(const xml_part& part)
{
    return std::make_shared<deflated_bytes>(deflate_part([&part](const byte_sink& sink) { serialise(part, sink); }));
}

bool ends_with(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Edits the package around the slides: content type, macros and signature parts.
class package_editor
{
public:
    package_editor(zip_t* archive, const std::string& file_name) : archive_(archive), parts_(archive, file_name) {}

    bool has(const std::string& part) const { return parts_.has(part); }

    std::shared_ptr<xml_part> parse(const std::string& part) { return parts_.parse(part); }

    // Writes the part's tree, or the bytes it was stored as when it was done with.
    void replace(const xml_part& part)
    {
        const zip_int64_t index = parts_.locate(part.name);
        zip_source_t* source = deflated_source(archive_, part.written ? part.written : deflated_tree(part));
        if (zip_file_replace(archive_, static_cast<zip_uint64_t>(index), source, 0) != 0) {
            zip_source_free(source);
            throw pptx_error(sentence(VELMORA_TR("pptx", "save: cannot replace the part /%1: %2"),
                                      {part.name, zip_failure_text(archive_)}));
        }
    }

    void remove(const std::string& part)
    {
        const zip_int64_t index = parts_.locate(part);
        if (index >= 0)
            zip_delete(archive_, static_cast<zip_uint64_t>(index));
    }

    std::vector<std::string> names()
    {
        std::vector<std::string> result;
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), 0))
                result.emplace_back(name);
        }
        return result;
    }

private:
    zip_t* archive_;
    part_reader parts_;
};

// Drops the relationships of the given type from a .rels part; gives the removed targets as part names.
std::vector<std::string> drop_relationships(package_editor& editor, const std::string& source_part, const char* type)
{
    std::vector<std::string> targets;
    const std::string rels = rels_part_of(source_part);
    if (!editor.has(rels))
        return targets;
    auto part = editor.parse(rels);
    for (const relationship& found : relationships_in(part->doc, source_part)) {
        if (found.type != type)
            continue;
        targets.push_back(found.target);
        part->doc.document_element().remove_child(found.node);
    }
    if (!targets.empty())
        editor.replace(*part);
    return targets;
}

// Adjusts [Content_Types].xml: the main part's type, and no overrides for parts that were left out.
void fix_content_types(package_editor& editor, const std::string& main_part, bool set_main_type,
                       const std::set<std::string>& removed)
{
    auto types = editor.parse("[Content_Types].xml");
    bool changed = false;
    pugi::xml_node root = types->doc.document_element();
    for (pugi::xml_node entry = root.first_child(); entry;) {
        pugi::xml_node next = entry.next_sibling();
        if (is_element(entry, ns::content_types, "Override")) {
            const std::string part = lower_ascii(entry.attribute("PartName").value());
            if (set_main_type && part == "/" + lower_ascii(main_part)) {
                entry.attribute("ContentType").set_value(presentation_main_type);
                changed = true;
            } else if (!part.empty() && removed.count(part.substr(1))) {
                root.remove_child(entry);
                changed = true;
            }
        }
        entry = next;
    }
    if (changed)
        editor.replace(*types);
}

// The .pptx copy declares a plain presentation: PowerPoint refuses a .pptx that declares a slide show,
// a template or macros, and a .pptx cannot carry a VBA project. A signature no longer verifies once
// the slides changed, so it is left out, as Office does.
void adjust_package(package_editor& editor, const presentation& deck, const std::string& target, bool edited)
{
    std::set<std::string> removed;
    const bool plain_name = ends_with(lower_ascii(target), ".pptx");
    const bool set_main_type = plain_name && deck.main_content_type != presentation_main_type;
    if (plain_name && deck.main_content_type.find("macroEnabled") != std::string::npos) {
        for (const auto& vba : drop_relationships(editor, deck.main_part, vba_project_type)) {
            removed.insert(lower_ascii(vba));
            removed.insert(lower_ascii(rels_part_of(vba)));
            const std::string vba_rels = rels_part_of(vba);
            if (editor.has(vba_rels)) {
                auto part = editor.parse(vba_rels);
                for (const relationship& found : relationships_in(part->doc, vba)) {
                    if (!found.external && *found.node.attribute("Target").value())
                        removed.insert(lower_ascii(found.target));
                }
            }
        }
    }
    if (edited || set_main_type) {
        for (const auto& origin : drop_relationships(editor, "", signature_origin_type)) {
            removed.insert(lower_ascii(origin));
            const std::string signature_folder = lower_ascii(folder_of(origin));
            for (const auto& entry : editor.names()) {
                if (!signature_folder.empty() && lower_ascii(entry).rfind(signature_folder, 0) == 0)
                    removed.insert(lower_ascii(entry));
            }
        }
    }
    for (const auto& entry : editor.names()) {
        if (removed.count(lower_ascii(entry)))
            editor.remove(entry);
    }
    if (set_main_type || !removed.empty())
        fix_content_types(editor, deck.main_part, set_main_type, removed);
}

fs::path folder_of_target(const fs::path& target)
{
    const fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// A temporary name beside the target that says whose it is (".~talk_T.pptx.1a2b3c.tmp"), or a short one
// (".~1a2b3c.tmp") when that would pass the name limit while the target's name does not.
fs::path temporary_beside(const fs::path& target)
{
    const fs::path folder = folder_of_target(target);
    const std::string telling = ".~" + target.filename().u8string() + "." + random_tag() + ".tmp";
    if (fits_name_limit(folder, telling))
        return folder / fs::u8path(telling);
    return folder / fs::u8path(".~" + random_tag() + ".tmp");
}

// Whether name is one that temporary_beside gives for target: ".~<target name>.<6 hex>.tmp", or the short
// ".~<6 hex>.tmp".
bool is_temporary_name_for(const std::string& name, const std::string& target_name)
{
    const auto tagged = [&name](size_t tag_at) {
        return name.size() == tag_at + 10 && ends_with(name, ".tmp") &&
               name.find_first_not_of("0123456789abcdef", tag_at) == tag_at + 6;
    };
    const std::string telling = ".~" + target_name + ".";
    return (name.compare(0, telling.size(), telling) == 0 && tagged(telling.size())) ||
           (name.compare(0, 2, ".~") == 0 && tagged(2));
}

// Temporary files of ours that a killed run left beside the target: after ten minutes no save is still writing
// them. Only regular files go: a link of that name is not ours.
void remove_stale_temporaries(const fs::path& target)
{
    const std::string target_name = target.filename().u8string();
    const auto now = fs::file_time_type::clock::now();
    std::error_code error;
    for (fs::directory_iterator entry(folder_of_target(target), error), end; !error && entry != end;
         entry.increment(error)) {
        if (!is_temporary_name_for(entry->path().filename().u8string(), target_name))
            continue;
        std::error_code ignored;
        if (entry->symlink_status(ignored).type() == fs::file_type::regular &&
            now - entry->last_write_time(ignored) > std::chrono::minutes(10))
            fs::remove(entry->path(), ignored);
    }
}

// "3.2 MiB", "812 KiB"
std::string size_text(unsigned long long bytes)
{
    char text[32];
    if (bytes >= 1024ull * 1024)
        std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    else
        std::snprintf(text, sizeof text, "%llu KiB", (bytes + 1023) / 1024); // untranslated: a unit
    return text;
}

[[noreturn]] void refuse_save(const std::string& utf8_target, const std::string& why)
{
    throw pptx_error(sentence(VELMORA_TR("pptx", "save: cannot write %1: %2"), {in_quotes(utf8_target), why}));
}

// The archive as libzip sees it: it reads the loaded package where it lies in memory and writes the new archive
// straight to the file being written, so a save holds no second copy of the package.
struct package_source
{
    package_source(const std::vector<char>& loaded, const fs::path& path) : bytes(loaded), out_path(path)
    {
        zip_error_init(&error);
    }
    ~package_source() { zip_error_fini(&error); }
    package_source(const package_source&) = delete;
    package_source& operator=(const package_source&) = delete;

    const std::vector<char>& bytes;
    const fs::path& out_path;
    file_writer out;
    zip_uint64_t offset = 0;
    bool written = false;           // libzip wrote an archive: without changes it writes nothing
    std::error_code system_failure; // why the file could not be written
    zip_error_t error;

    zip_int64_t fail(std::error_code why)
    {
        system_failure = why;
        zip_error_set(&error, ZIP_ER_WRITE, why.value());
        return -1;
    }

    zip_int64_t answer(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_uint64_t count = std::min<zip_uint64_t>(length, bytes.size() - offset);
            std::memcpy(data, bytes.data() + offset, count);
            offset += count;
            return static_cast<zip_int64_t>(count);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
        case ZIP_SOURCE_REMOVE:
            return 0;
        case ZIP_SOURCE_STAT: {
            zip_stat_t* stat = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &error);
            if (!stat)
                return -1;
            zip_stat_init(stat);
            stat->size = bytes.size();
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&error, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(offset, bytes.size(), data, length, &error);
            if (to < 0)
                return -1;
            offset = static_cast<zip_uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(offset);
        case ZIP_SOURCE_BEGIN_WRITE:
            if (const std::error_code why = out.open(out_path))
                return fail(why);
            written = true;
            return 0;
        case ZIP_SOURCE_WRITE:
            if (const std::error_code why = out.write(static_cast<const char*>(data), length))
                return fail(why);
            return static_cast<zip_int64_t>(length);
        case ZIP_SOURCE_SEEK_WRITE: {
            const zip_int64_t to = zip_source_seek_compute_offset(out.position(), out.size(), data, length, &error);
            if (to < 0)
                return -1;
            if (const std::error_code why = out.seek(static_cast<zip_uint64_t>(to)))
                return fail(why);
            return 0;
        }
        case ZIP_SOURCE_TELL_WRITE:
            return static_cast<zip_int64_t>(out.position());
        case ZIP_SOURCE_COMMIT_WRITE:
            if (const std::error_code why = out.finish())
                return fail(why);
            return 0;
        case ZIP_SOURCE_ROLLBACK_WRITE:
            out.abandon();
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return ZIP_SOURCE_SUPPORTS_WRITABLE;
        default:
            zip_error_set(&error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }

    static zip_int64_t callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<package_source*>(self)->answer(data, length, command);
    }
};

// Writes the package to a temporary file beside the target and renames it over the target, so no partial file
// remains, not even when the program is told to end during the write. Unchanged entries are copied as they are
// stored; with release_as_written each slide's tree is freed as soon as its part is replaced.
void save_package(const presentation& deck, const std::string& utf8_path, bool release_as_written)
{
    const fs::path target = fs::u8path(utf8_path);
    remove_stale_temporaries(target);
    const fs::path temporary = temporary_beside(target);
    temporary_file_guard guard(temporary);
    package_source state(deck.zip_bytes, temporary);
    const auto refuse = [&](const std::string& why) {
        state.out.abandon();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        refuse_save(utf8_path, why);
    };
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_handle source(zip_source_function_create(package_source::callback, &state, &error));
        zip_handle archive(source ? zip_open_from_source(source.get(), 0, &error) : nullptr);
        const std::string opening_failure = archive ? std::string() : zip_failure_text(&error);
        zip_error_fini(&error);
        if (!archive)
            refuse(opening_failure);
        (void)source.release(); // the archive owns it now

        package_editor editor(archive.get(), deck.file_name);
        bool edited = false;
        for (const auto& part : deck.slides) {
            if (part->changed) {
                editor.replace(*part);
                edited = true;
            }
            if (release_as_written) {
                part->doc.reset();
                part->written.reset(); // the archive's source holds the bytes until it is written
            }
        }
        adjust_package(editor, deck, utf8_path, edited);

        if (zip_close(archive.get()) != 0) {
            const std::string why =
                state.system_failure ? file_error_text(state.system_failure) : zip_failure_text(archive.get());
            refuse(why);
        }
        (void)archive.release(); // zip_close freed it
    }
    std::error_code error;
    if (!state.written) // nothing changed: the copy is the file as it was loaded
        error = write_whole_file(temporary, deck.zip_bytes);
    if (!error)
        error = replace_file(temporary, target);
    if (error)
        refuse(file_error_text(error));
}

} // namespace

void save_presentation(const presentation& deck, const std::string& utf8_path)
{
    save_package(deck, utf8_path, false);
}

void save_and_release(presentation&& deck, const std::string& utf8_path)
{
    presentation owned = std::move(deck);
    owned.reader.reset();
    save_package(owned, utf8_path, true);
}

void finish_slide(xml_part& slide_part)
{
    if (slide_part.changed && !slide_part.written)
        slide_part.written = deflated_tree(slide_part);
    slide_part.doc.reset();
}

void check_can_save(const std::string& utf8_path, unsigned long long least_bytes)
{
    const fs::path target = fs::u8path(utf8_path);
    std::error_code error;
    const auto status = fs::status(target, error);
    if (fs::is_directory(status))
        refuse_save(utf8_path, sentence(VELMORA_TR("pptx", "a folder of that name is in the way")));
    if (fs::exists(status) && !fs::is_regular_file(status))
        refuse_save(utf8_path, sentence(VELMORA_TR("pptx", "something that is not a file stands there")));
    const fs::path folder = folder_of_target(target);
    if (!fits_name_limit(folder, target.filename().u8string()))
        refuse_save(utf8_path, sentence(VELMORA_TR("pptx", "the file name is longer than the file system allows")));
    // The folder takes a file: the save's own temporary file is made and removed.
    const fs::path probe = temporary_beside(target);
    temporary_file_guard guard(probe);
    error = write_whole_file(probe, std::vector<char>());
    std::error_code ignored;
    fs::remove(probe, ignored);
    if (error)
        refuse_save(utf8_path, file_error_text(error));
    // An older copy that another program holds open cannot be replaced: said now, not after the last request.
    if (fs::exists(status)) {
        if (const std::error_code held = check_replaceable(target))
            refuse_save(utf8_path, file_error_text(held));
    }
    // The copy takes about the input's size. Where the system cannot tell the free room, the save will find out.
    const fs::space_info room = fs::space(folder, error);
    if (!error && room.available != static_cast<std::uintmax_t>(-1) && room.available < least_bytes)
        refuse_save(utf8_path, sentence(VELMORA_TR("pptx", "the folder has %1 free, and the copy needs at least %2"),
                                        {size_text(room.available), size_text(least_bytes)}));
}

} // namespace velmora::pptx
