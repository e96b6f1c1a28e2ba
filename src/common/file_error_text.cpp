/*
 * Gives error_text's words for an error as they are, or as %1 in a translatable hint when another
 * program holds the file.
 */
#include "error_text.hpp"
#include "sentence.hpp"

namespace velmora {

std::string file_error_text(const std::error_code& error)
{
    const std::string words = error_text(error);
    if (!is_held_by_another_program(error))
        return words;
    return sentence(VELMORA_TR("common", "%1 (another program has the file open: close it in the program that has it "
                                         "open and try again)"),
                    {words});
}

} // namespace velmora
