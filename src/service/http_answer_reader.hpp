#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace velmora {

// Bytes that are not an HTTP/1.x answer, or an answer cut off or garbled on the way.
struct http_framing_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// Reads one HTTP/1.x answer from the bytes of a connection as they arrive: the status, the headers the client
// needs, and the body with its transfer coding (length, chunks or connection close) and content coding (gzip,
// deflate) undone. The decoded body is held only up to a limit: beyond it the answer is marked too large and
// reading stops.
class http_answer_reader
{
public:
    explicit http_answer_reader(size_t max_body_bytes);
    ~http_answer_reader();
    http_answer_reader(const http_answer_reader&) = delete;
    http_answer_reader& operator=(const http_answer_reader&) = delete;

    // Takes the next bytes of the connection; throws http_framing_error. Bytes after the end of the answer are
    // dropped, and the connection is then not kept: the client never sends a second request before the first is
    // answered, so they belong to no answer.
    void feed(const char* data, size_t size);
    // The peer closed the connection: completes a body that runs until the close, else throws.
    void end_of_stream();

    bool done() const { return stage_ == stage::done; }
    bool too_large() const { return too_large_; }
    bool received_anything() const { return received_anything_; }
    // Whether the body runs until the connection closes (no length, no chunks).
    bool waits_for_close() const { return stage_ == stage::body_until_close; }
    // Whether the connection may carry the next request once this answer is done.
    bool keeps_connection() const { return keep_alive_ && !too_large_; }

    long status() const { return status_; }
    const std::string& body() const { return body_; }
    std::string take_body() { return std::move(body_); }
    const std::string& location() const { return location_; }
    const std::string& retry_after() const { return retry_after_; }

private:
    enum class stage
    {
        head,
        sized_body,
        chunk_size,
        chunk_data,
        chunk_end,
        trailers,
        body_until_close,
        done
    };
    struct inflater;
    // What the head says of the body that follows.
    struct head_fields
    {
        bool http_1_0 = false;
        bool chunked = false;
        bool has_length = false;
        unsigned long long length = 0;
        std::string content_encoding;
    };

    size_t read_head(const char* data, size_t size);
    void read_header(const std::string& name, const std::string& value, head_fields& fields);
    void start_body(const head_fields& fields);
    void read_chunk_line(const std::string& line);
    bool take_line(const char*& data, size_t& size, std::string& line);
    void add_body(const char* data, size_t size);
    void finish();

    size_t limit_;
    stage stage_ = stage::head;
    std::string pending_; // an unfinished head or chunk line
    long status_ = 0;
    bool keep_alive_ = true;
    unsigned long long remaining_ = 0; // of a sized body or of the current chunk
    std::unique_ptr<inflater> inflater_;
    std::string body_;
    std::string location_;
    std::string retry_after_;
    bool too_large_ = false;
    bool received_anything_ = false;
};

} // namespace velmora
