// runtime/builtins/classes/ErrorClass.h
//
// The error classes: ErrorObject, the instance of Error and of every
// subclass (message, name, error id and an optional stack trace), and
// ErrorClass, the class object of Error and, through NativeErrorClass, the
// base of its subclasses' class objects (generated shells).
//
// ErrorClass::throwError is the single path by which native code raises a
// script error: the core formats the message of the id (with up to three
// arguments), the error class is constructed with (message, id) exactly as
// script code would construct it, and the result is thrown. The Toplevel's
// raising operations reach it through the core's error-object constructor,
// which installBuiltinClasses sets.
//
// Invariants:
//  1. A new ErrorObject has error id 0, null message and name, and a
//     trace only when capture is enabled (compatibility flag 0x80000 or a
//     debugger).
//  2. Calling an error class as a function constructs, as new does.
#pragma once

#include <cstdint>

#include "gen/builtin/Class.h"
#include "gen/builtin/Error.h"
#include "runtime/builtins/classes/ClassClosure.h"

namespace tvmplus {

class NativeErrorClass;
class StackTrace;

class ErrorObject : public ScriptObject {
public:
    // Traces are captured when the running code's compatibility word has
    // this flag, or a debugger is attached.
    static constexpr uint32_t kStackTraceFlag = 0x80000;

    ErrorObject(VTable* vtable, ScriptObject* delegate);
    ~ErrorObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // The constructor's work: message as given, id by ToInt32, name read
    // from nameSource's prototype (TypeError 1009/1010 when it has none).
    void initialise(Atom message, Atom id, ClassClosure* nameSource);

    int32_t errorID() const { return m_slots.m_errorID_; }
    Atom message() const { return m_slots.m_message; }
    Atom name() const { return m_slots.m_name; }
    void setErrorID(int32_t id) { m_slots.m_errorID_ = id; }
    void setMessage(Atom message);
    void setName(Atom name);
    StackTrace* stackTrace() const { return m_stackTrace; }

    // name, or name ": " message (message strictly "" gives name alone;
    // a null or undefined name alone gives the null String).
    String* toStringText();
    // Null unless capture is enabled; else toString, a line feed and the
    // captured frames.
    String* getStackTrace();

private:
    StackTrace* m_stackTrace = nullptr;

public:
    // The declared slots (_errorID, message, name), laid out as the VM
    // lays them out.
    builtinlib::ErrorSlots m_slots { 0, kNullObjectAtom, kNullObjectAtom };
};

class ErrorClass : public ClassClosure {
public:
    explicit ErrorClass(VTable* cvtable);

    // Creates the class object of cvtable: writes the error hook into the
    // instance VTable, allocates, constructs.
    template <class Cls> static ClassClosure* createClassObject(VTable* cvtable);

    using InstanceType = ErrorObject;
    // What the class objects of subclasses derive from.
    using SubclassBase = NativeErrorClass;

    // The instance hook of the error classes: an Obj (the native instance
    // class of the class or of its nearest native base) of the class's
    // instance VTable with the class's prototype as delegate.
    template <class Obj = ErrorObject> static ScriptObject* createErrorInstance(ScriptObject* classObject);

    // Raises an error of errorClass for id; a1..a3 fill %1..%3 (absent:
    // nothing). Never returns.
    [[noreturn]] static void throwError(ClassClosure* errorClass, int32_t id, String* a1 = nullptr,
        String* a2 = nullptr, String* a3 = nullptr);
    // The core's error-object constructor: errorClass constructed with
    // (message, id).
    static Atom constructErrorObject(TvmCore* core, ClassClosure* errorClass, String* message, int32_t id);
    // The message text of an error id ("Error #" and the id without a
    // debugger).
    String* getErrorMessage(int32_t index);
    // Error.throwError: the message of index with "%0".."%9" replaced
    // ("%1".."%6" by the rest arguments as Strings, the others and missing
    // ones by nothing), then type constructed with (message, index) and
    // thrown.
    [[noreturn]] void throwScriptError(
        ClassClosure* type, uint32_t index, const Atom* rest, uint32_t restCount);

    // The class initialiser's work on the prototype: name and message
    // "Error" for Error; name = the class's name for the subclasses.
    virtual void initPrototypeFields();

    Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
    Atom construct(int32_t argc, Atom* argv) override;

    builtinlib::ErrorClassSlots m_slots {};
};

// The class objects of Error's subclasses (generated shells derive from
// it): Error's behaviour, except that their prototypes are plain objects
// named after the class.
class NativeErrorClass : public ErrorClass {
public:
    explicit NativeErrorClass(VTable* cvtable);
    void initPrototypeFields() override;
};

template <class Cls> ClassClosure* ErrorClass::createClassObject(VTable* cvtable)
{
    return createNative<Cls>(cvtable, createErrorInstance<typename Cls::InstanceType>);
}

template <class Obj> ScriptObject* ErrorClass::createErrorInstance(ScriptObject* classObject)
{
    auto* cc = static_cast<ClassClosure*>(classObject);
    VTable* iv = cc->ivtable();
    const uint32_t size = iv->traits()->totalSize();
    const size_t extra = size > sizeof(Obj) ? size - sizeof(Obj) : 0;
    return new (iv->traits()->core()->gc(), kObjectFlags, extra) Obj(iv, cc->prototypePtr());
}

} // namespace tvmplus
