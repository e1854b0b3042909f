// render/3d/kgal/KGALValidationResult.cpp
#include "render/3d/kgal/KGALValidationResult.h"

namespace kgal {

bool KGALValidationResult::fail(int32_t errorKind, int32_t errorId, int32_t integer, std::string text)
{
    kind = errorKind;
    id = errorId;
    integerArgument = integer;
    stringArgument = std::move(text);
    // The fields are filled first because raising reads them back through arguments(); a deferred
    // record keeps them for a later raisePendingError.
    if (!defer)
        raisePendingError(*this);
    return false;
}

std::vector<std::string> KGALValidationResult::arguments() const
{
    switch (kind) {
    case kProgramOnly:
        return { programType };
    case kProgramNumberToken:
        return { programType, std::to_string(integerArgument), tokenNumber };
    case kProgramNameToken:
        return { programType, stringArgument, tokenNumber };
    case kTextOnly:
        return { stringArgument };
    case kOperand:
        return { programType, operandName, tokenNumber, std::to_string(integerArgument) };
    case kNativeLimit:
        return { vertex ? "vertex" : "fragment", std::to_string(limit), std::to_string(detected) };
    // kNoArguments lands here too, so such an error is still raised by its id, with an empty
    // argument list.
    default:
        return {};
    }
}

// The record is left as it is, so calling this twice raises the same error twice.
void raisePendingError(const KGALValidationResult& result)
{
    if (result.context && result.kind != kNoError)
        result.context->raiseError(result.id, result.arguments());
}

void setNativeCompileError(KGALValidationResult& result, int32_t id, const std::string& text)
{
    result.fail(kTextOnly, id, 0, text);
}

void setNativeLimitError(
    KGALValidationResult& result, int32_t id, int32_t limit, int32_t detected, bool vertex)
{
    // These go in before fail(), which may raise at once and format them: limit 8, detected 10 and
    // vertex false give "fragment", "8", "10".
    result.limit = limit;
    result.detected = detected;
    result.vertex = vertex;
    result.fail(kNativeLimit, id);
}

} // namespace kgal
