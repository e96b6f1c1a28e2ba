/*
 * Opens a zip archive that lies in memory and turns libzip's failures into translated sentences.
 * Opening wraps the bytes in a libzip source, opens the archive read-only over it, and hands back
 * an owning handle. A failure at either step is worded by the error-to-text function and thrown as
 * a pptx_error that names the file.
 */
#include "zip_handles.hpp"

#include "presentation.hpp"

namespace velmora::pptx {

// Related codes share one sentence; the default case puts libzip's own text into the %1 of a
// general one.
std::string zip_failure_text(zip_error_t* error)
{
    const auto say = [](const char* context, const char* source) { return sentence(context, source); };
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
        return say(VELMORA_TR("pptx", "it is not a zip archive"));
    case ZIP_ER_INCONS:
        return say(VELMORA_TR("pptx", "its zip directory is inconsistent"));
    case ZIP_ER_EOF:
#ifdef ZIP_ER_TRUNCATED_ZIP
    case ZIP_ER_TRUNCATED_ZIP:
#endif
        return say(VELMORA_TR("pptx", "the file is truncated"));
    case ZIP_ER_CRC:
        return say(VELMORA_TR("pptx", "a checksum does not match: the data is damaged"));
    case ZIP_ER_ZLIB:
#ifdef ZIP_ER_COMPRESSED_DATA
    case ZIP_ER_COMPRESSED_DATA:
#endif
        return say(VELMORA_TR("pptx", "its compressed data is damaged"));
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
        return say(VELMORA_TR("pptx", "it is encrypted"));
    case ZIP_ER_COMPNOTSUPP:
        return say(VELMORA_TR("pptx", "it uses a compression method this program cannot read"));
    case ZIP_ER_MULTIDISK:
        return say(VELMORA_TR("pptx", "it is a zip archive split over several files"));
    case ZIP_ER_MEMORY:
        return say(VELMORA_TR("pptx", "out of memory"));
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
        return say(VELMORA_TR("pptx", "a read error"));
    case ZIP_ER_WRITE:
        return say(VELMORA_TR("pptx", "a write error"));
    default:
        return sentence(VELMORA_TR("pptx", "zip error (%1)"), {zip_error_strerror(error)});
    }
}

zip_handle open_zip_in_memory(const std::vector<char>& bytes, const std::string& file_name)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the buffer. The archive reads from it later, so bytes must
    // stay alive and unchanged while the handle is in use.
    zip_source_handle source(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) {
        // The text is built before zip_error_fini, which releases what the error holds.
        std::string why = zip_failure_text(&error);
        zip_error_fini(&error);
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1: cannot read the archive: %2"), {in_quotes(file_name), why}));
    }
    // When this fails, libzip has not taken the source, and the source handle still frees it
    // during the throw.
    zip_handle archive(zip_open_from_source(source.get(), ZIP_RDONLY, &error));
    if (!archive) {
        std::string why = zip_failure_text(&error);
        zip_error_fini(&error);
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is not a .pptx presentation or is damaged (%2)"),
                                  {in_quotes(file_name), why}));
    }
    zip_error_fini(&error);
    (void)source.release(); // the archive owns the source now
    return archive;
}

} // namespace velmora::pptx
