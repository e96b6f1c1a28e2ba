#include "job.hpp"
#include "ending_guard.hpp"
#include "error_text.hpp"
#include "language_table.hpp"
#include "printable.hpp"
#include "sentence.hpp"
#include "utf8.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

namespace velmora {
namespace {

void write(job_context& context, const std::string& text)
{
    context.console.get() << text << std::flush;
}

} // namespace

void delete_file(const std::string& utf8_path)
{
    std::error_code error;
    if (!std::filesystem::remove(std::filesystem::u8path(utf8_path), error) || error)
        throw file_error(
            sentence(VELMORA_TR("job", "cannot delete the intermediate copy \"%1\": %2"),
                     {utf8_path, error ? error_text(error) : sentence(VELMORA_TR("job", "it does not exist"))}));
}

std::string percentage_text(long long now_process, long long total_num)
{
    if (total_num == 0)
        return "100.0";
    const double percentage = static_cast<double>(100 * now_process) / static_cast<double>(total_num);
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, percentage, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    if (text.find('.') == std::string::npos)
        text += ".0";
    return text;
}

std::string clean_suffix(const std::string& answer)
{
    std::string cleaned;
    for (char c : answer) {
        if (static_cast<unsigned char>(c) < 32 || std::strchr("\\/:*?\"<>|", c))
            continue;
        cleaned += c;
    }
    return cleaned;
}

namespace {

size_t file_name_start(const std::string& path)
{
    const size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? 0 : separator + 1;
}

} // namespace

size_t file_name_characters(const std::string& path)
{
    const size_t start = file_name_start(path);
    return static_cast<size_t>(std::count_if(path.begin() + static_cast<std::ptrdiff_t>(start), path.end(),
                                             [](char c) { return !is_continuation_byte(c); }));
}

std::string output_path(const std::string& job_path, const std::string& suffix)
{
    // The output name drops the last five characters of the job path, whatever they are, but never a folder's.
    const size_t start = file_name_start(job_path);
    size_t end = job_path.size();
    for (int dropped = 0; dropped < 5 && end > start; ++dropped) {
        --end;
        while (end > start && is_continuation_byte(job_path[end]))
            --end;
    }
    return job_path.substr(0, end) + "_" + suffix + ".pptx";
}

bool is_legacy_path(const std::string& path)
{
    return path.empty() || (path.back() != 'x' && path.back() != 'X');
}

std::string failure_warning(const run_failures& failures)
{
    if (failures.count == 0)
        return {};
    return sentence(VELMORA_TR("job", "warning: %1 text(s) could not be translated and keep their original text (%2)"),
                    {std::to_string(failures.count), printable(failures.first_message)});
}

std::string outgrown_tables_note(const std::vector<size_t>& slide_numbers)
{
    if (slide_numbers.empty())
        return {};
    std::string listed;
    for (size_t number : slide_numbers)
        listed += (listed.empty() ? "" : ", ") + std::to_string(number);
    return sentence(VELMORA_TR("job", "note: in the copy a table runs past the bottom of slide(s) %1: PowerPoint grows "
                                      "its rows to the longer text and keeps the text's size"),
                    {listed});
}

namespace {

// A table's layout before its runs are annotated, where the program lays tables out.
std::optional<layout::table_layout> table_before(const job_context& context, const pptx::shape& shape)
{
    if (!context.table_overrun || !pptx::holds_table(shape))
        return std::nullopt;
    try {
        return layout::describe_table(shape);
    } catch (...) {
        return std::nullopt;
    }
}

// Whether the annotated table runs past its slide's bottom edge where the original did not, beyond the model's
// tolerance. The copy is measured first: most tables stay on their slide, and the original is then never measured.
bool outgrows_slide(const job_context& context, const layout::table_layout& original, const pptx::shape& shape)
{
    try {
        layout::table_layout copy = original;
        if (!layout::refresh_table_text(copy, shape))
            return false;
        const double tolerance = layout::bottom_edge_tolerance(original);
        const std::optional<double> after = context.table_overrun(copy);
        if (!after || *after <= tolerance)
            return false;
        const std::optional<double> before = context.table_overrun(original);
        return before && *before <= tolerance;
    } catch (...) {
        return false;
    }
}

} // namespace

run_failures change_format(job_context& context, const std::string& filepath)
{
    const bool legacy = is_legacy_path(filepath);
    // The copy's name is the job path less five characters; with a shorter file name it would leave the folder.
    if (file_name_characters(filepath) < 5)
        throw translation_error(
            sentence(VELMORA_TR("job", "cannot name the copy of \"%1\": the copy is named after the "
                                       "file less its last five characters (the extension), so "
                                       "the file name needs at least five; rename the file"),
                     {filepath}));
    if (context.fresh_service_judgement)
        context.fresh_service_judgement();
    std::string job_path = filepath;
    std::string load_path = filepath;
    converted_copy conversion;                           // holds the automation objects until the job start returns
    std::optional<temporary_file_guard> converted_guard; // the hidden copy goes if the program is ended
    if (legacy) {
        // A named pipe or a device would block the converter as it blocks the loader, which refuses it itself.
        pptx::refuse_unless_regular_file(filepath);
        conversion = context.convert_legacy(filepath);
        job_path = conversion.job_path;
        load_path = conversion.load_path;
        if (load_path != filepath)
            converted_guard.emplace(std::filesystem::u8path(load_path));
        context.change_form = true;
    } else {
        context.change_form = false;
    }
    try {
        const std::string answer = context.translate("已翻译", "zh-cn", language_code(context.target_name()));
        std::string copy_path = output_path(job_path, clean_suffix(answer));
        if (!context.output_folder.empty())
            copy_path = (std::filesystem::u8path(context.output_folder) /
                         std::filesystem::u8path(copy_path.substr(file_name_start(copy_path))))
                            .u8string();
        return process_ppt(context, load_path, copy_path, context.change_form);
    } catch (...) {
        // The converted copy has a hidden name of our own, of no use to the user: a failed job does not leave it.
        if (context.change_form && load_path != filepath &&
            std::filesystem::exists(std::filesystem::u8path(load_path))) {
            try {
                context.delete_file(load_path);
            } catch (const std::exception&) {
                // The job's own failure is the one to report.
            }
        }
        throw;
    }
}

run_failures process_ppt(job_context& context, const std::string& fileopen, const std::string& filesave,
                         bool change_form)
{
    long long now_process = 0;
    long long total_num = 0;
    run_failures failures;
    pptx::presentation deck = pptx::open_presentation(fileopen);
    for (const auto& note : deck.notes)
        write(context, printable(note) + "\n");
    // A copy that cannot be saved fails the job now, not after minutes of requests.
    pptx::check_can_save(filesave, pptx::room_for_copy(deck));
    // The progress needs the total first. Counting parses every slide once, so a slide that cannot be read fails
    // the job before any request; each tree is freed at once, and again after its visit, so the job holds one slide.
    for (const auto& part : deck.slides)
        total_num += static_cast<long long>(pptx::count_top_level_shapes(deck, *part));

    std::vector<size_t> outgrown; // slides where a table of the copy runs past the bottom and the original's did not
    size_t slide_number = 0;
    for (const auto& part : deck.slides) {
        ++slide_number;
        pptx::parse_slide(deck, *part);
        bool outgrew = false;
        for (const auto& shape : pptx::top_level_shapes(pptx::slide_of(*part))) {
            const std::optional<layout::table_layout> table = table_before(context, shape);
            // Its text frame, then, for a table, every cell row by row.
            for (const auto& frame : pptx::frames_of(shape))
                plus_text(context, frame, failures);
            if (table)
                outgrew |= outgrows_slide(context, *table, shape);
            ++now_process;
        }
        if (outgrew)
            outgrown.push_back(slide_number);
        pptx::finish_slide(*part);
        write(context, "翻译进度:" + std::string(19, ' ') + "\r");
        write(context, "翻译进度:" + percentage_text(now_process, total_num) + "%\r");
    }
    write(context, "翻译进度:100.0%\n翻译完成\n");
    const std::string warning = failure_warning(failures);
    if (!warning.empty())
        write(context, warning + "\n");
    if (const std::string note = outgrown_tables_note(outgrown); !note.empty())
        write(context, note + "\n");

    if (change_form)
        context.delete_file(fileopen);
    pptx::save_and_release(std::move(deck), filesave);
    if (warning.empty())
        context.show_info("成功!", "翻译完毕,文件已保存至源文件目录");
    else
        context.show_info("部分未翻译", "翻译完毕,文件已保存至源文件目录\n" + warning);
    if (context.on_saved)
        context.on_saved(filesave);
    return failures;
}

} // namespace velmora
