/*
 * Composes text with the Windows normalization functions, going through UTF-16 and back. The input
 * is returned unchanged when it is already composed or when no attempt succeeds.
 */
#include "unicode_form.hpp"
#include "wide_text.hpp"

#include <windows.h>

namespace velmora {

std::string composed_form(const std::string& utf8)
{
    const std::wstring wide = utf8_to_wide(utf8);
    // NormalizeString also reports failure by 0 or less, so an empty text is settled beforehand.
    if (wide.empty())
        return utf8;
    const int length = static_cast<int>(wide.size());
    if (IsNormalizedString(NormalizationC, wide.c_str(), length))
        return utf8;
    // NormalizeString's estimate can fall short; it says so, and a larger buffer is tried.
    int room = NormalizeString(NormalizationC, wide.c_str(), length, nullptr, 0);
    for (int tries = 0; room > 0 && tries < 4; ++tries) {
        std::wstring normal(static_cast<size_t>(room), L'\0');
        const int written = NormalizeString(NormalizationC, wide.c_str(), length, normal.data(), room);
        if (written > 0)
            return wide_to_utf8(normal.c_str(), static_cast<size_t>(written));
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return utf8;
        // On a short buffer the result is the new estimate negated: -12 asks for 12 characters.
        room = -written;
    }
    return utf8;
}

} // namespace velmora
