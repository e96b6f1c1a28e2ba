#include "http_answer_reader.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

// windowBits 31: a gzip member; 15: a zlib stream, which is what "deflate" names.
std::string compressed(const std::string& text, int window_bits)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string chunked(const std::string& body, size_t piece)
{
    std::string out;
    for (size_t at = 0; at < body.size(); at += piece) {
        const std::string part = body.substr(at, piece);
        char size[32];
        std::snprintf(size, sizeof size, "%zx", part.size());
        out += std::string(size) + (at == 0 ? ";name=value" : "") + "\r\n" + part + "\r\n";
    }
    return out + "0\r\nX-Trailer: yes\r\n\r\n";
}

struct read_result
{
    bool done = false;
    long status = 0;
    std::string body;
    bool keeps = false;
    std::string error;
};

// Feeds the bytes whole, or one at a time (every state boundary falls inside a call), then the close if asked.
read_result read(const std::string& bytes, bool byte_by_byte, bool then_close, size_t limit = 1 << 20)
{
    http_answer_reader reader(limit);
    read_result result;
    try {
        if (byte_by_byte) {
            for (char c : bytes)
                reader.feed(&c, 1);
        } else {
            reader.feed(bytes.data(), bytes.size());
        }
        if (then_close)
            reader.end_of_stream();
    } catch (const http_framing_error& error) {
        result.error = error.what();
    }
    result.done = reader.done();
    result.status = reader.status();
    result.body = reader.body();
    result.keeps = reader.keeps_connection();
    return result;
}

TEST(http_answer_reader, undoes_every_framing_and_coding_the_service_or_a_proxy_may_use)
{
    const std::string json = R"([[["Hallo Welt","Hello world",null,null,1]],null,"en"])";
    struct case_row
    {
        std::string name;
        std::string bytes;
        bool then_close;
        long status;
        std::string body;
        bool keeps;
    };
    const std::vector<case_row> rows = {
        {"sized", "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(json.size()) + "\r\n\r\n" + json, false, 200,
         json, true},
        {"chunked with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked(json, 7), false, 200, json, true},
        {"gzip in chunks",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
             chunked(compressed(json, 31), 5),
         false, 200, json, true},
        {"deflate, sized, bare line ends",
         "HTTP/1.1 200 OK\ncontent-encoding: Deflate\ncontent-length: " + std::to_string(compressed(json, 15).size()) +
             "\n\n" + compressed(json, 15),
         false, 200, json, true},
        {"HTTP/1.0 until the close", "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n" + json, true, 200,
         json, false},
        {"HTTP/1.0 kept alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\n[]", false, 200,
         "[]", true},
        {"Connection: close", "HTTP/1.1 503 Busy\r\nConnection: close\r\nContent-Length: 4\r\n\r\nbusy", false, 503,
         "busy", false},
        {"an interim 100 first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]", false,
         200, "[]", true},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", false, 204, "", true},
        {"stray bytes after the answer", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n[]\r\n", false, 200, "[]", false},
    };
    for (const auto& row : rows) {
        for (bool byte_by_byte : {false, true}) {
            const read_result result = read(row.bytes, byte_by_byte, row.then_close);
            const std::string where = row.name + (byte_by_byte ? ", byte by byte" : ", whole");
            EXPECT_EQ(result.error, "") << where;
            EXPECT_TRUE(result.done) << where;
            EXPECT_EQ(result.status, row.status) << where;
            EXPECT_EQ(result.body, row.body) << where;
            EXPECT_EQ(result.keeps, row.keeps) << where;
        }
    }
}

TEST(http_answer_reader, names_what_is_wrong_with_a_broken_answer)
{
    const std::string gzip = compressed(std::string(1000, 'a'), 31);
    struct case_row
    {
        std::string bytes;
        bool then_close;
        std::string error;
    };
    const std::vector<case_row> rows = {
        {"<html>a captive portal</html>\r\n\r\n", false, "not HTTP"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, "is not a number"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", false, "longer than it said"},
        {"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", false, "is not a length"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\n", false, "is not a length"},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 1\r\n\r\nx", false, "did not ask for"},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 9\r\n\r\nnot gzip!", false, "damaged"},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(gzip.size() - 4) +
             "\r\n\r\n" + gzip.substr(0, gzip.size() - 4),
         false, "ended early"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n[[", true, "in the middle of the answer"},
        {"", true, "before any answer"},
        {"HTTP/1.1 200 OK\r\nX-Big: " + std::string(70 * 1024, 'x'), false, "longer than 64 KiB"},
        {"HTTP/1.1 101 Switching Protocols\r\n\r\n", false, "switched protocols"},
    };
    for (const auto& row : rows) {
        for (bool byte_by_byte : {false, true}) {
            const read_result result = read(row.bytes, byte_by_byte, row.then_close);
            EXPECT_NE(result.error.find(row.error), std::string::npos)
                << row.bytes.substr(0, 80) << (byte_by_byte ? " (byte by byte)" : "") << ": " << result.error;
        }
    }
}

TEST(http_answer_reader, stops_at_the_limit_counting_decoded_bytes)
{
    // 8 MB of zeros compress to a few kilobytes: the limit must hold for what they decode to.
    const std::string bomb = compressed(std::string(8 << 20, '\0'), 31);
    const std::string bytes =
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" +
        bomb;
    http_answer_reader reader(100000);
    reader.feed(bytes.data(), bytes.size());
    EXPECT_TRUE(reader.done());
    EXPECT_TRUE(reader.too_large());
    EXPECT_FALSE(reader.keeps_connection()) << "the rest of the answer is still on the connection";
    EXPECT_LE(reader.body().size(), 100000u);

    const read_result exact = read("HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nabcde", true, false, 5);
    EXPECT_EQ(exact.body, "abcde") << "an answer of exactly the limit is whole";
}

} // namespace
} // namespace velmora
