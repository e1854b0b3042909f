// tools/telemetry/TelemetryRecords.h
//
// The records of the samplers: a call-stack sample with the tick times it
// stands for, and the memory trace's creations, resizes and frees; and the
// rectangles of the player's rendering and bitmap drawing. Each is
// built on the stack by its writer, handed to Telemetry::writeMetric under
// its metric name and dropped; none is ever read back, and none is matched
// by address in the writer's reference tables (its address is reused).
#pragma once

#include "tools/telemetry/TlmObject.h"

#include <cstdint>

class Telemetry;

class TelemetryRecord : public TlmObject {
public:
    bool isTransient() const override { return true; }
    // Reads and drops whatever a peer sent for a member this side has not.
    bool readDynamicMember(TlmInput& input, const char* name) override;
};

// ".sampler.sample": the time of the sample, the ticks it stands for with
// their times (null without ticks) and the method ids of its stack.
class SamplerSampleRecord final : public TelemetryRecord {
public:
    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;

    uint64_t time = 0;
    uint32_t numticks = 0;
    const uint64_t* ticktimes = nullptr;
    uint32_t ticktimeCount = 0;
    const uint32_t* callstack = nullptr;
    uint32_t callstackCount = 0;
};

// The memory trace's records. "id" is the address's 64 bits carried as the
// 8 bytes of a double, so it comes back bit for bit.
class MemoryRecord : public TelemetryRecord {
public:
    explicit MemoryRecord(Telemetry& stream)
        : m_stream(stream)
    {
    }
    // Writes the record under its metric name.
    void emit();
    virtual const char* metricName() const = 0;

    uint64_t time = 0;
    const void* id = nullptr;

protected:
    void writeTimeAndId(TlmOutput& output);

private:
    Telemetry& m_stream;
};

// ".memory.newObject".
class MemoryAllocationRecord final : public MemoryRecord {
public:
    using MemoryRecord::MemoryRecord;
    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;
    const char* metricName() const override { return ".memory.newObject"; }

    uint32_t size = 0;
    uint32_t stackid = 0;
    const char* type = nullptr;
};

// ".memory.updateObject".
class MemoryReallocationRecord final : public MemoryRecord {
public:
    using MemoryRecord::MemoryRecord;
    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;
    const char* metricName() const override { return ".memory.updateObject"; }

    uint32_t size = 0;
    uint32_t stackid = 0;
};

// ".memory.deleteObject".
class MemoryDeallocationRecord final : public MemoryRecord {
public:
    using MemoryRecord::MemoryRecord;
    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;
    const char* metricName() const override { return ".memory.deleteObject"; }
};

// ".region": a rectangle drawn in pixels, the node's instance name and its
// script class's name (each null when it has none), and whether the node
// changed this frame.
class RegionRecord final : public TelemetryRecord {
public:
    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;

    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
    const char* name = nullptr;
    const char* symbolname = nullptr;
    bool modified = false;
};

// ".bitmapDataRegion": a rectangle of a BitmapData, with the bitmap's id.
class BitmapDataRegionRecord final : public TelemetryRecord {
public:
    TlmClass* classDescriptor() override;
    void writeSealedMembers(TlmOutput& output) override;

    int32_t xmin = 0;
    int32_t xmax = 0;
    int32_t ymin = 0;
    int32_t ymax = 0;
    uint32_t id = 0;
};

// The id a memory record carries for an address.
double memoryRecordId(const void* address);
