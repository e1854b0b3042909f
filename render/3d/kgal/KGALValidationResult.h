// render/3d/kgal/KGALValidationResult.h
//
// KGALValidationResult: the error record of a program check, shared by the
// validator, the linkage check, the program upload and the native-limit
// check. A failed check stores its kind, id and arguments and, unless the
// record defers, raises the error at once through its context (the script
// side: it builds an Error with the id and the player's message text, the
// arguments in %1 to %4). A record without a context only says the check
// failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kgal {

class KGALErrorContext {
public:
    virtual ~KGALErrorContext() = default;
    // args are %1, %2, … in order.
    virtual void raiseError(int32_t id, const std::vector<std::string>& args) = 0;
};

// The kinds and the arguments each gives the message.
enum ErrorKind : int32_t {
    kNoError = 0,
    kProgramOnly = 1, // %1 program type
    kProgramNumberToken = 2, // %1 program, %2 integer argument, %3 token number
    kProgramNameToken = 3, // %1 program, %2 opcode name, %3 token number
    kNoArguments = 4,
    kTextOnly = 5, // %1 the string argument
    kOperand = 6, // %1 program, %2 operand name, %3 token number, %4 integer argument
    kNativeLimit = 7, // %1 "vertex"/"fragment", %2 limit, %3 detected
};

struct KGALValidationResult {
    KGALValidationResult(KGALErrorContext* context = nullptr, bool defer = false)
        : context(context)
        , defer(defer)
    {
    }

    KGALErrorContext* context;
    std::string programType;
    std::string operandName;
    std::string tokenNumber;
    bool defer;

    int32_t kind = kNoError;
    int32_t id = 0;
    int32_t integerArgument = 0;
    std::string stringArgument;
    int32_t limit = 0;
    int32_t detected = 0;
    bool vertex = false;

    // Stores the error; raises it unless the record defers. Always false,
    // so a check can end with `return result.fail(...)`.
    bool fail(int32_t errorKind, int32_t errorId, int32_t integer = 0, std::string text = std::string());
    // The message's arguments for the stored kind.
    std::vector<std::string> arguments() const;
};

// Raises the stored error; nothing without a context or an error.
void raisePendingError(const KGALValidationResult& result);
// The GL back end's compile failure (kind 5, text as %1).
void setNativeCompileError(KGALValidationResult& result, int32_t id, const std::string& text);
// The native-limit check's failure (kind 7).
void setNativeLimitError(
    KGALValidationResult& result, int32_t id, int32_t limit, int32_t detected, bool vertex);

} // namespace kgal
