// libFuzzer target: any bytes from a service or a proxy, split anywhere, must end in an answer within the limit or
// in a framing error, never in a crash or an unbounded body.
#include "http_answer_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte says how the connection cuts the rest into pieces.
    const size_t piece = data[0] % 64 + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const size_t count = size - 1;
    constexpr size_t limit = 4096;
    velmora::http_answer_reader reader(limit);
    try {
        for (size_t at = 0; at < count && !reader.done(); at += piece)
            reader.feed(bytes + at, std::min(piece, count - at));
        if (!reader.done())
            reader.end_of_stream();
    } catch (const velmora::http_framing_error&) {
    }
    if (reader.body().size() > limit)
        std::abort();
    return 0;
}
