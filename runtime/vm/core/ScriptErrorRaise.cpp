// runtime/vm/core/ScriptErrorRaise.cpp
#include "runtime/vm/core/ScriptErrorRaise.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "runtime/vm/core/NameFormat.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

class StringOutput : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};

// Indexed by ScriptErrorClass.
constexpr uint32_t kBuiltinClassNumbers[] = {
    kClassError,
    kClassTypeError,
    kClassVerifyError,
    kClassReferenceError,
    kClassRangeError,
    kClassArgumentError,
};

// An absent (empty) argument stays null, so the message leaves nothing in
// its place. A text past what a String can hold is cut: it names a value
// in a message and nothing reads it back.
String* argumentString(TvmCore* core, const std::string& text)
{
    if (text.empty())
        return nullptr;
    const size_t length = std::min<size_t>(text.size(), size_t(INT32_MAX));
    return core->newStringUTF8(reinterpret_cast<const uint8_t*>(text.data()), int32_t(length));
}

} // namespace

uint32_t builtinClassNumberOf(ScriptErrorClass errorClass)
{
    const auto index = size_t(errorClass);
    return index < std::size(kBuiltinClassNumbers) ? kBuiltinClassNumbers[index] : kClassError;
}

void raiseScriptError(TvmCore* core, Toplevel* toplevel, ScriptErrorClass errorClass, int32_t errorId,
    std::string arg1, std::string arg2, std::string arg3)
{
    if (toplevel)
        core = toplevel->core();
    String* a1 = argumentString(core, arg1);
    String* a2 = argumentString(core, arg2);
    String* a3 = argumentString(core, arg3);
    const uint32_t classNumber = builtinClassNumberOf(errorClass);
    if (toplevel)
        toplevel->raiseBuiltinError(classNumber, errorId, a1, a2, a3);
    core->throwBuiltinError(classNumber, errorId, a1, a2, a3);
}

void raiseScriptError(Toplevel* toplevel, ScriptErrorClass errorClass, int32_t errorId, std::string arg1,
    std::string arg2, std::string arg3)
{
    TvmCore* core = toplevel ? toplevel->core() : TvmCore::currentCore();
    if (!core) {
        std::fprintf(stderr, "script error %d raised with neither a toplevel nor an entered core\n", errorId);
        std::abort();
    }
    raiseScriptError(core, toplevel, errorClass, errorId, std::move(arg1), std::move(arg2), std::move(arg3));
}

std::string textOf(const String* s)
{
    StringOutput out;
    TextWriter writer(&out);
    writeString(writer, s);
    return out.text;
}

} // namespace tvmplus
