// legacy/objects/AuxiliaryData.h
//
// AuxiliaryData: the rarely used parts of a legacy object. Every object
// shares the player's default record (read-only; its pointer is tagged with
// bit 0) until one of these fields is written, when it gets its own.
#pragma once

#include "legacy/objects/LegacyNativeCall.h"
#include "legacy/objects/ScriptAtom.h"
#include "runtime/gc/GCObject.h"

#include <cstdint>

class HeapScriptNameHashTable;
class ScriptObjectHandle;
class WeakObjectHandle;

// Called once for native data that has one: by the dying object, or with
// a null object by the record when the object could not reach it (both
// died in one sweep, or the heap is torn down, when the player may be gone
// too). It may therefore read neither the object nor the player.
using LegacyReleaseFunction = void (*)(LegacyScriptObject* object, void* nativeData);

class AuxiliaryData : public VHgc::GCFinalizedObject {
public:
    static AuxiliaryData* create(VHgc::GC* gc);
    // Runs a release function its object left set, then frees the
    // registered name.
    ~AuxiliaryData() override;

    void* soundCounter = nullptr;
    HeapScriptNameHashTable* hooks = nullptr;
    ScriptAtom originName = ScriptAtom::undefined();
    ScriptObjectHandle* handle = nullptr;
    WeakObjectHandle* weakHandle = nullptr;
    void* nativeData = nullptr;
    int32_t serialisationIndex = -1;
    char* registeredName = nullptr; // owned
    LegacyNativeDispatcher nativeFunction = nullptr;
    LegacyReleaseFunction releaseFunction = nullptr;
    void* changeListeners = nullptr;
};
