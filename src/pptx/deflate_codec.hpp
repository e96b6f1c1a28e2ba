#pragma once

#include <zip.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace velmora::pptx {

// Deflates parts as they are written (zlib) and inflates whole parts in one call (libdeflate), and lets libzip store
// the deflated bytes as they are.
class deflate_codec
{
public:
    deflate_codec();
    ~deflate_codec();
    deflate_codec(const deflate_codec&) = delete;
    deflate_codec& operator=(const deflate_codec&) = delete;

    // Takes the bytes of a part, in as many pieces as the writer gives.
    using byte_sink = std::function<void(const char* data, size_t size)>;

    // A zip source holding what write gives the sink, deflated as it comes, with its CRC: libzip writes it without
    // compressing again. Only the deflated bytes are kept, so a part of hundreds of megabytes never stands in
    // memory whole.
    zip_source_t* deflated_source(zip_t* archive, const std::function<void(const byte_sink&)>& write);

    // Inflates an entry stored with deflate into out (size bytes) and checks its CRC; false when the entry is
    // stored otherwise, so the caller reads it through libzip instead.
    bool inflate_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, char* out);

private:
    libdeflate_decompressor* decompressor_ = nullptr;
};

} // namespace velmora::pptx
