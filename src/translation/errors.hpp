#pragma once

#include <stdexcept>

namespace velmora {

// A job that cannot go on: an unknown language name, a failed conversion step; the message says why.
struct translation_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// A file the job could not delete; the message names it and says why.
struct file_error : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

} // namespace velmora
