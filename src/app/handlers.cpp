/*
 * Carries out what the window's buttons and the program's start ask for, all through one
 * program_state. start_up sets the translator and check_pow, which decides the file types
 * browse_button offers; the path chosen there is what translate_button passes to change_format.
 * run_guarded wraps a handler so that an exception ends as a line on the error stream and a second
 * call does nothing while the first is running.
 */
#include "platform.hpp"
#include "printable.hpp"
#include "program_state.hpp"
#include "sentence.hpp"

namespace velmora {

void browse_button(program_state& state)
{
    const std::string patterns = state.check_pow ? ".ppt .pptx" : ".pptx";
    const std::string folder = dialog_start_folder(state.login_name, state.documents_folder);
    const std::string filepath =
        state.boxes.open_file("请选择一个PPT文件", folder, "Microsoft PowerPoint 演示文稿", patterns);
    // An empty result also replaces the earlier choice, and translate_button then refuses to
    // start.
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

void run_guarded(program_state& state, const char* context, const char* failure, const std::function<void()>& handler,
                 const std::function<void()>& drain_queued_clicks)
{
    if (state.handler_running)
        return;
    state.handler_running = true;
    try {
        handler();
    } catch (const std::exception& error) {
        state.error_stream.get() << sentence(context, failure, {printable(error.what())}) << std::endl;
    } catch (...) {
        state.error_stream.get() << sentence(context, failure, {sentence(VELMORA_TR("job", "unknown error"))})
                                 << std::endl;
    }
    // Clicks made on the frozen window are delivered now and dropped, so a queued second click
    // cannot start a second job that overwrites the copy.
    if (drain_queued_clicks)
        drain_queued_clicks();
    // Cleared only after the drain: a click delivered there that comes back into this function
    // must still find the flag set to be dropped.
    state.handler_running = false;
}

void start_up(program_state& state, std::ostream& console, const std::function<translate_function()>& make_translator,
              const std::function<bool()>& check_powerpoint)
{
    state.file_path.clear();
    console << "正在检测环境,请稍候......\r" << std::flush;
    // Stays false if either callback below throws.
    state.check_pow = false;
    state.job.change_form = false;
    state.job.translate = make_translator();
    state.check_pow = check_powerpoint();
    // The \r above leaves the cursor at the start of the line, so this text overwrites it. Seven
    // double-width characters and 11 spaces cover the 25 columns of the first message.
    console << "程序已成功启动" << std::string(11, ' ') << "\n" << std::flush;
}

} // namespace velmora
