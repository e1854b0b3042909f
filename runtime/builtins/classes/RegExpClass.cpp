// runtime/builtins/classes/RegExpClass.cpp
#include "runtime/builtins/classes/RegExpClass.h"

#include "gen/builtin/Object.h"
#include "runtime/builtins/classes/RegExpObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

namespace tvmplus {

namespace {

// Number of the TypeError that construct throws when a RegExp pattern comes together with flags.
constexpr int32_t kFlagsWithRegExp = 1100;

} // namespace

RegExpClass::RegExpClass(VTable* cvtable)
    : ClassClosure(cvtable)
{
}

ClassClosure* RegExpClass::createClassObject(VTable* cvtable)
{
    // The class makes its own prototype, so allocate runs here before setPrototype; the delegate
    // is therefore set by hand below.
    auto* cc = static_cast<RegExpClass*>(createNative<RegExpClass>(cvtable, impossibleCreateInstance));
    RegExpObject* prototype = cc->allocate();
    // The prototype delegates to Object.prototype as a plain prototype
    // would.
    if (ClassClosure* objectClass = builtinlib::Object_class<ClassClosure>(cc->toplevel()))
        prototype->setDelegate(objectClass->prototypePtr());
    prototype->compile(cc->core()->newStringLatin1("(?:)"), nullptr, nullptr);
    cc->setPrototype(prototype);
    return cc;
}

// The object has no source or program yet. Callers must run compile or copyFrom before anything
// matches with it, because program() goes through the holder.
RegExpObject* RegExpClass::allocate()
{
    VTable* iv = ivtable();
    const uint32_t size = iv->traits()->totalSize();
    // Traits may ask for more bytes than the C++ object has: with a total of 120 and an object of
    // 104, 16 are added. The comparison keeps the unsigned subtraction from wrapping when the
    // total is smaller.
    const size_t extra = size > sizeof(RegExpObject) ? size - sizeof(RegExpObject) : 0;
    return new (gc(), kObjectFlags, extra) RegExpObject(iv, prototypePtr());
}

// The isInstance test is what permits the static cast.
RegExpObject* RegExpClass::asRegExp(Atom value)
{
    if (!atomIsObject(value) || !isInstance(value))
        return nullptr;
    return static_cast<RegExpObject*>(atomPointer<ScriptObject>(value));
}

RegExpObject* RegExpClass::newRegExp(String* source, String* flags, MethodEnv* env)
{
    RegExpObject* re = allocate();
    re->compile(source, flags, env);
    return re;
}

// RegExp(re) and RegExp(re, undefined) answer re itself.
Atom RegExpClass::call(int32_t argc, Atom* argv)
{
    // argv[0] is the receiver, so arguments start at 1. A RegExp with other flags falls through to
    // construct, which throws.
    if (argc >= 1 && asRegExp(argv[1]) && (argc == 1 || argv[2] == kUndefinedAtom))
        return argv[1];
    return construct(argc, argv);
}

Atom RegExpClass::construct(int32_t argc, Atom* argv)
{
    const Atom pattern = argc >= 1 ? argv[1] : kUndefinedAtom;
    const Atom flags = argc >= 2 ? argv[2] : kUndefinedAtom;
    if (RegExpObject* other = asRegExp(pattern)) {
        // Only undefined counts as no flags here; an explicit null throws as well.
        if (flags != kUndefinedAtom)
            toplevel()->throwTypeError(kFlagsWithRegExp);
        RegExpObject* copy = allocate();
        copy->copyFrom(other);
        return copy->toAtom();
    }
    TvmCore* core = this->core();
    String* source = pattern == kUndefinedAtom ? core->emptyString() : core->atomToString(pattern);
    // No flags must reach compile as nullptr, not as an empty String: only nullptr makes it look
    // for flags after a second slash in the source.
    String* flagText = flags == kUndefinedAtom ? nullptr : core->atomToString(flags);
    return newRegExp(source, flagText)->toAtom();
}

} // namespace tvmplus
