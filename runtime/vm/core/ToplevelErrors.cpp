// runtime/vm/core/ToplevelErrors.cpp: raising script errors by builtin
// error class and error id, and the texts their messages name.
#include <cstdlib>

#include "runtime/vm/core/Exception.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

// Ends in one of three ways: the process exits, the error is thrown with its class object, or it
// is thrown by class number alone. It looks the class up through builtinClass, so raising an error
// can itself run script.
void Toplevel::raiseBuiltinError(uint32_t classNumber, int32_t id, String* a1, String* a2, String* a3)
{
    // Only VerifyError ends the process; in a verify-only run errors of the other classes are
    // still thrown. std::exit does not unwind the stack, so destructors of local objects in the
    // callers do not run.
    if (classNumber == kClassVerifyError && m_core->config().verifyOnly) {
        // Verify-only runs stop at the first failure with its message.
        String* message = m_core->formatErrorMessageV(id, a1, a2, a3);
        m_core->console().writeCString("VERIFY FAILED: ").writeString(message).writeChar('\n');
        std::exit(1);
    }
    // Resolving an error class may run the script that creates it; an
    // error raised meanwhile does not resolve classes again (that could
    // recurse without end) and travels without a class object.
    ClassClosure* errorClass = nullptr;
    // Suppose a TypeError (24) is raised and creating its class raises a ReferenceError (21). The
    // inner call finds the flag set, skips the lookup and throws 21 by number. The flag covers the
    // whole toplevel, so even a class already in the table is not looked up meanwhile.
    if (!m_resolvingErrorClass) {
        m_resolvingErrorClass = true;
        // Clears the flag when the block ends, also when builtinClass leaves by an exception. A
        // flag left set would make every later error travel without its class object. The block
        // closes before the throw below, so the flag is already clear by then.
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset { m_resolvingErrorClass };
        errorClass = builtinClass(classNumber);
    }
    if (errorClass)
        m_core->throwErrorV(errorClass, id, a1, a2, a3);
    // No class object for the error: it travels as the core makes it.
    m_core->throwBuiltinError(classNumber, id, a1, a2, a3);
}

void Toplevel::throwError(int32_t id)
{
    raiseBuiltinError(kClassError, id);
}
void Toplevel::throwError(int32_t id, String* a1)
{
    raiseBuiltinError(kClassError, id, a1);
}

void Toplevel::throwRangeError(int32_t id, String* a1, String* a2, String* a3)
{
    raiseBuiltinError(kClassRangeError, id, a1, a2, a3);
}

// Both texts are built before the raise. The name must not be null, while null traits are printed
// as "*".
void Toplevel::throwReferenceError(int32_t id, const Multiname* name, const Traits* traits)
{
    raiseBuiltinError(kClassReferenceError, id, multinameText(name), traitsText(traits));
}

void Toplevel::throwReferenceError(int32_t id, const Multiname* name)
{
    raiseBuiltinError(kClassReferenceError, id, multinameText(name));
}

void Toplevel::throwReferenceError(int32_t id, String* name, const Traits* traits)
{
    raiseBuiltinError(kClassReferenceError, id, publicNameText(name), traitsText(traits));
}

void Toplevel::throwReferenceError(int32_t id, String* name)
{
    raiseBuiltinError(kClassReferenceError, id, publicNameText(name));
}

void Toplevel::throwTypeError(int32_t id)
{
    raiseBuiltinError(kClassTypeError, id);
}
void Toplevel::throwTypeError1(int32_t id, String* a1)
{
    raiseBuiltinError(kClassTypeError, id, a1);
}
void Toplevel::throwTypeError2(int32_t id, String* a1, String* a2)
{
    raiseBuiltinError(kClassTypeError, id, a1, a2);
}

// The name is printed as a multiname in the public namespace, unlike in throwNullParameterError,
// which hands its text over unchanged.
void Toplevel::throwTypeError(int32_t id, const char* name)
{
    raiseBuiltinError(kClassTypeError, id, publicNameText(m_core->internStringLatin1(name)));
}

void Toplevel::throwNullParameterError(const char* name)
{
    raiseBuiltinError(kClassTypeError, 2007, m_core->newStringLatin1(name));
}

// In a verify-only run this prints the message and exits instead of throwing, so callers cannot
// count on a handler seeing the error.
void Toplevel::throwVerifyError(int32_t id, String* a1, String* a2, String* a3)
{
    raiseBuiltinError(kClassVerifyError, id, a1, a2, a3);
}

void Toplevel::throwArgumentError(int32_t id, String* a1, String* a2)
{
    raiseBuiltinError(kClassArgumentError, id, a1, a2);
}

void Toplevel::throwArgumentErrorName(int32_t id, const char* name)
{
    raiseBuiltinError(kClassArgumentError, id, m_core->newStringLatin1(name));
}

void Toplevel::throwURIError(int32_t id, String* a1)
{
    raiseBuiltinError(kClassURIError, id, a1);
}
void Toplevel::throwIOError(int32_t id)
{
    raiseBuiltinError(kClassIOError, id);
}
void Toplevel::throwMemoryError(int32_t id)
{
    raiseBuiltinError(kClassMemoryError, id);
}
void Toplevel::throwIllegalOperationError(int32_t id)
{
    raiseBuiltinError(kClassIllegalOperationError, id);
}
void Toplevel::throwEOFError(int32_t id)
{
    raiseBuiltinError(kClassEOFError, id);
}

// --- Texts ---------------------------------------------------------------------------------

namespace {
// Runs the callback at once, before returning, so the lambdas below may capture their arguments by
// reference. The string is made from the buffer's bytes and explicit length while the buffer is
// still alive.
template <typename Write> String* written(TvmCore* core, Write&& write)
{
    StringBuffer buffer(core->gc());
    TextWriter writer(&buffer, core);
    write(writer);
    return core->newStringUTF8(buffer.bytes(), buffer.length());
}
} // namespace

String* Toplevel::multinameText(const Multiname* name)
{
    return written(m_core, [&](TextWriter& w) { name->format(w); });
}

String* Toplevel::publicNameText(String* name)
{
    // A temporary on the stack is enough, since multinameText has finished with it when it
    // returns. The namespace follows the API version of the running code.
    const Multiname m(publicNamespace(), name);
    return multinameText(&m);
}

String* Toplevel::traitsText(const Traits* traits)
{
    return written(m_core, [&](TextWriter& w) {
        if (traits)
            traits->printName(w);
        else
            w.writeCString("*");
    });
}

} // namespace tvmplus
