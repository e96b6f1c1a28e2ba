/*
 * Compresses package parts in memory with zlib, offers the result to libzip as data that is
 * already deflated, and unpacks entries in one step with libdeflate. When saving, deflate_part
 * gives the caller's writer a sink; the pieces pass through a deflate_stream, which gathers
 * compressed data, size and checksum. deflated_source then wraps these for an archive, and libzip
 * fetches them through deflated_callback. When loading, inflate_entry returns false for an entry
 * it cannot handle.
 */
#include "deflate_codec.hpp"

#include "presentation.hpp"
#include "zip_handles.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace velmora::pptx {
namespace {

// The state of one libzip source. The bytes are shared and not changed, while the read position
// belongs to this source.
struct deflated_data
{
    std::shared_ptr<const deflated_bytes> bytes;
    size_t offset = 0;
    zip_error_t error;
};

zip_int64_t deflated_callback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<deflated_data*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Starting over on open lets libzip read the same source more than once.
        source->offset = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const std::vector<char>& compressed = source->bytes->compressed;
        // The offset never passes the end, so the subtraction cannot wrap. With 10 bytes and reads
        // of 8, the counts are 8, 2 and 0, and 0 tells libzip that the data has ended.
        const size_t count = std::min<size_t>(static_cast<size_t>(length), compressed.size() - source->offset);
        std::memcpy(data, compressed.data() + source->offset, count);
        source->offset += count;
        return static_cast<zip_int64_t>(count);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        // Announces the sizes, method and checksum as known, with the data already deflated, so
        // libzip can store it as it is.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC;
        stat->size = source->bytes->size;
        stat->comp_size = source->bytes->compressed.size();
        stat->comp_method = ZIP_CM_DEFLATE;
        stat->crc = source->bytes->crc;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        // The source ends here and must not be touched afterwards.
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The list ends at -1. Seeking is not offered, so the data is read from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

// A raw deflate stream (zlib's fastest level, as a zip entry holds it) whose output is kept as it grows.
class deflate_stream
{
public:
    deflate_stream()
    {
        // The negative window size asks for bare deflate data without zlib's header and trailer;
        // the zip entry carries its own checksum.
        if (deflateInit2(&stream_, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw pptx_error(sentence(VELMORA_TR("pptx", "save: out of memory for compressing a part of the package")));
    }
    ~deflate_stream() { deflateEnd(&stream_); }
    deflate_stream(const deflate_stream&) = delete;
    deflate_stream& operator=(const deflate_stream&) = delete;

    void feed(const char* data, size_t size, deflated_bytes& into)
    {
        // zlib counts in 32 bits: larger pieces go in slices.
        while (size > 0) {
            // 2.5 GiB goes in as 1, 1 and 0.5 GiB. Checksum and size count the uncompressed bytes
            // and carry on from the values already in into.
            const uInt slice = static_cast<uInt>(std::min<size_t>(size, 1u << 30));
            into.crc = static_cast<zip_uint32_t>(crc32(into.crc, reinterpret_cast<const Bytef*>(data), slice));
            into.size += slice;
            run(data, slice, Z_NO_FLUSH, into);
            data += slice;
            size -= slice;
        }
    }
    // Must follow the last feed: zlib holds data back, and the stream is incomplete until it is
    // flushed out here.
    void finish(deflated_bytes& into) { run(nullptr, 0, Z_FINISH, into); }

private:
    void run(const char* data, uInt size, int flush, deflated_bytes& into)
    {
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        stream_.avail_in = size;
        char out[256 * 1024];
        int status = Z_OK;
        // A completely filled buffer may mean that more output is waiting, so the loop goes round
        // again. When finishing, it also goes on until zlib reports the end of the stream.
        do {
            stream_.next_out = reinterpret_cast<Bytef*>(out);
            stream_.avail_out = sizeof out;
            status = deflate(&stream_, flush);
            // Z_BUF_ERROR is let through on purpose: it appears when the last round filled the
            // buffer exactly and nothing was left.
            if (status == Z_STREAM_ERROR)
                throw pptx_error(sentence(VELMORA_TR("pptx", "save: cannot compress a part of the package")));
            into.compressed.insert(into.compressed.end(), out, out + (sizeof out - stream_.avail_out));
        } while (stream_.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    // Zeroed, because deflateInit2 reads the allocator fields and takes null as its own default.
    z_stream stream_{};
};

deflate_codec::deflate_codec() : decompressor_(libdeflate_alloc_decompressor())
{
    if (!decompressor_)
        throw pptx_error(sentence(VELMORA_TR("pptx", "out of memory for the deflate codec")));
}

deflate_codec::~deflate_codec()
{
    libdeflate_free_decompressor(decompressor_);
}

deflated_bytes deflate_part(const std::function<void(const byte_sink&)>& write)
{
    deflated_bytes bytes;
    deflate_stream stream;
    // The sink refers to local variables, so the writer may use it only until it returns.
    write([&](const char* data, size_t size) { stream.feed(data, size, bytes); });
    stream.finish(bytes);
    bytes.compressed.shrink_to_fit();
    return bytes;
}

zip_source_t* deflated_source(zip_t* archive, std::shared_ptr<const deflated_bytes> bytes)
{
    // Owned here until libzip accepts it; if creating the source fails, the state is freed by the
    // unique_ptr and its error is finalised by hand.
    auto source = std::make_unique<deflated_data>();
    source->bytes = std::move(bytes);
    zip_error_init(&source->error);
    zip_source_t* zip_source = zip_source_function(archive, deflated_callback, source.get());
    if (!zip_source) {
        zip_error_fini(&source->error);
        throw pptx_error(sentence(VELMORA_TR("pptx", "save: %1"), {zip_failure_text(archive)}));
    }
    (void)source.release(); // freed by the callback's ZIP_SOURCE_FREE
    return zip_source;
}

// Needs room for stat.size bytes at out. On false, out may already be partly written and must not
// be used.
bool deflate_codec::inflate_entry(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, char* out)
{
    const zip_stat_t& s = stat;
    if (!(s.valid & ZIP_STAT_COMP_METHOD) || s.comp_method != ZIP_CM_DEFLATE || !(s.valid & ZIP_STAT_CRC) ||
        !(s.valid & ZIP_STAT_COMP_SIZE) ||
        ((s.valid & ZIP_STAT_ENCRYPTION_METHOD) && s.encryption_method != ZIP_EM_NONE))
        return false;
    // Asks for the stored bytes as they are, so libzip does not inflate them as well.
    zip_file_handle file(zip_fopen_index(archive, index, ZIP_FL_COMPRESSED));
    if (!file)
        return false;
    std::vector<char> compressed(static_cast<size_t>(s.comp_size));
    if (zip_fread(file.get(), compressed.data(), compressed.size()) != static_cast<zip_int64_t>(compressed.size()))
        return false;
    size_t produced = 0;
    // Success needs all three: a complete stream, exactly the announced size and a matching
    // checksum.
    if (libdeflate_deflate_decompress(decompressor_, compressed.data(), compressed.size(), out,
                                      static_cast<size_t>(s.size), &produced) != LIBDEFLATE_SUCCESS ||
        produced != s.size || libdeflate_crc32(0, out, produced) != s.crc)
        return false; // damaged: libzip's own reading then reports it
    return true;
}

} // namespace velmora::pptx
