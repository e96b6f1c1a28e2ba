#include "printable.hpp"
#include "program_state.hpp"
#include "utf8.hpp"

#ifdef _WIN32
#include <lmcons.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

#include <vector>

namespace velmora {
namespace {

// The user's Documents folder on Windows. Elsewhere there is no C: drive and Qt would pre-fill the file name with
// "Documents" for a folder that does not exist, so the dialog opens in the documents folder the system names.
std::string initial_folder(program_state& state)
{
#ifdef _WIN32
    return "C:/Users/" + state.login_name() + "/Documents";
#else
    return state.documents_folder();
#endif
}

} // namespace

void browse_button(program_state& state)
{
    const std::string patterns = state.check_pow ? ".ppt .pptx" : ".pptx";
    const std::string folder = initial_folder(state);
    const std::string filepath =
        state.boxes.open_file("请选择一个PPT文件", folder, "Microsoft PowerPoint 演示文稿", patterns);
    state.file_path = filepath;
    state.set_visual_path(filepath);
}

void translate_button(program_state& state)
{
    if (state.file_path.empty()) {
        state.boxes.information("错误", "请先选择待翻译文件");
        return;
    }
    const bool confirm_button =
        state.boxes.ok_cancel("提示", "按下确认以开始翻译\n请注意,翻译进度将显示在命令提示符窗口中");
    if (confirm_button)
        change_format(state.job, state.file_path);
}

void run_guarded(program_state& state, const char* what, const std::function<void()>& handler,
                 const std::function<void()>& drain_queued_clicks)
{
    if (state.handler_running)
        return;
    state.handler_running = true;
    try {
        handler();
    } catch (const std::exception& error) {
        state.error_stream.get() << what << " failed: " << printable(error.what()) << std::endl;
    } catch (...) {
        state.error_stream.get() << what << " failed: unknown error" << std::endl;
    }
    // Clicks made on the frozen window are delivered now and dropped, so a queued second click
    // cannot start a second job that overwrites the copy.
    if (drain_queued_clicks)
        drain_queued_clicks();
    state.handler_running = false;
}

void start_up(program_state& state, std::ostream& console, const std::function<translate_function()>& make_translator,
              const std::function<bool()>& check_powerpoint)
{
    state.file_path.clear();
    console << "正在检测环境,请稍候......\r" << std::flush;
    state.check_pow = false;
    state.job.change_form = false;
    state.job.translate = make_translator();
    state.check_pow = check_powerpoint();
    console << "程序已成功启动" << std::string(11, ' ') << "\n" << std::flush;
}

std::string system_login_name()
{
#ifdef _WIN32
    wchar_t name[UNLEN + 1];
    DWORD size = UNLEN + 1;
    if (!GetUserNameW(name, &size))
        throw std::runtime_error("cannot read the login name of the current user");
    return wide_to_utf8(name);
#else
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        throw std::runtime_error("cannot read the login name of the current user");
    return found->pw_name;
#endif
}

} // namespace velmora
