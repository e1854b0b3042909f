// runtime/vm/exec/EntryPointErrors.cpp
#include "runtime/vm/exec/EntryPointErrors.h"

#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus {

namespace {

// Numbers of the message table.
constexpr int32_t kErrTypeCoercionFailed = 1034; // "Type Coercion failed: cannot convert %1 to %2."
constexpr int32_t kErrInvalidRange = 1506; // "... specified range is invalid."

// Gathers what a TextWriter prints into a string, so that a printed name can become an error
// argument.
class TextCollector : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};
} // namespace

// A code-context frame is tested first, since its toplevel comes from the context and not from a
// method environment. A frame with neither context nor environment gives null, as having no frame
// does.
Toplevel* runningToplevel(TvmCore* core)
{
    const MethodFrame* frame = core->currentMethodFrame();
    if (!frame)
        return nullptr;
    // Native code entering script on behalf of an origin: that origin's
    // toplevel.
    if (frame->isCodeContext()) {
        const CodeContext* context = frame->codeContext();
        return context ? context->toplevel() : nullptr;
    }
    MethodEnv* env = frame->env();
    return env ? env->toplevel() : nullptr;
}

void raiseCoercionFailed(TvmCore* core, Atom value, std::string typeName)
{
    // Both texts are built as strings before the raise, the value's through the core's own atom
    // formatting.
    raiseScriptError(core, runningToplevel(core), ScriptErrorClass::TypeError, kErrTypeCoercionFailed,
        textOf(core->formatAtom(value)), std::move(typeName));
}

void raiseCoercionFailed(TvmCore* core, Atom value, const Traits* target)
{
    // The name is printed here, so target must not be null; the overload taking text does the
    // raising.
    raiseCoercionFailed(core, value, traitsNameText(target));
}

void raiseInvalidRange(TvmCore* core, Toplevel* toplevel)
{
    raiseScriptError(core, toplevel, ScriptErrorClass::RangeError, kErrInvalidRange);
}

std::string traitsNameText(const Traits* traits)
{
    TextCollector out;
    TextWriter writer(&out);
    // The traits print themselves into out through writer, and the text is copied out afterwards.
    traits->printName(writer);
    return out.text;
}

} // namespace tvmplus
