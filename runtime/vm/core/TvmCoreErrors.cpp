// runtime/vm/core/TvmCoreErrors.cpp: how the core throws script errors and
// builds their messages.
#include "runtime/vm/core/BuiltinErrorRaise.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/ErrorMessages.h"
#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/Namespace.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/StackCapture.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/Telemetry.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"
#include "runtime/vm/exec/ResolvedSignature.h"

namespace tvmplus {

// --- Throwing ------------------------------------------------------------------------

bool TvmCore::willExceptionBeCaught(Exception* exception)
{
    for (ExceptionFrame* frame = m_exceptionFrame; frame; frame = frame->previous()) {
        const int32_t kind = frame->catchKind();
        if (kind < ExceptionFrame::kEndOfSearch)
            return true;
        if (kind == ExceptionFrame::kEndOfSearch || kind == ExceptionFrame::kNativeReport)
            return false;
        if (kind == ExceptionFrame::kNativeHandler) {
            if (!exception->isUncatchable())
                return true;
            continue;
        }
        // The VM's own frames, and script handlers for an exception that
        // no script handler may take, are passed over.
        if (kind != ExceptionFrame::kScriptTry || exception->isUncatchable())
            continue;
        for (CallStackEntry* entry = m_callStack; entry; entry = entry->caller()) {
            MethodInfo* method = entry->method();
            if (!method)
                continue;
            // Compiled handlers are not searched here: a compiled method on
            // the call stack may hold the try this frame belongs to.
            if (method->isCompiledAheadOfTime())
                return true;
            // An interpreted entry's frame word is the address of its
            // current instruction pointer.
            if (method->isBytecode() && method->handlerTable() && entry->frameWord()) {
                const uint8_t* insn = *static_cast<const uint8_t* const*>(entry->frameWord());
                ResolvedSignature* s = method->getSignature();
                if (s && insn
                    && findExceptionHandler(this, method, int32_t(insn - s->codeStart()), exception) >= 0)
                    return true;
            }
        }
    }
    return false;
}

void TvmCore::throwException(Exception* exception)
{
    // The debugger hears of the exception once, and of a caught one only
    // when it asked for every exception.
    if (m_debugger && !exception->hasFlag(Exception::kDebuggerNotified)) {
        exception->setFlag(Exception::kDebuggerNotified);
        const bool caught = willExceptionBeCaught(exception);
        if (m_passAllExceptionsToDebugger == 0 && caught)
            exception->clearFlag(Exception::kDebuggerNotified);
        else if (!m_debugger->notifyException(exception, caught))
            exception->clearFlag(Exception::kDebuggerNotified);
    }
    if (m_telemetry && !exception->hasFlag(Exception::kHiddenFromTelemetry) && m_telemetry->isActive())
        sendExceptionTelemetry(exception);
    ExceptionFrame::throwException(this, exception);
}

void TvmCore::sendExceptionTelemetry(Exception* exception)
{
    // The thrown value's class (or text), then the method of every frame
    // with an environment, innermost first, a line each.
    StringBuffer buffer(m_gc);
    TextWriter writer(&buffer, this);
    const Atom thrown = exception->atom();
    if (atomIsObject(thrown))
        atomPointer<ScriptObject>(thrown)->traits()->printName(writer);
    else
        writer.writeString(atomToString(thrown));
    writer.writeChar('\n');
    for (const MethodFrame* frame = m_currentMethodFrame; frame; frame = frame->previous)
        if (!frame->isCodeContext() && frame->env())
            writer.writeString(frame->env()->method()->getMethodName()).writeChar('\n');
    String* text = newStringUTF8(buffer.bytes(), int32_t(buffer.length()));
    // Building the text may have run long enough for the session to stop.
    if (m_telemetry && m_telemetry->isActive())
        m_telemetry->send(".tx.exception", text);
}

void TvmCore::throwAtom(Atom atom)
{
    throwException(Exception::create(this, atom));
}

void TvmCore::throwErrorV(
    ClassClosure* errorClass, int32_t errorId, String* text1, String* text2, String* text3)
{
    String* message = formatErrorMessageV(errorId, text1, text2, text3);
    // Until the builtin classes install their constructor, the message
    // itself is thrown, so that the error is never lost.
    const Atom error = m_errorObjectConstructor ? m_errorObjectConstructor(this, errorClass, message, errorId)
                                                : message->toAtom();
    throwAtom(error);
}

StackTrace* TvmCore::newStackTrace()
{
    if (m_callStack)
        return StackTrace::capture(this);
    // Without entries (no debugger or sampler keeps them) only code whose
    // compatibility allows traces without a debugger gets one, made of the
    // methods of the method frames.
    constexpr uint32_t kTracesWithoutDebugger = 1u << 19;
    if (!(currentCompatibilityFlags() & kTracesWithoutDebugger))
        return nullptr;
    int32_t count = 0;
    for (const MethodFrame* frame = m_currentMethodFrame; frame; frame = frame->previous)
        if (!frame->isCodeContext() && frame->env())
            ++count;
    if (count == 0)
        return nullptr;
    StackTrace* trace = StackTrace::create(m_gc, count);
    int32_t i = 0;
    for (const MethodFrame* frame = m_currentMethodFrame; frame; frame = frame->previous)
        if (!frame->isCodeContext() && frame->env())
            trace->setFrame(i++, frame->env()->method(), 0, nullptr);
    return trace;
}

// --- Messages ------------------------------------------------------------------------

String* TvmCore::getErrorMessage(int32_t errorId)
{
    StringBuffer buffer(m_gc);
    TextWriter writer(&buffer, this);
    writer.writeCString("Error #").writeInt(errorId);
    if (m_debugger) {
        if (const char* text = findErrorMessage(errorId))
            writer.writeCString(": ").writeCString(text);
    }
    return newStringUTF8(buffer.bytes(), buffer.length());
}

String* TvmCore::formatErrorMessageV(int32_t errorId, String* text1, String* text2, String* text3)
{
    String* messageTemplate = getErrorMessage(errorId);
    if (!messageTemplate)
        return m_emptyString;
    StringBuffer templateText(m_gc);
    TextWriter(&templateText, this).writeString(messageTemplate);
    StringBuffer message(m_gc);
    TextWriter(&message, this).formatMessage(templateText.c_str(), text1, text2, text3);
    return newStringUTF8(message.bytes(), message.length());
}

String* TvmCore::formatAtom(Atom atom)
{
    StringBuffer buffer(m_gc);
    TextWriter(&buffer, this).writeAtom(atom);
    return newStringUTF8(buffer.bytes(), buffer.length());
}

String* TvmCore::formatMultiname(const Multiname* name)
{
    if (!name)
        return m_emptyString;
    StringBuffer buffer(m_gc);
    TextWriter writer(&buffer, this);
    name->format(writer);
    return newStringUTF8(buffer.bytes(), buffer.length());
}

String* TvmCore::formatMethod(const MethodInfo* method)
{
    if (!method)
        return m_emptyString;
    StringBuffer buffer(m_gc);
    TextWriter(&buffer, this).writeMethodInfo(method);
    return newStringUTF8(buffer.bytes(), buffer.length());
}

String* TvmCore::formatTraitsName(const Traits* traits)
{
    if (!traits)
        return constant(ConstantString::asterisk);
    StringBuffer buffer(m_gc);
    TextWriter writer(&buffer, this);
    // 2. A class's static traits print as its instance type.
    if (traits->base() && traits->base() == m_classTraits) {
        writer.writeCString("class ");
        traits = traits->instanceTraits();
    }
    if (traits) {
        // 3, 4. The namespace, if not empty, then the name.
        const Namespace* ns = traits->ns();
        if (ns && ns->uri() && !ns->uri()->isEmpty())
            writer.writeNamespace(ns).writeChar('.');
        writer.writeString(traits->name());
    } else {
        writer.writeString(nullptr);
    }
    return newStringUTF8(buffer.bytes(), buffer.length());
}

void TvmCore::throwBuiltinError(uint32_t classNumber, int32_t id, String* a1, String* a2, String* a3)
{
    // The message is the thrown value, with the class and id beside it; the
    // core still throws it first, so the debugger hears of it as of any
    // other.
    Exception* exception = Exception::create(this, formatErrorMessageV(id, a1, a2, a3)->toAtom());
    try {
        throwException(exception);
    } catch (const ScriptException&) {
        throw BuiltinErrorThrown(exception, classNumber, id, a1 ? textOf(a1) : std::string(),
            a2 ? textOf(a2) : std::string(), a3 ? textOf(a3) : std::string());
    }
}

} // namespace tvmplus
