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

using LegacyReleaseFunction = void (*)(LegacyScriptObject* object, void* nativeData);

class AuxiliaryData : public VHgc::GCFinalizedObject {
public:
    static AuxiliaryData* create(VHgc::GC* gc);
    // Frees the registered name.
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
