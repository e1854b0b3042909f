// player/core/vm/PlayerTvmCoreErrors.cpp: the player's error messages: the
// lookup that puts the player's table before the VM's, and the formatter of
// up to eight arguments that every error of the platform API goes through.
#include "player/core/vm/PlayerErrorMessages.h"
#include "player/core/vm/PlayerMessageFormat.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/ErrorClass.h"
#include "runtime/vm/core/CodeContext.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"

namespace tvmplus {

String* PlayerTvmCore::getErrorMessage(int32_t errorId)
{
    if (debugger()) {
        if (const char* text = findPlayerErrorMessage(errorId, determineLanguage())) {
            StringBuffer buffer(gc());
            TextWriter(&buffer, this)
                .writeCString("Error #")
                .writeInt(errorId)
                .writeCString(": ")
                .writeCString(text);
            return newStringUTF8(buffer.bytes(), buffer.length());
        }
    }
    return TvmCore::getErrorMessage(errorId);
}

String* PlayerTvmCore::formatErrorMessageV(int32_t errorId, String* text1, String* text2, String* text3)
{
    return formatErrorMessage(errorId, text1, text2, text3);
}

String* PlayerTvmCore::formatErrorMessage(int32_t errorId, String* a1, String* a2, String* a3, String* a4,
    String* a5, String* a6, String* a7, String* a8)
{
    String* const args[8] = { a1, a2, a3, a4, a5, a6, a7, a8 };
    return formatErrorMessage(errorId, args);
}

String* PlayerTvmCore::formatErrorMessage(int32_t errorId, String* const args[8])
{
    String* messageTemplate = getErrorMessage(errorId);
    if (!messageTemplate)
        return emptyString();
    if (!debugger())
        return messageTemplate;
    return formatMessageTemplate(this, messageTemplate, args);
}

void PlayerTvmCore::throwFormattedError(ClassClosure* errorClass, int32_t errorId, String* a1, String* a2,
    String* a3, String* a4, String* a5, String* a6, String* a7, String* a8)
{
    String* message = formatErrorMessage(errorId, a1, a2, a3, a4, a5, a6, a7, a8);
    if (!errorClass) {
        if (debugger())
            console().writeString(message).writeChar('\n');
        // Every caller passes a class; without one the message travels in
        // a plain Error of the running code's toplevel, or alone.
        CodeContext* context = currentCodeContext();
        Toplevel* toplevel = context ? context->toplevel() : nullptr;
        errorClass = toplevel ? toplevel->builtinClass(kClassError) : nullptr;
        if (!errorClass)
            throwAtom(message->toAtom());
    }
    throwAtom(ErrorClass::constructErrorObject(this, errorClass, message, errorId));
}

} // namespace tvmplus
