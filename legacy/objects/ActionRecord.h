// legacy/objects/ActionRecord.h
//
// ActionRecord: one queued block of legacy action bytecode, or an entry
// without code that calls an event handler. No byte of a block is ever
// decoded: records are moved, cancelled and discarded.
#pragma once

#include "runtime/gc/GCObject.h"

#include <cstdint>

class ScriptThread;
class SecurityContext;

class ActionRecord : public VHgc::GCObject {
public:
    ScriptThread* thread = nullptr; // the clip the block runs for
    SecurityContext* context = nullptr;
    ActionRecord* next = nullptr;
    void* movie = nullptr; // the movie whose data holds the block (initialisation actions)
    uint32_t start = 0; // position in the movie's data; 0 for entries without code
    uint32_t startCopy = 0;
    const uint8_t* code = nullptr;
    void* data = nullptr; // the producer's data buffer
    int32_t position = 0; // next byte to run; 0 when queued
    int32_t handler = -1; // event-handler index of an entry without code; -1 for code
    int32_t length = 0; // bytes available (0x7FFFFFFF for entries without code)
    uint8_t contextFlag = 0;

    // Cancelled in place: the record keeps its place without code.
    void cancel()
    {
        code = nullptr;
        thread = nullptr;
        handler = -1;
    }
};
