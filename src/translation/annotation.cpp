#include "job.hpp"
#include "language_table.hpp"

namespace velmora {

void plus_text(job_context& context, const pptx::text_frame& frame, run_failures& failures)
{
    for (pugi::xml_node paragraph : pptx::paragraphs(frame)) {
        for (const pptx::run& run : pptx::runs(frame, paragraph)) {
            try {
                const std::string text = pptx::run_text(run);
                const std::string& source_code = language_code(context.source_name());
                const std::string& target_code = language_code(context.target_name());
                const std::string answer = context.translate(text, source_code, target_code);
                pptx::set_run_text(run, text + "(" + answer + ")");
            } catch (const std::exception& error) {
                // The run keeps its text; the job goes on and reports the count at the end.
                failures.add(error.what());
            } catch (...) {
                failures.add("unknown error");
            }
        }
    }
    auto_changesize(frame);
}

void auto_changesize(const pptx::text_frame& frame)
{
    try {
        pptx::set_shrink_on_overflow(frame);
    } catch (...) {
        // The frame keeps its former autofit choice and its annotations.
    }
}

} // namespace velmora
