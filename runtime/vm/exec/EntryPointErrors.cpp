// runtime/vm/exec/EntryPointErrors.cpp
#include "runtime/vm/exec/EntryPointErrors.h"

#include "runtime/vm/core/PoolErrors.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Numbers of the message table (1107, the corrupt block, is the pool's).
constexpr int32_t kErrTypeCoercionFailed = 1034; // "Type Coercion failed: cannot convert %1 to %2."
constexpr int32_t kErrInvalidRange = 1506;       // "... specified range is invalid."

class TextCollector : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};
} // namespace

void raiseCoercionFailed(TvmCore* core, Atom value, std::string typeName)
{
    raiseScriptError(nullptr, ScriptErrorClass::TypeError, kErrTypeCoercionFailed,
                     textOf(core->formatAtom(value)), std::move(typeName));
}

void raiseCoercionFailed(TvmCore* core, Atom value, const Traits* target)
{
    raiseCoercionFailed(core, value, traitsNameText(target));
}

void raiseCorruptBlock() { raiseScriptError(nullptr, ScriptErrorClass::VerifyError, kErrCorruptBlock); }

void raiseInvalidRange() { raiseScriptError(nullptr, ScriptErrorClass::RangeError, kErrInvalidRange); }

std::string traitsNameText(const Traits* traits)
{
    TextCollector out;
    TextWriter writer(&out);
    traits->printName(writer);
    return out.text;
}

} // namespace tvmplus
