// platform/api/extensions/natives/VreFunctions.cpp: the call interface of
// vre.h over the context whose native call runs on this thread. Every
// function checks in a fixed order and answers a code; script work runs
// under the root movie's code context, and whatever it raises is caught
// here and mapped, never passed on to extension code.
#include "platform/api/extensions/host/vre.h"

#include "gen/builtin/BuiltinBlock.h"
#include "platform/api/extensions/natives/ExtensionContextObject.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "render/bitmap/bitmapdata/BitmapDataCore.h"
#include "render/bitmap/bitmapdata/BitmapDataObject.h"
#include "render/bitmap/core/PixelSurface.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/BaseVectorObject.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/VTable.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using namespace tvmplus;

namespace {

using Lock = ExtensionContextObject::LockList;

// The value of handle in ctx, or nothing when it is not valid there.
std::optional<Atom> valueOf(ExtensionContextObject* ctx, VREObject handle)
{
    Atom value = 0;
    if (!ctx->handleToValue(handle, value))
        return std::nullopt;
    return value;
}

ScriptObject* objectOf(Atom value)
{
    return atomIsObject(value) && !atomIsNull(value) ? atomPointer<ScriptObject>(value) : nullptr;
}

bool isInstanceOf(Toplevel* t, Atom value, uint32_t builtinClass)
{
    ScriptObject* object = objectOf(value);
    ClassClosure* cls = t->builtinClass(builtinClass);
    const Traits* traits = object && object->vtable() ? object->vtable()->traits() : nullptr;
    const Traits* wanted = cls && cls->ivtable() ? cls->ivtable()->traits() : nullptr;
    return traits && wanted && traits->isSubtype(wanted);
}

// Runs work as code of the root movie; the script error it raised, if any.
template <class Work> std::optional<Atom> scripted(ExtensionContextObject* ctx, Work&& work)
{
    CodeContextFrameGuard frame(ctx->core(), ctx->codeContext());
    try {
        work();
    } catch (const ScriptException& e) {
        if (e.isUncatchable())
            throw;
        return e.atom();
    }
    return std::nullopt;
}

// The "errorID" of a raised value; -1 when reading it fails.
int32_t errorIdOf(ExtensionContextObject* ctx, Atom raised)
{
    if (!objectOf(raised))
        return -1;
    int32_t id = -1;
    const std::optional<Atom> failed = scripted(ctx, [&] {
        Toplevel* t = ctx->toplevel();
        id = ctx->core()->atomToInt32(
            t->getPublicProperty(raised, ctx->core()->internStringLatin1("errorID")));
    });
    return failed ? -1 : id;
}

// The bindings a value's properties are read through: its own, or for a
// String the String class's.
VTable* vtableOf(Toplevel* t, Atom value)
{
    if (ScriptObject* object = objectOf(value))
        return object->vtable();
    ClassClosure* strings = t->builtinClass(builtinlib::classes::String);
    return strings ? strings->ivtable() : nullptr;
}

String* utf8String(TvmCore* core, const uint8_t* bytes)
{
    return core->newStringUTF8(bytes, int32_t(std::strlen(reinterpret_cast<const char*>(bytes))));
}

void setException(ExtensionContextObject* ctx, VREObject* out, Atom value)
{
    if (out)
        *out = ctx->registerHandle(value);
}

// A number read as the three To functions read it: integers exactly,
// doubles as they are; anything else is no number.
std::optional<double> numberOf(Atom value)
{
    if (atomIsInt(value))
        return double(atomIntValue(value));
    if (atomIsDouble(value))
        return atomDoubleValue(value);
    return std::nullopt;
}

bool isArrayOrVector(Atom value)
{
    ScriptObject* object = objectOf(value);
    return dynamic_cast<ArrayObject*>(object) || dynamic_cast<BaseVectorObject*>(object);
}

// The common start of the array functions: ctx, out, lock, handle, type.
VREResult arrayTarget(ExtensionContextObject* ctx, VREObject handle, bool outNull, Atom& value)
{
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (outNull)
        return VRE_INVALID_ARGUMENT;
    if (ctx->hasLocks())
        return VRE_ILLEGAL_STATE;
    const std::optional<Atom> v = valueOf(ctx, handle);
    if (!v)
        return VRE_INVALID_OBJECT;
    if (!objectOf(*v) || !isArrayOrVector(*v))
        return VRE_TYPE_MISMATCH;
    value = *v;
    return VRE_OK;
}

// BitmapData resolution of lock and unlock.
VREResult bitmapTarget(ExtensionContextObject* ctx, VREObject handle, BitmapDataObject*& bitmap)
{
    const std::optional<Atom> v = valueOf(ctx, handle);
    if (!v)
        return VRE_INVALID_OBJECT;
    if (!objectOf(*v))
        return VRE_TYPE_MISMATCH;
    bitmap = dynamic_cast<BitmapDataObject*>(objectOf(*v));
    return bitmap ? VRE_OK : VRE_TYPE_MISMATCH;
}

// The common start of the To functions: ctx, out, handle; value is the
// handle's value when the answer is VRE_OK.
VREResult readTarget(ExtensionContextObject* ctx, VREObject handle, bool outNull, Atom& value)
{
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (outNull)
        return VRE_INVALID_ARGUMENT;
    const std::optional<Atom> v = valueOf(ctx, handle);
    if (!v)
        return VRE_INVALID_OBJECT;
    value = *v;
    return VRE_OK;
}

// The New functions of one number or truth value: make gives its value in
// the current context, whose handle goes to object.
template <class Make> VREResult newHandle(VREObject* object, Make&& make)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (!object)
        return VRE_INVALID_ARGUMENT;
    *object = ctx->registerHandle(make(ctx));
    return VRE_OK;
}

} // namespace

extern "C" {

VREResult vreObjectToInt32(VREObject object, int32_t* value)
{
    Atom v = 0;
    if (const VREResult r = readTarget(ExtensionContextObject::current(), object, !value, v); r != VRE_OK)
        return r;
    const std::optional<double> n = numberOf(v);
    if (!n || std::trunc(*n) != *n || *n < -2147483648.0 || *n > 2147483647.0)
        return VRE_TYPE_MISMATCH;
    *value = int32_t(int64_t(*n));
    return VRE_OK;
}

VREResult vreObjectToUint32(VREObject object, uint32_t* value)
{
    Atom v = 0;
    if (const VREResult r = readTarget(ExtensionContextObject::current(), object, !value, v); r != VRE_OK)
        return r;
    const std::optional<double> n = numberOf(v);
    if (!n || std::trunc(*n) != *n || *n < 0 || *n > 4294967295.0)
        return VRE_TYPE_MISMATCH;
    *value = uint32_t(int64_t(*n));
    return VRE_OK;
}

VREResult vreObjectToDouble(VREObject object, double* value)
{
    Atom v = 0;
    if (const VREResult r = readTarget(ExtensionContextObject::current(), object, !value, v); r != VRE_OK)
        return r;
    const std::optional<double> n = numberOf(v);
    *value = n ? *n : 0.0;
    return n ? VRE_OK : VRE_TYPE_MISMATCH;
}

VREResult vreObjectToBool(VREObject object, uint32_t* value)
{
    Atom v = 0;
    const VREResult r = readTarget(ExtensionContextObject::current(), object, !value, v);
    // Past the argument checks, false stands until a truth value is read.
    if (r == VRE_OK || r == VRE_INVALID_OBJECT)
        *value = 0;
    if (r != VRE_OK)
        return r;
    if (!atomIsBoolean(v))
        return VRE_TYPE_MISMATCH;
    *value = atomBooleanValue(v) ? 1 : 0;
    return VRE_OK;
}

VREResult vreNewInt32(int32_t value, VREObject* object)
{
    return newHandle(object, [&](ExtensionContextObject*) { return intToAtom(value); });
}

VREResult vreNewUint32(uint32_t value, VREObject* object)
{
    return newHandle(object, [&](ExtensionContextObject*) { return uintToAtom(value); });
}

VREResult vreNewDouble(double value, VREObject* object)
{
    return newHandle(object, [&](ExtensionContextObject* ctx) { return ctx->core()->doubleToAtom(value); });
}

VREResult vreNewBool(uint32_t value, VREObject* object)
{
    return newHandle(object, [&](ExtensionContextObject*) { return value ? kTrueAtom : kFalseAtom; });
}

VREResult vreObjectToUTF8(VREObject object, uint32_t* length, const uint8_t** value)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (!length || !value)
        return VRE_INVALID_ARGUMENT;
    const std::optional<Atom> v = valueOf(ctx, object);
    if (!v)
        return VRE_INVALID_OBJECT;
    if (!atomIsString(*v) || atomIsNull(*v))
        return VRE_TYPE_MISMATCH;
    const std::string text = textOf(atomPointer<String>(*v));
    auto* copy = static_cast<uint8_t*>(ctx->allocScratch(text.size() + 1));
    if (!copy)
        return VRE_INSUFFICIENT_MEMORY;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = 0;
    *length = uint32_t(text.size());
    *value = copy;
    return VRE_OK;
}

VREResult vreNewUTF8(uint32_t length, const uint8_t* value, VREObject* object)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (!value || !object)
        return VRE_INVALID_ARGUMENT;
    TvmCore* core = ctx->core();
    if (length == 0) {
        *object = ctx->registerHandle(core->emptyString()->toAtom());
        return VRE_OK;
    }
    // The text never runs past a NUL byte.
    const size_t bytes = strnlen(reinterpret_cast<const char*>(value), length);
    String* text = nullptr;
    if (scripted(ctx, [&] { text = core->newStringUTF8(value, int32_t(bytes)); }))
        return VRE_SCRIPT_ERROR;
    *object = ctx->registerHandle(text->toAtom());
    return VRE_OK;
}

VREResult vreNewObject(
    const uint8_t* className, uint32_t argc, VREObject argv[], VREObject* object, VREObject* thrownException)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (ctx->hasLocks())
        return VRE_ILLEGAL_STATE;
    if (!className || !object)
        return VRE_INVALID_ARGUMENT;
    if (argc >= (1u << 29))
        return VRE_INSUFFICIENT_MEMORY;
    std::vector<Atom> args(size_t(argc) + 1, kNullObjectAtom);
    for (uint32_t i = 0; i < argc; ++i) {
        const std::optional<Atom> v = argv ? valueOf(ctx, argv[i]) : std::nullopt;
        if (!v)
            return VRE_INVALID_OBJECT;
        args[i + 1] = *v;
    }
    TvmCore* core = ctx->core();
    Atom made = kNullObjectAtom;
    const std::optional<Atom> raised = scripted(ctx, [&] {
        auto* toplevel = static_cast<PlayerToplevel*>(ctx->toplevel());
        ClassClosure* cls
            = toplevel->getClassByName(utf8String(core, className), ctx->codeContext()->domainEnv());
        args[0] = cls->toAtom();
        made = cls->construct(int32_t(argc), args.data());
    });
    if (raised) {
        setException(ctx, thrownException, *raised);
        const bool missing = isInstanceOf(ctx->toplevel(), *raised, builtinlib::classes::ReferenceError)
            && errorIdOf(ctx, *raised) == 1065;
        return missing ? VRE_NO_SUCH_NAME : VRE_SCRIPT_ERROR;
    }
    *object = ctx->registerHandle(made);
    setException(ctx, thrownException, kUndefinedAtom);
    return VRE_OK;
}

VREResult vreGetProperty(
    VREObject object, const uint8_t* propertyName, VREObject* propertyValue, VREObject* thrownException)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (ctx->hasLocks())
        return VRE_ILLEGAL_STATE;
    if (!propertyName || !propertyValue)
        return VRE_INVALID_ARGUMENT;
    const std::optional<Atom> v = valueOf(ctx, object);
    if (!v)
        return VRE_INVALID_OBJECT;
    if (atomIsNull(*v) || !(atomIsObject(*v) || atomIsString(*v)))
        return VRE_TYPE_MISMATCH;
    TvmCore* core = ctx->core();
    Atom read = kUndefinedAtom;
    const std::optional<Atom> raised = scripted(ctx, [&] {
        Toplevel* t = ctx->toplevel();
        const Multiname name(t->publicNamespace(), core->internString(utf8String(core, propertyName)));
        read = t->getProperty(*v, &name, vtableOf(t, *v));
    });
    if (raised) {
        *propertyValue = ctx->registerHandle(kUndefinedAtom);
        setException(ctx, thrownException, *raised);
        return isInstanceOf(ctx->toplevel(), *raised, builtinlib::classes::ReferenceError) ? VRE_NO_SUCH_NAME
                                                                                           : VRE_SCRIPT_ERROR;
    }
    *propertyValue = ctx->registerHandle(read);
    setException(ctx, thrownException, kUndefinedAtom);
    return VRE_OK;
}

VREResult vreSetProperty(
    VREObject object, const uint8_t* propertyName, VREObject propertyValue, VREObject* thrownException)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (ctx->hasLocks())
        return VRE_ILLEGAL_STATE;
    if (!propertyName)
        return VRE_INVALID_ARGUMENT;
    const std::optional<Atom> v = valueOf(ctx, object);
    if (!v)
        return VRE_INVALID_OBJECT;
    if (atomIsNull(*v) || !(atomIsObject(*v) || atomIsString(*v)))
        return VRE_TYPE_MISMATCH;
    const std::optional<Atom> stored = valueOf(ctx, propertyValue);
    if (!stored)
        return VRE_INVALID_OBJECT;
    TvmCore* core = ctx->core();
    const std::optional<Atom> raised = scripted(ctx, [&] {
        Toplevel* t = ctx->toplevel();
        const Multiname name(t->publicNamespace(), core->internString(utf8String(core, propertyName)));
        t->setProperty(*v, &name, *stored, vtableOf(t, *v));
    });
    if (raised) {
        setException(ctx, thrownException, *raised);
        if (!objectOf(*raised))
            return VRE_SCRIPT_ERROR;
        const int32_t id = errorIdOf(ctx, *raised);
        return id == 1056 ? VRE_NO_SUCH_NAME : id == 1074 ? VRE_READ_ONLY : VRE_SCRIPT_ERROR;
    }
    setException(ctx, thrownException, kUndefinedAtom);
    return VRE_OK;
}

VREResult vreGetArrayLength(VREObject arrayOrVector, uint32_t* length)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    Atom value = 0;
    if (const VREResult checked = arrayTarget(ctx, arrayOrVector, !length, value))
        return checked;
    uint32_t read = 0;
    if (scripted(ctx, [&] { read = objectOf(value)->getLengthProperty(); }))
        return VRE_SCRIPT_ERROR;
    *length = read;
    return VRE_OK;
}

VREResult vreSetArrayLength(VREObject arrayOrVector, uint32_t length)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    Atom value = 0;
    if (const VREResult checked = arrayTarget(ctx, arrayOrVector, false, value))
        return checked;
    const std::optional<Atom> raised = scripted(ctx, [&] { objectOf(value)->setLengthProperty(length); });
    if (!raised)
        return VRE_OK;
    const bool isError = isInstanceOf(ctx->toplevel(), *raised, builtinlib::classes::Error);
    const int32_t id = isError ? errorIdOf(ctx, *raised) : -1;
    return id == 1126 ? VRE_READ_ONLY : id == 1000 ? VRE_INSUFFICIENT_MEMORY : VRE_SCRIPT_ERROR;
}

VREResult vreGetArrayElement(VREObject arrayOrVector, uint32_t index, VREObject* out)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    Atom value = 0;
    if (const VREResult checked = arrayTarget(ctx, arrayOrVector, !out, value))
        return checked;
    Atom element = kUndefinedAtom;
    const std::optional<Atom> raised
        = scripted(ctx, [&] { element = objectOf(value)->getUintProperty(index); });
    if (raised)
        return isInstanceOf(ctx->toplevel(), *raised, builtinlib::classes::RangeError) ? VRE_INVALID_ARGUMENT
                                                                                       : VRE_SCRIPT_ERROR;
    *out = ctx->registerHandle(element);
    return VRE_OK;
}

VREResult vreSetArrayElement(VREObject arrayOrVector, uint32_t index, VREObject element)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (ctx->hasLocks())
        return VRE_ILLEGAL_STATE;
    const std::optional<Atom> target = valueOf(ctx, arrayOrVector);
    const std::optional<Atom> stored = valueOf(ctx, element);
    if (!target || !stored)
        return VRE_INVALID_OBJECT;
    if (!objectOf(*target) || !isArrayOrVector(*target))
        return VRE_TYPE_MISMATCH;
    const std::optional<Atom> raised
        = scripted(ctx, [&] { objectOf(*target)->setUintProperty(index, *stored); });
    if (raised)
        return isInstanceOf(ctx->toplevel(), *raised, builtinlib::classes::RangeError) ? VRE_INVALID_ARGUMENT
                                                                                       : VRE_SCRIPT_ERROR;
    return VRE_OK;
}

VREResult vreLockByteArray(VREObject byteArray, VREByteArray* record)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (!record)
        return VRE_INVALID_ARGUMENT;
    const std::optional<Atom> v = valueOf(ctx, byteArray);
    if (!v)
        return VRE_INVALID_OBJECT;
    ScriptObject* object = objectOf(*v);
    if (!object)
        return VRE_TYPE_MISMATCH;
    if (!ctx->addLock(object, Lock::ByteArrays))
        return VRE_ILLEGAL_STATE;
    auto* bytes = dynamic_cast<ByteArrayObject*>(object);
    if (!bytes) {
        ctx->removeLock(object, Lock::ByteArrays);
        return VRE_TYPE_MISMATCH;
    }
    uint32_t length = 0;
    uint8_t* data = nullptr;
    if (scripted(ctx, [&] {
            length = bytes->getLength();
            if (length != 0)
                data = bytes->store().getBuffer();
            if (!data)
                length = 0;
        })) {
        ctx->removeLock(object, Lock::ByteArrays);
        return VRE_SCRIPT_ERROR;
    }
    record->length = length;
    record->bytes = data;
    return VRE_OK;
}

VREResult vreUnlockByteArray(VREObject byteArray)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    const std::optional<Atom> v = valueOf(ctx, byteArray);
    if (!v)
        return VRE_INVALID_OBJECT;
    ScriptObject* object = objectOf(*v);
    return object && ctx->removeLock(object, Lock::ByteArrays) ? VRE_OK : VRE_ILLEGAL_STATE;
}

VREResult vreLockBitmapData(VREObject bitmapData, VREBitmapData* record)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    if (!record)
        return VRE_INVALID_ARGUMENT;
    BitmapDataObject* bitmap = nullptr;
    if (const VREResult resolved = bitmapTarget(ctx, bitmapData, bitmap))
        return resolved;
    if (!ctx->addLock(bitmap, Lock::Bitmaps))
        return VRE_ILLEGAL_STATE;
    BitmapDataCore* core = bitmap->bitmapCore();
    if (core)
        core->commitChanges();
    PixelSurface* surface = core ? core->surface() : nullptr;
    if (!surface || !surface->lock(nullptr)) {
        ctx->removeLock(bitmap, Lock::Bitmaps);
        return VRE_ILLEGAL_STATE;
    }
    const int32_t height = bitmap->getHeight();
    record->width = uint32_t(bitmap->getWidth());
    record->height = uint32_t(height);
    record->hasAlpha = bitmap->getTransparent() ? 1 : 0;
    record->isPremultiplied = 1;
    const int64_t stride = int64_t(surface->getRowBytes()) / 4;
    uint8_t* base = surface->getPixels();
    if (stride < 0) {
        record->bits = reinterpret_cast<uint32_t*>(base - (-stride) * int64_t(height - 1) * 4);
        record->lineStride32 = uint32_t(-stride);
    } else {
        record->bits = reinterpret_cast<uint32_t*>(base);
        record->lineStride32 = uint32_t(stride);
    }
    return VRE_OK;
}

VREResult vreUnlockBitmapData(VREObject bitmapData)
{
    ExtensionContextObject* ctx = ExtensionContextObject::current();
    if (!ctx)
        return VRE_WRONG_THREAD;
    BitmapDataObject* bitmap = nullptr;
    if (const VREResult resolved = bitmapTarget(ctx, bitmapData, bitmap))
        return resolved;
    if (!ctx->removeLock(bitmap, Lock::Bitmaps))
        return VRE_ILLEGAL_STATE;
    if (BitmapDataCore* core = bitmap->bitmapCore())
        if (PixelSurface* surface = core->surface())
            surface->unlock();
    return VRE_OK;
}

VREResult vreDispatchStatusEvent(VREContext ctx, const uint8_t* code, const uint8_t* level)
{
    if (!ctx || !code || !level)
        return VRE_INVALID_ARGUMENT;
    const char* codeText = reinterpret_cast<const char*>(code);
    const char* levelText = reinterpret_cast<const char*>(level);
    return ExtensionContextObject::postStatusEvent(
               ctx, codeText, std::strlen(codeText), levelText, std::strlen(levelText))
        ? VRE_OK
        : VRE_INVALID_ARGUMENT;
}

} // extern "C"
