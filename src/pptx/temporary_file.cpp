/*
 * Gathers written bytes in pending_ and hands them to the platform's write_through once a MiB is
 * there, or on seek or finish, so position_ and size_ can run ahead of the file.
 */
#include "temporary_file.hpp"

#include <algorithm>

namespace velmora::pptx {

std::error_code file_writer::write(const char* data, size_t size)
{
    pending_.insert(pending_.end(), data, data + size);
    position_ += size;
    size_ = std::max(size_, position_);
    return pending_.size() >= 1024 * 1024 ? flush() : std::error_code();
}

std::error_code file_writer::seek(unsigned long long offset)
{
    // Pending bytes belong at the old offset, so they go out before the system's position moves.
    if (const std::error_code error = flush())
        return error;
    if (const std::error_code error = seek_through(offset))
        return error;
    position_ = offset;
    return {};
}

std::error_code file_writer::finish()
{
    // The handle is closed even when this fails, and the earlier error is the one given.
    std::error_code error = flush();
    const std::error_code closed = sync_and_close();
    return error ? error : closed;
}

std::error_code file_writer::flush()
{
    const std::error_code error = write_through(pending_.data(), pending_.size());
    pending_.clear();
    return error;
}

} // namespace velmora::pptx
