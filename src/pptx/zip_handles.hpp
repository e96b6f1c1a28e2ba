#pragma once

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

namespace velmora::pptx {

struct zip_discarder
{
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using zip_handle = std::unique_ptr<zip_t, zip_discarder>;

struct zip_source_releaser
{
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using zip_source_handle = std::unique_ptr<zip_source_t, zip_source_releaser>;

struct zip_file_closer
{
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using zip_file_handle = std::unique_ptr<zip_file_t, zip_file_closer>;

// Why libzip failed, in the program's own words; libzip's own text only for the rare codes without them.
std::string zip_failure_text(zip_error_t* error);
inline std::string zip_failure_text(zip_t* archive)
{
    return zip_failure_text(zip_get_error(archive));
}
inline std::string zip_failure_text(zip_file_t* file)
{
    return zip_failure_text(zip_file_get_error(file));
}

// Opens an archive for reading over bytes that outlive it.
zip_handle open_zip_in_memory(const std::vector<char>& bytes, const std::string& file_name);

} // namespace velmora::pptx
