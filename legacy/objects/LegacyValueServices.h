// legacy/objects/LegacyValueServices.h
//
// Small services the legacy native classes share: the recognition and
// parsing of numeric text for the number conversions and the global parse
// functions, the bits per pixel of a pixel format, the display node or
// clip a native's argument names, and the normalisation of a legacy clip
// loader's target. None fails: each answers false, NaN
// or no text instead. (CorePlayer::legacyClassName gives an object's class
// name for the debugger.)
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>
#include <optional>
#include <string>

class CorePlayer;
class ScriptThread;
class SObject;
struct LegacyNativeCall;

// After one optional sign, "0x" or "0X".
bool hasHexPrefix(const char* text);
// After one optional sign, "0" followed only by octal digits ("0" alone
// is octal).
bool isOctalText(const char* text);
// NaN unless 2 <= radix <= 36 and a digit follows the leading white space
// and one optional sign; digits accumulate in double precision and the
// first byte that is no digit of the radix (0x80 and above included) ends
// them.
double parseIntegerInRadix(const char* text, int radix);

// 16 for format 0, 32 for 1 and 2, 0 for any other.
int bitsPerPixelOfFormat(int index);
// The configuration reader's no-op conversion.
inline const void* passThrough(const void* pointer)
{
    return pointer;
}

// The display node of the clip that a text value names as a target path
// from the call's clip, or that a clip reference holds; null for any other
// value and for a path that names no clip.
SObject* nativeDisplayNodeOfValue(const LegacyNativeCall& call, ScriptAtom value);
// A text value becomes a clip reference to the clip its target path names
// from the call's clip, or null when it names none; other values stay.
void nativeTargetToClipReference(const LegacyNativeCall& call, ScriptAtom& value);

// The loader's flag cleared whenever the target turns out to be a level.
constexpr uint32_t kLoadTargetNotLevel = 0x40;
// The target (none: nullopt) the legacy clip loader loads into, given the
// clip it resolved; levels stay as they are, "/" and clip paths become
// the slash path of their clip ("_level0" for the root of level 0).
std::optional<std::string> normaliseLoadTarget(
    CorePlayer* player, std::optional<std::string> target, ScriptThread* clip, uint32_t& flags);
