// player/core/legacy/PlayerObjectReaders.h
//
// PlayerObjectReaders: plain legacy objects read as rectangles, points,
// matrices and number arrays through the player's property readers and
// conversions, the copies the legacy native objects return, and the
// file-type list of file browsing.
#pragma once

#include "legacy/objects/ScriptAtom.h"

#include <cstdint>

class CorePlayer;
struct MATRIX;
struct SRECT;

class PlayerObjectReaders {
public:
    explicit PlayerObjectReaders(CorePlayer& player)
        : m_player(player)
    {
    }
    PlayerObjectReaders(const PlayerObjectReaders&) = delete;
    PlayerObjectReaders& operator=(const PlayerObjectReaders&) = delete;

    // "x", "y", "width", "height": the integer parts of x and y, and of
    // width + x and height + y summed as numbers; false for a non-object or
    // a missing property.
    bool rectFromObject(ScriptAtom value, SRECT* out);
    bool pointFromObject(ScriptAtom value, int32_t* x, int32_t* y);
    // a, b, c, d (as 16.16) and tx, ty (pixels, as twips) over the
    // identity; a missing property fails, leaving what was set.
    bool matrixFromObject(ScriptAtom value, MATRIX* out);
    // The native matrix of a legacy Matrix object (native kind 37).
    bool matrixFromLegacyMatrix(ScriptAtom value, MATRIX* out);
    // A new array of the first count elements (-1: "length") of an
    // array-like object, objects replaced by their numbers; answers the
    // count, or -1 (the value then undefined) when the source dies meanwhile
    // or either object is missing.
    int32_t copyArrayAsNumbers(ScriptAtom& value, int32_t count);
    // The same with count 0 meaning "length".
    void copyArrayAsNumbersOrLength(ScriptAtom& value, int32_t count);
    // A new object with each listed property the source has, as a number.
    void copyNamedNumbers(ScriptAtom& value, const char* const* names, int32_t count);
    void copyRectNumbers(ScriptAtom& value);
    void copyPointNumbers(ScriptAtom& value);
    void copyMatrixNumbers(ScriptAtom& value);
    // The file-type list for browsing: elements that are objects become new
    // objects with "description" and "extension" (both or neither) and
    // "macType", as texts of converter.
    void copyFileTypeFilter(CorePlayer* converter, ScriptAtom& value);
    static constexpr uint8_t kKindLegacyMatrix = 37;

private:
    CorePlayer& m_player;
};
