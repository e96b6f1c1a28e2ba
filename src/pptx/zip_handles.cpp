#include "zip_handles.hpp"

#include "presentation.hpp"

#include <cstdlib>
#include <cstring>

namespace velmora::pptx {

zip_handle open_zip_in_memory(const std::vector<char>& bytes, const std::string& file_name, zip_source_t** source_out)
{
    zip_error_t error;
    zip_error_init(&error);
    // An archive that will be written gets a copy of its own: libzip replaces the buffer when it writes.
    void* data = const_cast<char*>(bytes.data());
    if (source_out) {
        data = std::malloc(bytes.empty() ? 1 : bytes.size());
        if (!data)
            throw pptx_error(sentence(VELMORA_TR("pptx", "%1: out of memory"), {in_quotes(file_name)}));
        std::memcpy(data, bytes.data(), bytes.size());
    }
    zip_source_handle source(zip_source_buffer_create(data, bytes.size(), source_out ? 1 : 0, &error));
    if (!source) {
        if (source_out)
            std::free(data);
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1: cannot read the archive: %2"), {in_quotes(file_name), why}));
    }
    zip_handle archive(zip_open_from_source(source.get(), 0, &error));
    if (!archive) {
        std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw pptx_error(sentence(VELMORA_TR("pptx", "%1 is not a .pptx presentation or is damaged (%2)"),
                                  {in_quotes(file_name), why}));
    }
    zip_error_fini(&error);
    if (source_out) {
        zip_source_keep(source.get());
        *source_out = source.get();
    }
    (void)source.release(); // the archive owns the source now
    return archive;
}

} // namespace velmora::pptx
