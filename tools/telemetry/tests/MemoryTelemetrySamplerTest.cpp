// tools/telemetry/tests/MemoryTelemetrySamplerTest.cpp: the memory trace's
// records: the untyped threshold, frees before the creations they follow,
// shared stacks, cut names, the full event buffer, and the type texts of
// what the collector reports.
#include "tools/telemetry/tests/SamplerTestSupport.h"

#include <gtest/gtest.h>

using telemetry::MemoryTelemetrySampler;

namespace {

struct MemoryTrace : ::testing::Test {
    MemoryTrace() { core.setDepth(2); }
    std::vector<std::string> memoryLines()
    {
        std::vector<std::string> out;
        for (const std::string& line : s.sent())
            if (line.rfind(".value .memory.", 0) == 0)
                out.push_back(line);
        return out;
    }
    static const void* object(uintptr_t n) { return reinterpret_cast<const void*>(0x10000 + n * 64); }
    SamplerStream s;
    FakeSamplerCore core;
    MemoryTelemetrySampler sampler { core, nullptr, false };
};

TEST_F(MemoryTrace, UntypedAllocationsFromTheThresholdOnAndAloneOnlyTheirFrees)
{
    sampler.startAllTraces(&s.telemetry, 256);
    sampler.recordAllocation(object(1), 256);
    sampler.recordAllocation(object(2), 255);
    sampler.flushMemoryRecords();
    EXPECT_EQ(sampler.pendingRecords(), 0u);
    sampler.recordDeallocation(object(2), 255);
    sampler.recordDeallocation(object(1), 256);
    std::vector<std::string> lines = memoryLines();
    ASSERT_EQ(lines.size(), 1u); // untyped alone: no creation record
    EXPECT_EQ(lines[0].rfind(".value .memory.deleteObject {.memory.deallocation", 0), 0u);

    sampler.startObjectTraces(&s.telemetry);
    sampler.recordAllocation(object(3), 256);
    sampler.recordAllocation(object(4), 255);
    EXPECT_EQ(sampler.pendingRecords(), 1u);
    sampler.flushMemoryRecords();
    lines = memoryLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" 256 1 [Internal Object]}"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], ".value .memory.stackIdMap <2 1 2>");
}

TEST_F(MemoryTrace, AnObjectFreedBeforeTheFlushIsDeletedFirstAndCreatedWithTheFreedSize)
{
    sampler.startObjectTraces(&s.telemetry);
    sampler.recordNewObject(object(1), 0x5000);
    sampler.recordNewObject(object(2), 0x5000);
    sampler.recordDeallocation(object(1), 40);
    sampler.flushMemoryRecords();
    const std::vector<std::string> lines = memoryLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].rfind(".value .memory.deleteObject ", 0), 0u);
    // Both made by one stack: one id, the stack sent once. The freed one
    // carries its freed size, the live one its own size.
    EXPECT_NE(lines[1].find(" 40 1 [object Widget]}"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find(" 48 1 [object Widget]}"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[3], ".value .memory.stackIdMap <2 1 2>");
    EXPECT_EQ(sampler.nextStackId(), 2u);
}

TEST_F(MemoryTrace, NamesAreCutTo31BytesAndTheThousandAndFirstEventFlushesTheFirst)
{
    sampler.startObjectTraces(&s.telemetry);
    const std::string name(40, 'n');
    sampler.recordNamedObject(object(0), name.c_str(), 12);
    for (uintptr_t i = 1; i < 1000; ++i)
        sampler.recordNewObject(object(i), 1); // tag 1: a string
    EXPECT_EQ(sampler.pendingRecords(), 1000u);
    EXPECT_TRUE(memoryLines().empty());
    sampler.recordNewObject(object(1000), 0x5000);
    EXPECT_EQ(sampler.pendingRecords(), 1u);
    const std::vector<std::string> lines = memoryLines();
    ASSERT_EQ(lines.size(), 1001u); // the 1000, then the stack map
    EXPECT_NE(lines[0].find(" 12 1 " + std::string(31, 'n') + "}"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(" [class String]}"), std::string::npos) << lines[1];
}

TEST_F(MemoryTrace, AResizeOfAReportedObjectIsWrittenAtOnceWithItsNewSize)
{
    sampler.startObjectTraces(&s.telemetry);
    sampler.recordNewObject(object(1), 0x5000);
    sampler.flushMemoryRecords();
    memoryLines();
    sampler.recordResize(object(1));
    const std::vector<std::string> lines = memoryLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(".value .memory.updateObject {.memory.reallocation "), std::string::npos);
    EXPECT_NE(lines[0].find(" 48 1}"), std::string::npos) << lines[0];
}

// What the collector's listener interface hears becomes the record's type:
// a type record's class, the two tagged kinds, nothing for a code that
// carries no address (the type record is not asked of), and a category
// name with the size it came with.
TEST_F(MemoryTrace, TheCollectorsReportsAreTypedByTheirTypeRecordTagOrName)
{
    VHgc::MemoryListener& listener = sampler;
    EXPECT_EQ(listener.kind(), VHgc::MemoryListener::kMemoryTelemetry);
    EXPECT_FALSE(VHgc::asksDeepSizes(&listener));
    sampler.startObjectTraces(&s.telemetry);
    const struct {
        uintptr_t type;
        const char* text;
    } cases[] = {
        { 0x5000, " 48 1 [object Widget]}" },
        { VHgc::MemoryListener::kStringType, " 48 1 [class String]}" },
        { VHgc::MemoryListener::kNamespaceType, " 48 1 [class Namespace]}" },
        { 0, " 48 1 [Unknown]}" },
    };
    uintptr_t n = 1;
    for (const auto& c : cases)
        listener.reportObjectType(object(n++), c.type);
    listener.reportNamedObject(object(n), ".mem.xml.element", 72);
    sampler.flushMemoryRecords();
    const std::vector<std::string> lines = memoryLines();
    ASSERT_EQ(lines.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NE(lines[i].find(cases[i].text), std::string::npos) << lines[i];
    EXPECT_NE(lines[4].find(" 72 1 .mem.xml.element}"), std::string::npos) << lines[4];
    EXPECT_EQ(core.askedTypes, std::vector<uintptr_t> { 0x5000 });
}

} // namespace
