/*
 * Reads one HTTP/1.x answer from bytes that arrive in pieces of any size, and collects its status,
 * a few headers and the decoded body. The caller passes bytes to feed as they come and calls
 * end_of_stream when the connection closes. A stage variable leads from the head to one of three
 * body forms and on to done, and the head decides which form applies. Lines cut off between two
 * calls wait in a pending buffer that the head and the chunk lines share. Broken framing is thrown
 * as http_framing_error, while an oversized body sets a flag.
 */
#include "http_answer_reader.hpp"

#include "ascii.hpp"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

// Tested after the new bytes are added and only while the blank line is missing, so it stops
// endless headers rather than setting an exact size.
constexpr size_t max_head_bytes = 64 * 1024;
constexpr size_t max_line_bytes = 8 * 1024;

// Works on the half-open range from..to and gives "" when nothing is left. A carriage return is
// dropped at the right end only, where a CRLF line leaves it: " gzip\r" becomes "gzip".
std::string trimmed(const std::string& text, size_t from, size_t to)
{
    while (from < to && (text[from] == ' ' || text[from] == '\t'))
        ++from;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t' || text[to - 1] == '\r'))
        --to;
    return text.substr(from, to - from);
}

// Only the last entry counts: "gzip, chunked" matches "chunked", "chunked, gzip" does not. The
// token must be given in lower case.
bool ends_with_token(const std::string& list, const std::string& token)
{
    const size_t comma = list.rfind(',');
    return lower_ascii(trimmed(list, comma == std::string::npos ? 0 : comma + 1, list.size())) == token;
}

bool has_token(const std::string& list, const std::string& token)
{
    size_t start = 0;
    // The last entry sets end to the list's size and start to one past it, which ends the loop; an
    // empty list is thus still looked at once.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        if (lower_ascii(trimmed(list, start, end)) == token)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

// zlib's stream for a gzip or zlib-wrapped deflate body (windowBits 15 + 32 reads either).
struct http_answer_reader::inflater
{
    z_stream stream{};
    // Set once zlib has seen the end of the compressed data; finish relies on it to tell a whole
    // body from a cut one.
    bool ended = false;

    inflater()
    {
        // A throw here skips the destructor, so inflateEnd is not called on a stream that was not
        // set up.
        if (inflateInit2(&stream, 15 + 32) != Z_OK)
            throw http_framing_error("could not start decompressing the answer");
    }
    ~inflater() { inflateEnd(&stream); }
    inflater(const inflater&) = delete;
    inflater& operator=(const inflater&) = delete;
};

http_answer_reader::http_answer_reader(size_t max_body_bytes) : limit_(max_body_bytes) {}

http_answer_reader::~http_answer_reader() = default;

// One call may hold the end of the head, several chunks and more, so each turn uses up what its
// stage needs and leaves the rest to the next.
void http_answer_reader::feed(const char* data, size_t size)
{
    if (size > 0)
        received_anything_ = true;
    while (size > 0 && !too_large_) {
        switch (stage_) {
        case stage::head: {
            const size_t used = read_head(data, size);
            data += used;
            size -= used;
            break;
        }
        case stage::sized_body:
        case stage::chunk_data: {
            // The smaller value is chosen in the wider type, so a length beyond size_t is not cut
            // down before the comparison.
            const size_t used = static_cast<size_t>(std::min<unsigned long long>(size, remaining_));
            add_body(data, used);
            data += used;
            size -= used;
            remaining_ -= used;
            // Past the limit the inflater has stopped midway, and finish would report a damaged
            // body instead of an oversized one.
            if (remaining_ == 0 && !too_large_) {
                if (stage_ == stage::sized_body)
                    finish();
                else
                    stage_ = stage::chunk_end;
            }
            break;
        }
        case stage::chunk_size:
        case stage::chunk_end:
        case stage::trailers: {
            std::string line;
            // An unfinished line uses up the remaining bytes, so the loop ends and the line goes
            // on with the next call.
            if (take_line(data, size, line))
                read_chunk_line(line);
            break;
        }
        case stage::body_until_close:
            add_body(data, size);
            size = 0;
            break;
        case stage::done:
            // Stray bytes after a whole answer: the answer stands, the connection is not trusted again.
            keep_alive_ = false;
            size = 0;
            break;
        }
    }
    // Set directly, without the check in finish. Later calls skip the loop, so the rest of the
    // body is ignored.
    if (too_large_)
        stage_ = stage::done;
}

// For a body without a length the close is its proper end; in the other unfinished stages it means
// that the answer was cut off. A compressed body is still checked by finish.
void http_answer_reader::end_of_stream()
{
    if (stage_ == stage::body_until_close)
        finish();
    if (stage_ != stage::done)
        throw http_framing_error(received_anything_ ? "the connection closed in the middle of the answer"
                                                    : "the connection closed before any answer came");
    keep_alive_ = false;
}

// Collects the status line and headers up to the blank line; returns how many bytes it used.
size_t http_answer_reader::read_head(const char* data, size_t size)
{
    // Remembers how much was pending, so that a position in the joined text can be turned back
    // into a count of the new bytes.
    const size_t before = pending_.size();
    pending_.append(data, size);
    // A captive portal or another protocol shows in the first bytes: no need to wait for a blank line.
    static constexpr char http_prefix[] = "HTTP/1.";
    // Compares no more than has arrived: "HT" may still become an HTTP answer, "SS" is refused at
    // once.
    const size_t compared = std::min(pending_.size(), sizeof http_prefix - 1);
    if (pending_.compare(0, compared, http_prefix, compared) != 0)
        throw http_framing_error("the answer is not HTTP (\"" +
                                 pending_.substr(0, std::min<size_t>(40, pending_.find('\n'))) + "\")");
    // Steps back because the blank line may be split over two calls. With 20 bytes pending that
    // end in "\r\n\r" and a new "\n", the search starts at 17, finds the line end at 18 and sets
    // head_end to 21, so 1 new byte is used.
    const size_t search_from = before > 3 ? before - 3 : 0;
    size_t blank = std::string::npos; // the line end before the blank line
    size_t head_end = 0;              // just past the blank line
    for (size_t at = pending_.find('\n', search_from); at != std::string::npos; at = pending_.find('\n', at + 1)) {
        size_t next = at + 1;
        // The carriage return is optional, so heads with bare line feeds are accepted too.
        if (next < pending_.size() && pending_[next] == '\r')
            ++next;
        if (next < pending_.size() && pending_[next] == '\n') {
            blank = at;
            head_end = next + 1;
            break;
        }
    }
    if (blank == std::string::npos) {
        if (pending_.size() > max_head_bytes)
            throw http_framing_error("the answer's headers are longer than 64 KiB");
        return size;
    }
    const std::string head = pending_.substr(0, blank + 1);
    // Bytes after the head are not counted as used; feed still has them and passes them to the
    // body, so clearing the pending text loses nothing.
    const size_t used = head_end - before;
    pending_.clear();

    const size_t first_end = head.find('\n');
    const std::string status_line = trimmed(head, 0, first_end);
    // In "HTTP/1.1 200 OK" the minor version is at 7, the blank at 8 and the status at 9 to 11,
    // hence at least 12 characters. The reason text may be missing.
    if (status_line.size() < 12 || status_line[8] != ' ' || !std::isdigit(static_cast<unsigned char>(status_line[9])) ||
        !std::isdigit(static_cast<unsigned char>(status_line[10])) ||
        !std::isdigit(static_cast<unsigned char>(status_line[11])))
        throw http_framing_error("the answer is not HTTP (\"" + status_line.substr(0, 40) + "\")");
    status_ = std::stol(status_line.substr(9, 3));
    head_fields fields;
    fields.http_1_0 = status_line[7] == '0';
    // HTTP/1.1 keeps a connection unless told to close it, and 1.0 the reverse. This and the two
    // fields below start afresh with each head, so nothing remains from an interim answer.
    keep_alive_ = !fields.http_1_0;
    location_.clear();
    retry_after_.clear();
    for (size_t start = first_end + 1; start < head.size();) {
        size_t end = head.find('\n', start);
        if (end == std::string::npos)
            end = head.size();
        const size_t colon = head.find(':', start);
        // The search for the colon can run into a later line; the test against end skips a line
        // that has none of its own.
        if (colon != std::string::npos && colon < end)
            read_header(lower_ascii(trimmed(head, start, colon)), trimmed(head, colon + 1, end), fields);
        start = end + 1;
    }

    if (status_ >= 100 && status_ < 200) {
        if (status_ == 101)
            throw http_framing_error("the service switched protocols, which the client never asks for");
        // The stage is still head and the pending text is empty, so the next bytes are read as a
        // new status line.
        return used; // an interim answer such as 100 Continue: the real one follows
    }
    start_body(fields);
    return used;
}

void http_answer_reader::read_header(const std::string& name, const std::string& value, head_fields& fields)
{
    if (name == "content-length") {
        char* stop = nullptr;
        const unsigned long long length = std::strtoull(value.c_str(), &stop, 10);
        // strtoull would take a sign or leading blanks, so the first character must be a digit,
        // and nothing may follow the number. A repeated length passes if it is equal: 12 and 12
        // do, 12 and 13 throw.
        if (value.empty() || *stop != '\0' || !std::isdigit(static_cast<unsigned char>(value[0])) ||
            (fields.has_length && length != fields.length))
            throw http_framing_error("the answer's Content-Length \"" + value.substr(0, 40) + "\" is not a length");
        fields.has_length = true;
        fields.length = length;
    } else if (name == "transfer-encoding") {
        fields.chunked = ends_with_token(value, "chunked");
        if (!fields.chunked)
            keep_alive_ = false; // another transfer coding: the body runs until the close
    } else if (name == "content-encoding") {
        fields.content_encoding = lower_ascii(value);
    } else if (name == "connection") {
        if (has_token(value, "close"))
            keep_alive_ = false;
        else if (fields.http_1_0 && has_token(value, "keep-alive"))
            keep_alive_ = true;
    } else if (name == "location") {
        location_ = value;
    } else if (name == "retry-after") {
        retry_after_ = value;
    }
}

void http_answer_reader::start_body(const head_fields& fields)
{
    const std::string& coding = fields.content_encoding;
    // The inflater must exist before the first body byte, because add_body takes its absence to
    // mean plain data.
    if (coding == "gzip" || coding == "x-gzip" || coding == "deflate")
        inflater_ = std::make_unique<inflater>();
    else if (!coding.empty() && coding != "identity")
        throw http_framing_error("the answer is compressed as \"" + coding + "\", which the client did not ask for");

    if (status_ == 204 || status_ == 304) {
        finish();
    } else if (fields.chunked) {
        // Tested before the length, so chunked framing wins when an answer carries both.
        stage_ = stage::chunk_size;
    } else if (fields.has_length) {
        stage_ = stage::sized_body;
        remaining_ = fields.length;
        if (remaining_ == 0)
            finish();
    } else {
        // Only the close marks the end of such a body, so the connection cannot carry another
        // answer.
        keep_alive_ = false;
        stage_ = stage::body_until_close;
    }
}

// A chunk's size line, the line end after its data, or a trailer line.
void http_answer_reader::read_chunk_line(const std::string& line)
{
    if (stage_ == stage::chunk_end) {
        // After the announced bytes only a line end may follow; other text means that the chunk
        // ran on.
        if (!line.empty())
            throw http_framing_error("a chunk of the answer is longer than it said");
        stage_ = stage::chunk_size;
    } else if (stage_ == stage::trailers) {
        // Trailer lines with text are dropped; the blank one ends the answer.
        if (line.empty())
            finish();
    } else {
        // Cuts off a chunk extension: "1a;name=x" leaves "1a", which is 26 bytes.
        const std::string digits = line.substr(0, line.find_first_of("; \t"));
        char* end = nullptr;
        const unsigned long long chunk = std::strtoull(digits.c_str(), &end, 16);
        // Fifteen hexadecimal digits stay below 2 to the power of 60, so the conversion cannot
        // overflow. Signs are refused here because strtoull would accept them.
        if (digits.empty() || digits.size() > 15 || *end != '\0' || digits[0] == '-' || digits[0] == '+')
            throw http_framing_error("the answer's chunk size \"" + line.substr(0, 40) + "\" is not a number");
        remaining_ = chunk;
        stage_ = chunk == 0 ? stage::trailers : stage::chunk_data;
    }
}

// Takes one line of a chunked body (without its line end) once it is whole; false while it is not.
bool http_answer_reader::take_line(const char*& data, size_t& size, std::string& line)
{
    const void* found = std::memchr(data, '\n', size);
    if (!found) {
        // Keeps the part line for the next call: "1" now and "a\r\n" later are joined to "1a".
        pending_.append(data, size);
        size = 0;
        if (pending_.size() > max_line_bytes)
            throw http_framing_error("a chunk line of the answer is longer than 8 KiB");
        return false;
    }
    const size_t length = static_cast<size_t>(static_cast<const char*>(found) - data);
    line = std::move(pending_);
    // A moved-from string has no certain content, so it is emptied before the next line uses it.
    pending_.clear();
    line.append(data, length);
    // Done after joining, so a carriage return that came with the earlier piece is removed as
    // well.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    data += length + 1;
    size -= length + 1;
    return true;
}

// The limit applies to the decoded bytes, so a small compressed body that unpacks to a huge one is
// stopped after at most one more output block.
void http_answer_reader::add_body(const char* data, size_t size)
{
    auto keep = [this](const char* bytes, size_t count) {
        // body_ does not grow past limit_, so the subtraction cannot wrap.
        if (count > limit_ - body_.size()) {
            too_large_ = true;
            return false;
        }
        body_.append(bytes, count);
        return true;
    };
    if (!inflater_) {
        keep(data, size);
        return;
    }
    z_stream& stream = inflater_->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    char out[16 * 1024];
    bool output_full = true;
    // zlib may hold back output when the block was full, so the loop goes on without input until a
    // block is left partly empty. Input after the end of the compressed data is ignored.
    while (!inflater_->ended && (stream.avail_in > 0 || output_full)) {
        stream.next_out = reinterpret_cast<Bytef*>(out);
        stream.avail_out = sizeof out;
        const int result = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof out - stream.avail_out;
        output_full = stream.avail_out == 0;
        // Stored before the result is examined, because the call that reports the end can also
        // deliver the last bytes.
        if (!keep(out, produced))
            return;
        if (result == Z_STREAM_END)
            inflater_->ended = true;
        else if (result == Z_BUF_ERROR && produced == 0)
            break; // needs the next bytes
        else if (result != Z_OK && result != Z_BUF_ERROR)
            throw http_framing_error("the answer's compressed body is damaged");
    }
}

void http_answer_reader::finish()
{
    // The framing can be complete while the compressed data inside it is not; this check turns
    // that into an error rather than a shortened body.
    if (inflater_ && !inflater_->ended)
        throw http_framing_error("the answer's compressed body ended early");
    stage_ = stage::done;
}

} // namespace velmora
