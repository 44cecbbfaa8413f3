/*
 * Joins the two rows of the mismatch screen piece by piece.
 */
#include "command/run_end_texts.h"

#include "runtime/numbers.h"

namespace quillfader {

Text mismatchText(const CommandFile& command, std::int32_t modified) {
    Text text = joinText("Book '", command.NewName);
    text = joinText(text, "' may be corrupt.");
    text = joinText(text, charOfCode(13));
    text = joinText(text, "The Toolbook pass tagged");
    // The words before each number end without a blank because numberText brings one: "modified"
    // and 0 give "modified 0".
    text = joinText(text, numberText(command.TaggedObjs));
    text = joinText(text, " scripts, but this pass modified");
    text = joinText(text, numberText(modified));
    return joinText(text, " tags.");
}

}  // namespace quillfader
