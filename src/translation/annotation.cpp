#include "job.hpp"
#include "language_table.hpp"
#include "sentence.hpp"

namespace velmora {

void plus_text(job_context& context, const pptx::text_frame& frame, run_failures& failures)
{
    // How the original text lays out in the model: where PowerPoint showed it fitting, the copy is fitted against it.
    std::optional<layout::frame_layout> original;
    try {
        if (context.fit)
            original = layout::describe_frame(frame);
    } catch (...) {
        original.reset();
    }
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
                failures.add(sentence(VELMORA_TR("job", "unknown error")));
            }
        }
    }
    auto_changesize(frame, context.fit, original ? &*original : nullptr);
}

void auto_changesize(const pptx::text_frame& frame, const layout::frame_fitter& fit,
                     const layout::frame_layout* original)
{
    // PowerPoint draws a frame at the scale stored in it and works one out only when the text is edited: the copy
    // opens fitted only when the scale is written.
    std::optional<pptx::autofit_scale> scale;
    try {
        if (fit) {
            // The original's description serves the copy: only the runs' text changed.
            std::optional<layout::frame_layout> copy;
            if (original) {
                copy = *original;
                if (!layout::refresh_text(*copy, frame))
                    copy.reset();
            }
            if (!copy)
                copy = layout::describe_frame(frame);
            if (copy)
                scale = fit(*copy, original);
        }
    } catch (...) {
        scale.reset(); // a frame that cannot be laid out gets a bare shrink-on-overflow
    }
    try {
        pptx::set_shrink_on_overflow(frame, scale);
    } catch (...) {
        // The frame keeps its former autofit choice and its annotations.
    }
}

} // namespace velmora
