// runtime/builtins/classes/ErrorClass.cpp
#include "runtime/builtins/classes/ErrorClass.h"

#include "gen/builtin/Object.h"
#include "gen/errors/ErrorIds.h"
#include "runtime/vm/core/StackTrace.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringBuffer.h"
#include "runtime/vm/core/TextWriter.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {
Atom publicNameAtom(TvmCore* core, const char* name)
{
    return core->internStringLatin1(name)->toAtom();
}

// A field of an error prototype: an ErrorObject keeps name and message
// in its declared slots; any other prototype (the subclasses' plain
// Objects) as a property, looked up along its delegates.
Atom readErrorField(ScriptObject* start, const char* field)
{
    TvmCore* core = start->core();
    const Atom key = publicNameAtom(core, field);
    // Only the first letter is tested: any field that does not start with 'n' reads the message
    // slot of an ErrorObject.
    const bool isName = field[0] == 'n';
    // The nearest holder wins. A plain subclass prototype with its own name property answers
    // first; without one the walk goes on to Error.prototype, an ErrorObject, whose slot ends the
    // search.
    for (ScriptObject* o = start; o; o = o->getDelegate()) {
        if (auto* error = dynamic_cast<ErrorObject*>(o))
            return isName ? error->name() : error->message();
        Atom value;
        if (o->getOwnDynamicProperty(key, value))
            return value;
    }
    return kUndefinedAtom;
}

// Tested both when an error is created and when its trace is read, so a change of flags or
// debugger between the two affects the result of getStackTrace.
bool captureEnabled(TvmCore* core)
{
    return (core->currentCompatibilityFlags() & ErrorObject::kStackTraceFlag) != 0
        || core->debugger() != nullptr;
}

ErrorObject* allocateErrorObject(VTable* ivtable, ScriptObject* delegate)
{
    const uint32_t size = ivtable->traits()->totalSize();
    // The Traits' size can exceed the C++ object, and the rest is allocated as extra bytes behind
    // it. The comparison keeps the unsigned subtraction from wrapping to a huge size.
    const size_t extra = size > sizeof(ErrorObject) ? size - sizeof(ErrorObject) : 0;
    return new (ivtable->traits()->core()->gc(), ScriptObject::kObjectFlags, extra)
        ErrorObject(ivtable, delegate);
}
} // namespace

// --- ErrorObject -----------------------------------------------------------------------

ErrorObject::ErrorObject(VTable* vtable, ScriptObject* delegate)
    : ScriptObject(vtable, delegate)
{
    TvmCore* c = core();
    if (captureEnabled(c))
        gc()->writeBarrier(this, &m_stackTrace, c->newStackTrace());
}

ErrorObject::~ErrorObject()
{
    releaseAtomOfDying(this, &m_slots.m_message);
    releaseAtomOfDying(this, &m_slots.m_name);
    m_stackTrace = nullptr;
}

bool ErrorObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    // The base traces its own state; the three references this class adds must each be traced
    // here, or the collector could miss an object still in use. The error id is a plain integer
    // and needs no tracing.
    ScriptObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_stackTrace);
    gc->traceAtom(m_slots.m_message);
    gc->traceAtom(m_slots.m_name);
    return false;
}

void ErrorObject::setMessage(Atom message)
{
    TvmCore::atomWriteBarrier(gc(), this, &m_slots.m_message, message);
}
void ErrorObject::setName(Atom name)
{
    TvmCore::atomWriteBarrier(gc(), this, &m_slots.m_name, name);
}

// The name is copied once from the prototype, so a later change to the prototype's name does not
// reach errors already made. Message and id are stored before the prototype is checked.
void ErrorObject::initialise(Atom message, Atom id, ClassClosure* nameSource)
{
    setMessage(message);
    m_slots.m_errorID_ = core()->atomToInt32(id);
    ScriptObject* prototype = nameSource ? nameSource->prototypePtr() : nullptr;
    if (!prototype)
        toplevel()->throwTypeError(errors::kError1009);
    setName(readErrorField(prototype, "name"));
}

// Name "TypeError" with message "bad" gives "TypeError: bad"; with an empty message it gives
// "TypeError", without the colon.
String* ErrorObject::toStringText()
{
    TvmCore* c = core();
    const Atom msg = m_slots.m_message;
    if (atomIsString(msg) && String::fromAtom(msg)->isEmpty())
        return c->atomToStringOrNull(m_slots.m_name);
    String* text = c->concatStrings(c->atomToString(m_slots.m_name), c->newStringLatin1(": "));
    return c->concatStrings(text, c->atomToString(msg));
}

String* ErrorObject::getStackTrace()
{
    TvmCore* c = core();
    // With capture off the result is null, even for an error that recorded a trace earlier. With
    // capture on but no trace recorded, the text is the error's own line and a newline.
    if (!captureEnabled(c))
        return nullptr;
    String* text = c->concatStrings(toStringText(), c->newStringLatin1("\n"));
    if (m_stackTrace)
        text = c->concatStrings(text, StackTrace::format(m_stackTrace, c));
    return text;
}

// --- ErrorClass ----------------------------------------------------------------------------

ErrorClass::ErrorClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
    // Error.prototype is itself an Error (so it answers errorID with 0),
    // delegating to Object.prototype.
    ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(toplevel());
    if (VTable* iv = ivtable())
        setPrototype(allocateErrorObject(iv, objectClass ? objectClass->prototypePtr() : nullptr));
}

// argv[0] is the receiver's slot and argc leaves it out, so the message is argv[1] and the id
// argv[2]. Callers must pass an array of argc + 1 atoms.
Atom ErrorClass::construct(int32_t argc, Atom* argv)
{
    ScriptObject* obj = ivtable()->createInstanceProc()(this);
    if (ivtable()->init()) {
        // The script constructor does the work.
        runConstructor(obj, argc, argv);
    } else {
        // With no script constructor to supply defaults, a missing message becomes the empty
        // String and a missing id becomes 0.
        TvmCore* c = core();
        const Atom message = argc >= 1 ? argv[1] : c->emptyString()->toAtom();
        const Atom id = argc >= 2 ? argv[2] : intToAtom(0);
        static_cast<ErrorObject*>(obj)->initialise(message, id, this);
    }
    return obj->toAtom();
}

void ErrorClass::initPrototypeFields()
{
    if (auto* proto = dynamic_cast<ErrorObject*>(prototypePtr())) {
        proto->setName(publicNameAtom(core(), "Error"));
        proto->setMessage(publicNameAtom(core(), "Error"));
    }
}

void ErrorClass::throwError(ClassClosure* errorClass, int32_t id, String* a1, String* a2, String* a3)
{
    // The core formats the message and builds the error through
    // constructErrorObject, so this and the Toplevel's raising operations
    // are one path.
    errorClass->core()->throwErrorV(errorClass, id, a1, a2, a3);
}

Atom ErrorClass::constructErrorObject(TvmCore*, ClassClosure* errorClass, String* message, int32_t id)
{
    // The leading null only fills the receiver slot; construct makes the object itself and reads
    // from argv[1].
    Atom argv[3] = { kNullObjectAtom, message ? message->toAtom() : kNullStringAtom, intToAtom(id) };
    return errorClass->construct(2, argv);
}

String* ErrorClass::getErrorMessage(int32_t index)
{
    return core()->getErrorMessage(index);
}

// Expands the message template of the given index, then builds an error of the given type and
// throws it. Control does not come back to the caller.
void ErrorClass::throwScriptError(ClassClosure* type, uint32_t index, const Atom* rest, uint32_t restCount)
{
    TvmCore* c = core();
    String* message = getErrorMessage(int32_t(index));
    StringBuffer buffer(gc());
    TextWriter writer(&buffer, c);
    const int32_t n = message->length();
    for (int32_t i = 0; i < n; ++i) {
        const uint32_t ch = message->charCodeAt(i);
        // At the last character next is 0, which is no digit, so a closing % is copied as it
        // stands.
        const uint32_t next = i + 1 < n ? message->charCodeAt(i + 1) : 0;
        if (ch == '%' && next >= '0' && next <= '9') {
            const uint32_t k = next - '0';
            // One digit is read, so "%12" is argument 1 followed by the character 2. Argument k
            // sits at rest[k - 1]. "%0", "%7" to "%9" and numbers above restCount write nothing.
            if (k >= 1 && k <= 6 && k <= restCount)
                writer.writeString(c->atomToString(rest[k - 1]));
            // Steps over the digit as well, so that it is not copied after the argument.
            ++i;
            continue;
        }
        writer.writeCodePoint(ch);
    }
    // The index doubles as the error's id, passed in the second argument place after the finished
    // message.
    Atom argv[3]
        = { kNullObjectAtom, c->newStringUTF8(buffer.bytes(), buffer.length())->toAtom(), uintToAtom(index) };
    c->throwAtom(type->construct(2, argv));
}

// --- The subclasses -------------------------------------------------------------------------

NativeErrorClass::NativeErrorClass(VTable* cvtable)
    : ErrorClass(cvtable)
{
    // Their prototypes are plain Objects; class creation links each to
    // Error.prototype.
    createPrototype();
}

// These prototypes are not ErrorObjects, so the name is stored as an ordinary property, where
// readErrorField finds it before it reaches Error.prototype. No message is set here.
void NativeErrorClass::initPrototypeFields()
{
    const Traits* t = instanceTraits();
    if (ScriptObject* proto = prototypePtr(); proto && t && t->name())
        proto->setAtomProperty(publicNameAtom(core(), "name"), t->name()->toAtom());
}

} // namespace tvmplus
