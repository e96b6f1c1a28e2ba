#include "deflate_codec.hpp"

#include "presentation.hpp"
#include "zip_handles.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::pptx {
namespace {

struct deflated_data
{
    std::vector<char> compressed;
    zip_uint64_t size = 0;
    zip_uint32_t crc = 0;
    size_t offset = 0;
    zip_error_t error;
};

zip_int64_t deflated_callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<deflated_data*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const size_t count = std::min<size_t>(static_cast<size_t>(length), source->compressed.size() - source->offset);
        std::memcpy(data, source->compressed.data() + source->offset, count);
        source->offset += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        stat->size = source->size;
        stat->comp_size = source->compressed.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = source->crc;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

deflate_codec::deflate_codec()
    : compressor_(libdeflate_alloc_compressor(1)), decompressor_(libdeflate_alloc_decompressor())
{
    if (!compressor_ || !decompressor_) {
        libdeflate_free_compressor(compressor_);
        libdeflate_free_decompressor(decompressor_);
        throw pptx_error("out of memory for the deflate codec");
    }
}

deflate_codec::~deflate_codec()
{
    libdeflate_free_compressor(compressor_);
    libdeflate_free_decompressor(decompressor_);
}

zip_source_t* deflate_codec::deflated_source(zip_t* archive, const std::string& content)
{
    auto source = std::make_unique<deflated_data>();
    zip_error_init(&source->error);
    source->size = content.size();
    source->crc = libdeflate_crc32(0, content.data(), content.size());
    // One scratch buffer of the largest bound: each part keeps only its deflated bytes until the archive is written.
    scratch_.resize(std::max(scratch_.size(), libdeflate_deflate_compress_bound(compressor_, content.size())));
    const size_t written =
        libdeflate_deflate_compress(compressor_, content.data(), content.size(), scratch_.data(), scratch_.size());
    if (written == 0)
        throw pptx_error("save: cannot compress a part of the package");
    source->compressed.assign(scratch_.begin(), scratch_.begin() + static_cast<std::ptrdiff_t>(written));
    zip_source_t* zip_source = zip_source_function(archive, deflated_callback, source.get());
    if (!zip_source)
        throw pptx_error("save: " + std::string(zip_strerror(archive)));
    (void)source.release(); // freed by the callback's ZIP_SOURCE_FREE
    return zip_source;
}

bool deflate_codec::inflate_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, char* out)
{
    const zip_stat_t& s = stat;
    if (!(s.valid & ZIP_STAT_COMP_METHOD) || s.comp_method != ZIP_CM_DEFLATE || !(s.valid & ZIP_STAT_CRC) ||
        !(s.valid & ZIP_STAT_COMP_SIZE) ||
        ((s.valid & ZIP_STAT_ENCRYPTION_METHOD) && s.encryption_method != ZIP_EM_NONE))
        return false;
    zip_file_handle file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file)
        return false;
    std::vector<char> compressed(static_cast<size_t>(s.comp_size));
    if (zip_fread(file.get(), compressed.data(), compressed.size()) != static_cast<zip_int64_t>(compressed.size()))
        return false;
    size_t produced = 0;
    if (libdeflate_deflate_decompress(decompressor_, compressed.data(), compressed.size(), out,
                                      static_cast<size_t>(s.size), &produced) != LIBDEFLATE_SUCCESS ||
        produced != s.size || libdeflate_crc32(0, out, produced) != s.crc)
        return false; // damaged: libzip's own reading then reports it
    return true;
}

} // namespace velmora::pptx
