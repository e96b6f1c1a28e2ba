#pragma once

#include <zip.h>

#include <memory>
#include <string>
#include <vector>

struct libdeflate_compressor;
struct libdeflate_decompressor;

namespace velmora::pptx {

// Deflates and inflates whole parts with libdeflate in one call each, and lets
// libzip store the deflated bytes as they are.
class deflate_codec
{
public:
    deflate_codec();
    ~deflate_codec();
    deflate_codec(const deflate_codec&) = delete;
    deflate_codec& operator=(const deflate_codec&) = delete;

    // A zip source holding content deflated, with its CRC: libzip writes it without compressing again.
    zip_source_t* deflated_source(zip_t* archive, const std::string& content);

    // Inflates an entry stored with deflate into out (size bytes) and checks its CRC; false when the entry is
    // stored otherwise, so the caller reads it through libzip instead.
    bool inflate_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, char* out);

private:
    libdeflate_compressor* compressor_ = nullptr;
    std::vector<char> scratch_;
    libdeflate_decompressor* decompressor_ = nullptr;
};

} // namespace velmora::pptx
