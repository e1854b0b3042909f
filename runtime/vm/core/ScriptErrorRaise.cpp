// runtime/vm/core/ScriptErrorRaise.cpp
#include "runtime/vm/core/ScriptErrorRaise.h"

#include "runtime/vm/core/NameFormat.h"
#include "runtime/vm/core/TextWriter.h"

namespace tvmplus {

namespace {
class StringOutput : public TextOutputStream {
public:
    void write(const char* bytes, size_t length) override { text.append(bytes, length); }
    std::string text;
};
} // namespace

void raiseScriptError(Toplevel*, ScriptErrorClass errorClass, int32_t errorId, std::string arg1, std::string arg2,
                      std::string arg3)
{
    throw ScriptErrorRaised(errorClass, errorId, std::move(arg1), std::move(arg2), std::move(arg3));
}

std::string textOf(const String* s)
{
    StringOutput out;
    TextWriter writer(&out);
    writeString(writer, s);
    return out.text;
}

} // namespace tvmplus
