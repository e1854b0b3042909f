// player/core/vm/PlayerToplevelChecks.cpp: the argument checks and
// enumeration mappings of native methods, each raising the standard error
// with the player's message when the check fails.
#include <cstring>

#include "player/core/vm/BitmapDataHooks.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"

namespace tvmplus {

namespace {

constexpr int32_t kTooFewArguments = 2001;
constexpr int32_t kIncorrectType = 2005;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kNotAccepted = 2008;
constexpr int32_t kNegativeParameter = 2027;

} // namespace

// Only null and undefined fail; 0, false and an empty string pass.
void PlayerToplevel::checkNull(Atom value, const char* name)
{
    if (atomIsNullOrUndefined(value))
        raiseBuiltinError(kClassTypeError, kNullParameter, core()->newStringLatin1(name));
}

// Serves arguments already converted to a pointer, such as the String of the enumeration checks
// below.
void PlayerToplevel::checkNull(const void* pointer, const char* name)
{
    if (!pointer)
        raiseBuiltinError(kClassTypeError, kNullParameter, core()->newStringLatin1(name));
}

// Zero passes. For -3 the message receives the parameter name and the text -3.
void PlayerToplevel::checkNonNegative(int32_t value, const char* name)
{
    if (value < 0)
        raiseBuiltinError(
            kClassRangeError, kNegativeParameter, core()->newStringLatin1(name), core()->internInt(value));
}

// Surplus arguments pass. One argument where two are expected raises the error with 1 and 2, in
// that order.
void PlayerToplevel::checkArgumentCount(int32_t received, int32_t expected)
{
    if (received < expected)
        raiseBuiltinError(
            kClassArgumentError, kTooFewArguments, core()->internInt(received), core()->internInt(expected));
}

ArrayObject* PlayerToplevel::asArray(Atom value)
{
    // The object test comes first because the payload of any other atom must not be read as a
    // ScriptObject pointer.
    return atomIsObject(value) ? dynamic_cast<ArrayObject*>(atomPointer<ScriptObject>(value)) : nullptr;
}

// The buffer must have room for count floats, and exactly that many are written on success. With a
// count of 4, the array [1, 2] yields 1, 2, 0, 0; elements past count are ignored.
void PlayerToplevel::toFloatArray(Atom value, float* out, uint32_t count)
{
    ArrayObject* array = asArray(value);
    if (!array)
        raiseBuiltinError(kClassArgumentError, kIncorrectType, core()->newStringLatin1("0"),
            core()->newStringLatin1("Array"));
    const uint32_t length = array->getLength();
    // Elements are converted in index order, so an error raised by one conversion leaves the
    // buffer partly written.
    for (uint32_t i = 0; i < count; ++i)
        out[i] = i < length ? float(core()->atomToNumber(array->getUintProperty(i))) : 0.0f;
}

BitmapDataCore* PlayerToplevel::toBitmapData(Atom value)
{
    // The hooks do the recognising; without them every value ends in the error below.
    const BitmapDataHooks* hooks = BitmapDataHooks::get();
    BitmapDataCore* found
        = hooks && atomIsObject(value) ? hooks->toBitmapData(atomPointer<ScriptObject>(value)) : nullptr;
    if (!found)
        raiseBuiltinError(kClassArgumentError, kIncorrectType, core()->newStringLatin1("0"),
            core()->newStringLatin1("BitmapData"));
    return found;
}

void PlayerToplevel::throwNotAccepted(const char* name)
{
    raiseBuiltinError(kClassArgumentError, kNotAccepted, core()->newStringLatin1(name));
}

int32_t PlayerToplevel::blendModeIndex(String* name)
{
    PlayerTvmCore* player = playerCore();
    // Interning makes equal texts the same object, so the loop can compare pointers. A null name
    // matches nothing and ends in error 2008, not the null-parameter error.
    String* interned = name ? core()->internString(name) : nullptr;
    for (int32_t i = kConstFirstBlendMode; i <= kConstLastBlendMode; ++i)
        if (interned && interned == player->constantString(i))
            return i - kConstFirstBlendMode;
    // The index is the offset into the run of blend-mode constants, so the order of those
    // constants fixes the numbers: the fourth one gives 3.
    throwNotAccepted("blendMode");
}

// Matching is exact and case-sensitive, and the first matching row wins. A null value raises 2007,
// an unknown text 2008. The loop stops only at the row with a null name, so a table without it
// would be read past its end.
int32_t PlayerToplevel::enumArgumentValue(const EnumNameRow* rows, const char* name, String* value)
{
    checkNull(value, name);
    const StringUtf8Copy text(value);
    for (const EnumNameRow* row = rows; row->name; ++row)
        if (std::strcmp(text.c_str(), row->name) == 0)
            return row->value;
    throwNotAccepted(name);
}

int32_t PlayerToplevel::enumArgumentConstant(const EnumConstantRow* rows, const char* name, String* value)
{
    checkNull(value, name);
    // The argument may be a different object with the same text, so its interned form is what gets
    // compared with the constants. Since index 0 ends the table, constant string 0 cannot be one
    // of the accepted names.
    String* interned = core()->internString(value);
    PlayerTvmCore* player = playerCore();
    for (const EnumConstantRow* row = rows; row->constant != 0; ++row)
        if (player->constantString(row->constant) == interned)
            return row->value;
    throwNotAccepted(name);
}

// The reverse of enumArgumentValue. Where several rows share a value, the name of the first is
// returned, so a table's preferred spelling has to come first.
String* PlayerToplevel::enumArgumentName(const EnumNameRow* rows, const char* name, int32_t value)
{
    for (const EnumNameRow* row = rows; row->name; ++row)
        if (row->value == value)
            return core()->internStringLatin1(row->name);
    throwNotAccepted(name);
}

} // namespace tvmplus
