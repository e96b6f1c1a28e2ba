#pragma once

#include <zip.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace velmora::pptx {

// A part's bytes deflated as a zip entry holds them, with what the entry's header needs.
struct deflated_bytes
{
    std::vector<char> compressed;
    zip_uint64_t size = 0; // uncompressed
    zip_uint32_t crc = 0;
};

// Takes the bytes of a part, in as many pieces as the writer gives.
using byte_sink = std::function<void(const char* data, size_t size)>;

// Deflates what write gives the sink, as it comes: only the deflated bytes are kept, so a part of hundreds of
// megabytes never stands in memory whole.
deflated_bytes deflate_part(const std::function<void(const byte_sink&)>& write);

// A zip source over deflated bytes: libzip writes them without compressing again.
zip_source_t* deflated_source(zip_t* archive, std::shared_ptr<const deflated_bytes> bytes);

// Inflates whole parts in one call (libdeflate).
class deflate_codec
{
public:
    deflate_codec();
    ~deflate_codec();
    deflate_codec(const deflate_codec&) = delete;
    deflate_codec& operator=(const deflate_codec&) = delete;

    // Inflates an entry stored with deflate into out (size bytes) and checks its CRC; false when the entry is
    // stored otherwise, so the caller reads it through libzip instead.
    bool inflate_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, char* out);

private:
    libdeflate_decompressor* decompressor_ = nullptr;
};

} // namespace velmora::pptx
