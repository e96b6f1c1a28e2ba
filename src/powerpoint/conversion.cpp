/*
 * Turns a legacy presentation into a .pptx copy beside it, choosing the route by has_com. The
 * PowerPoint route runs entirely through the automation table: obtain, show, open, save, ask to
 * close, wait. The application and presentation objects then travel in the result, so they outlive
 * the function. The LibreOffice route gets 180 s.
 */
#include "powerpoint.hpp"
#include "random_tag.hpp"
#include "sentence.hpp"

#include <filesystem>

namespace velmora::powerpoint {

namespace fs = std::filesystem;

bool check_powerpoint(const automation& com)
{
    try {
        object application = com.obtain("PowerPoint.Application");
        return com.text_form(application) == "Microsoft PowerPoint"; // untranslated: the application's name
    } catch (...) {
        return false; // PowerPoint counts as absent
    }
}

std::string fresh_copy_path(const std::string& legacy_path)
{
    const fs::path legacy = fs::u8path(legacy_path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "talk.ppt" this gives ".~talk.ppt.", the tag, then ".pptx". The name is only chosen
        // here; no file is created to reserve it.
        fs::path candidate =
            legacy.parent_path() / fs::u8path(".~" + legacy.filename().u8string() + "." + random_tag() + ".pptx");
        std::error_code error;
        if (!fs::exists(candidate, error))
            return candidate.u8string();
    }
    throw powerpoint_error(
        sentence(VELMORA_TR("powerpoint", "convert: cannot find a free name for the converted copy beside \"%1\""),
                 {legacy_path}));
}

conversion convert_with_powerpoint(const automation& com, const std::string& legacy_path)
{
    object application = com.obtain("PowerPoint.Application");
    com.set_visible(application, 1);
    object presentation = com.open_presentation(application, legacy_path);
    const std::string copy = fresh_copy_path(legacy_path);
    try {
        com.save_as(presentation, copy);
    } catch (...) {
        std::error_code ignored;
        fs::remove(fs::u8path(copy), ignored); // a partial copy of ours is no use to anyone
        throw;
    }
    com.run_command("TASKKILL /IM POWERPNT.EXE"); // untranslated: a command
    com.wait_until_closed(copy);
    // A pair destroys its second member first, so the presentation is released before its
    // application.
    auto held = std::make_shared<std::pair<object, object>>(application, presentation);
    // The job path is a name and not a file made here: "talk.ppt" gives "talk.pptx".
    return {legacy_path + "x", copy, held};
}

conversion convert_legacy(const std::string& legacy_path)
{
    if (has_com())
        return convert_with_powerpoint(system_automation(), legacy_path);
    return convert_with_libreoffice(legacy_path, std::chrono::seconds(180));
}

} // namespace velmora::powerpoint
