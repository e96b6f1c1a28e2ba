/*
 * Composes text with ICU, which works on UTF-16: the UTF-8 input is measured, widened, normalized
 * and converted back. A failed conversion or normalization returns the input unchanged, as does
 * text already composed.
 */
#include "unicode_form.hpp"

#include <unicode/unorm2.h>
#include <unicode/ustring.h>

#include <vector>

namespace velmora {

std::string composed_form(const std::string& utf8)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    int32_t wide_length = 0;
    // This first call only measures, so a buffer overflow is its expected result. A failure to get
    // the normalizer is still in status and is caught below too.
    u_strFromUTF8(nullptr, 0, &wide_length, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return utf8;
    // ICU functions do nothing when status already holds an error, so the overflow must be
    // cleared.
    status = U_ZERO_ERROR;
    std::vector<UChar> wide(static_cast<size_t>(wide_length) + 1);
    u_strFromUTF8(wide.data(), wide_length + 1, nullptr, utf8.data(), static_cast<int32_t>(utf8.size()), &status);
    if (U_FAILURE(status) || unorm2_isNormalized(nfc, wide.data(), wide_length, &status))
        return utf8;
    // A composed text is never longer than the text; the extra room covers the rare composition exclusions.
    std::vector<UChar> normal(static_cast<size_t>(wide_length) * 3 + 1);
    status = U_ZERO_ERROR;
    const int32_t normal_length =
        unorm2_normalize(nfc, wide.data(), wide_length, normal.data(), static_cast<int32_t>(normal.size()), &status);
    if (U_FAILURE(status))
        return utf8;
    // One UTF-16 unit needs at most three UTF-8 bytes. "e" plus U+0301 composes to one unit: room
    // for three bytes, two used.
    std::string out(static_cast<size_t>(normal_length) * 3, '\0');
    int32_t out_length = 0;
    u_strToUTF8(out.data(), static_cast<int32_t>(out.size()), &out_length, normal.data(), normal_length, &status);
    if (U_FAILURE(status))
        return utf8;
    out.resize(static_cast<size_t>(out_length));
    return out;
}

} // namespace velmora
