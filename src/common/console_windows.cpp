/*
 * Routes standard output and error by what each handle is: a console gets a buffer that turns
 * UTF-8 into UTF-16, anything else gets binary mode. The buffer collects bytes in pending_ and
 * writes them at a flush, or once single characters have filled it to 4096 bytes.
 */
#include "console.hpp"
#include "utf8.hpp"
#include "wide_text.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <iostream>
#include <streambuf>
#include <string>

namespace velmora {
namespace {

// Writes UTF-8 to a Windows console as UTF-16; a character split across two writes waits for its last bytes.
class console_buffer : public std::streambuf
{
public:
    explicit console_buffer(HANDLE console) : console_(console) {}

protected:
    // No put area is ever set, so each character written singly arrives here.
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof()) {
            pending_ += static_cast<char>(c);
            if (pending_.size() >= 4096)
                write_complete_characters();
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* data, std::streamsize count) override
    {
        pending_.append(data, static_cast<size_t>(count));
        return count;
    }

    int sync() override
    {
        write_complete_characters();
        return 0;
    }

private:
    void write_complete_characters()
    {
        // Example: pending_ holds "a" and then E4 B8, two bytes of a three-byte character. The
        // loop passes B8, finds E4 at back = 2, and as 3 > 2 sets complete to 3 - 2 = 1: "a" goes
        // out and E4 B8 wait. A whole four-byte character shows three continuation bytes, so
        // complete stays at the full size.
        size_t complete = pending_.size();
        // Step back over an incomplete last character: at most three bytes.
        for (size_t back = 1; back <= 3 && back <= pending_.size(); ++back) {
            const unsigned char byte = static_cast<unsigned char>(pending_[pending_.size() - back]);
            if (!is_continuation_byte(static_cast<char>(byte))) {
                const size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
                if (length > back)
                    complete = pending_.size() - back;
                break;
            }
        }
        const std::wstring wide = utf8_to_wide(pending_.substr(0, complete));
        DWORD written = 0;
        if (!wide.empty())
            WriteConsoleW(console_, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        pending_.erase(0, complete);
    }

    HANDLE console_;
    std::string pending_;
};

void route(DWORD which, std::FILE* file, std::ostream& stream)
{
    HANDLE handle = GetStdHandle(which);
    DWORD mode = 0;
    // GetConsoleMode succeeds only for a console, which tells one from a pipe or file.
    if (handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode)) {
        // Never freed: the stream writes through it until the program's very end.
        stream.rdbuf(new console_buffer(handle));
    } else {
        _setmode(_fileno(file), _O_BINARY);
    }
}

} // namespace

void use_utf8_console()
{
    route(STD_OUTPUT_HANDLE, stdout, std::cout);
    route(STD_ERROR_HANDLE, stderr, std::cerr);
}

} // namespace velmora
