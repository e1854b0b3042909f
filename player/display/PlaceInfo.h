// player/display/PlaceInfo.h
//
// PlaceInfo: a placement request handed to CorePlayer::placeObject and
// moveObject (player/display/CorePlayerPlacement.cpp). Every field starts
// at the default the placement tags use: identity matrix and colour
// transform, ratio 0, no clip depth, no name, blend mode 1, visible.
#pragma once

#include "legacy/objects/ScriptAtom.h"
#include "player/display/DisplayGeometry.h"

#include <cstdint>

struct CharacterDefinition;
class FilterList;
class ScriptThread;

namespace tvmplus {
class ScriptObject;
} // namespace tvmplus

struct PlaceInfo {
    // flags byte 0: the PlaceObject2 flags.
    static constexpr uint32_t kMove = 0x01;
    static constexpr uint32_t kHasCharacter = 0x02;
    static constexpr uint32_t kHasMatrix = 0x04;
    static constexpr uint32_t kHasColorTransform = 0x08;
    static constexpr uint32_t kHasRatio = 0x10;
    static constexpr uint32_t kHasName = 0x20;
    static constexpr uint32_t kHasClipDepth = 0x40;
    static constexpr uint32_t kHasClipActions = 0x80;
    // flags byte 1: the PlaceObject3 flags.
    static constexpr uint32_t kHasFilterList = 0x100;
    static constexpr uint32_t kHasBlendMode = 0x200;
    static constexpr uint32_t kHasCacheAsBitmap = 0x400;
    static constexpr uint32_t kHasClassName = 0x800;
    static constexpr uint32_t kHasImage = 0x1000;
    static constexpr uint32_t kHasVisible = 0x2000;
    static constexpr uint32_t kHasOpaqueBackground = 0x4000;
    // A loaded-movie root gets a timeline of its own.
    static constexpr uint32_t kOwnTimeline = 1u << 16;
    // Made by script (duplicated or attached); kept on the node.
    static constexpr uint32_t kCreatedByScript = 1u << 17;

    MATRIX matrix {};
    ColorTransform colorTransform {};
    uint32_t flags = 0;
    CharacterDefinition* character = nullptr;
    int32_t depth = 0;
    uint16_t ratio = 0;
    uint16_t clipDepth = 0;
    // The node is taken over by script: timeline moves no longer change it.
    bool locked = false;
    // Undefined means "no name".
    ScriptAtom name = ScriptAtom::undefined();
    const uint8_t* clipActions = nullptr;
    int32_t clipActionsLength = 0;
    int32_t version = 0;
    int32_t fileOffset = 0;
    bool scriptFlag = false;
    uint8_t blendMode = 1;
    uint8_t cacheAsBitmap = 0;
    uint8_t visible = 1;
    uint32_t opaqueBackground = 0;
    tvmplus::ScriptObject* metadata = nullptr;
    // The filter list the tag carried, owned by the tag's handler; none
    // when the tag has none.
    FilterList* filters = nullptr;
    // The script object a script-made display object brings (its node is
    // bound to it at once).
    tvmplus::ScriptObject* scriptObject = nullptr;
};
