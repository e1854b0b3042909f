// tools/telemetry/TelemetryRecords.cpp
#include "tools/telemetry/TelemetryRecords.h"

#include "runtime/gc/FatalErrors.h"
#include "tools/telemetry/Telemetry.h"
#include "tools/telemetry/TlmInput.h"
#include "tools/telemetry/TlmOutput.h"
#include "tools/telemetry/TlmValues.h"

#include <bit>

namespace {

// The largest element counts whose arrays stay within 4 GiB.
constexpr uint32_t kMaxDoubles = 536870911;
// At 4 bytes each this makes 4294967292 bytes, and the doubles at 8 bytes make 4294967288; one
// more element of either would reach 4 GiB.
constexpr uint32_t kMaxUints = 1073741823;

} // namespace

bool TelemetryRecord::readDynamicMember(TlmInput& input, const char* /*name*/)
{
    // An unknown member is dropped, but its value must still be consumed, or the reader would take
    // it for the next member.
    input.skipValue();
    return true;
}

double memoryRecordId(const void* address)
{
    // Copies the address bits and does not convert the number: address 16 becomes a tiny
    // subnormal, not 16.0. The receiver has to reinterpret the bits to get the address back.
    return std::bit_cast<double>(uint64_t(reinterpret_cast<uintptr_t>(address)));
}

TlmClass* SamplerSampleRecord::classDescriptor()
{
    // A function-local static gives every record of this class the same descriptor, built on the
    // first call. The names must match the write order in writeSealedMembers().
    static TlmStaticClass cls("Sampler_sample", { "time", "numticks", "ticktimes", "callstack" });
    return &cls;
}

void SamplerSampleRecord::writeSealedMembers(TlmOutput& output)
{
    // The encoder knows a value it has written by its address until the
    // whole record is out: both vectors live until then, or the second could
    // be made where the first was freed and go out as a reference to it.
    TlmDoubleVector* times = nullptr;
    // A null array stays a null vector, while a non-null one with a count of 0 gives an empty
    // vector.
    if (ticktimes) {
        // Checked before the allocation, whose byte size would otherwise pass the limit.
        if (ticktimeCount > kMaxDoubles)
            VHgc::abortTooLargeAllocation();
        times = new TlmDoubleVector(ticktimeCount, true);
        times->retain();
        for (uint32_t i = 0; i < ticktimeCount; ++i)
            times->elements[i] = double(ticktimes[i]);
    }
    TlmRef holdTimes(times);
    TlmUintVector* ids = nullptr;
    if (callstack) {
        if (callstackCount > kMaxUints)
            VHgc::abortTooLargeAllocation();
        ids = new TlmUintVector(callstackCount, true);
        ids->retain();
        for (uint32_t i = 0; i < callstackCount; ++i)
            ids->elements[i] = callstack[i];
    }
    TlmRef holdIds(ids);
    // Writing starts only now, with both vectors built and held.
    output.writeUint64(time);
    output.writeUint(numticks);
    // A null vector is written as null.
    output.writeDoubleVector(times);
    output.writeUintVector(ids);
}

void MemoryRecord::emit()
{
    // The stream calls back into writeSealedMembers() before this returns. The record is dropped
    // if the stream is closed, filtering the name or already writing on this thread, so memory
    // events caused by the encoder don't record themselves.
    m_stream.writeMetric(metricName(), *this);
}

void MemoryRecord::writeTimeAndId(TlmOutput& output)
{
    // Time and id lead the name lists of all three memory classes, so each writer calls this
    // before its own members.
    output.writeUint64(time);
    output.writeDouble(memoryRecordId(id));
}

TlmClass* MemoryAllocationRecord::classDescriptor()
{
    static TlmStaticClass cls(".memory.objectAllocation", { "time", "id", "size", "stackid", "type" });
    return &cls;
}

void MemoryAllocationRecord::writeSealedMembers(TlmOutput& output)
{
    writeTimeAndId(output);
    output.writeUint(size);
    output.writeUint(stackid);
    output.writeString(type);
}

TlmClass* MemoryReallocationRecord::classDescriptor()
{
    static TlmStaticClass cls(".memory.reallocation", { "time", "id", "size", "stackid" });
    return &cls;
}

void MemoryReallocationRecord::writeSealedMembers(TlmOutput& output)
{
    writeTimeAndId(output);
    output.writeUint(size);
    output.writeUint(stackid);
}

TlmClass* MemoryDeallocationRecord::classDescriptor()
{
    // Nothing beyond the shared pair: the id ties this record to the allocation at the same
    // address.
    static TlmStaticClass cls(".memory.deallocation", { "time", "id" });
    return &cls;
}

void MemoryDeallocationRecord::writeSealedMembers(TlmOutput& output)
{
    writeTimeAndId(output);
}

TlmClass* RegionRecord::classDescriptor()
{
    static TlmStaticClass cls(
        ".region", { "xmin", "xmax", "ymin", "ymax", "name", "symbolname", "modified" });
    return &cls;
}

void RegionRecord::writeSealedMembers(TlmOutput& output)
{
    // Both minimum and maximum of x come before those of y, as the class lists them.
    output.writeInt(xmin);
    output.writeInt(xmax);
    output.writeInt(ymin);
    output.writeInt(ymax);
    output.writeString(name); // null without one
    output.writeString(symbolname);
    output.writeBoolean(modified);
}

TlmClass* BitmapDataRegionRecord::classDescriptor()
{
    static TlmStaticClass cls(".bitmapDataRegion", { "xmin", "xmax", "ymin", "ymax", "id" });
    return &cls;
}

void BitmapDataRegionRecord::writeSealedMembers(TlmOutput& output)
{
    output.writeInt(xmin);
    output.writeInt(xmax);
    output.writeInt(ymin);
    output.writeInt(ymax);
    // A plain unsigned integer here, unlike the memory records, whose ids are address bits in a
    // double.
    output.writeUint(id);
}
