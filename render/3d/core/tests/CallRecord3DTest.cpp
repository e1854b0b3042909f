// render/3d/core/tests/CallRecord3DTest.cpp: the 3D call records as the
// stream writes them: nothing without the "3D" category, the members'
// values as given, each in the ZMF form its kind asks for, and the traits
// sent once per connection.
#include "render/3d/core/CallRecords3D.h"
#include "tools/telemetry/tests/TlmTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

// Checks the 3D call records by writing them into a recording transport and reading them back in
// two ways. lines() decodes the sent bytes into text, one string for each record, while
// sentContains searches the raw bytes for an exact encoding. Each test opens its own Stream, and
// the records appear only after the "3D" category has been started.
struct Stream {
    Stream() { telemetry.open(); }
    std::vector<std::string> lines()
    {
        // Flushed first so that records still buffered are part of what is decoded; the result
        // covers everything sent since the stream opened, not just the newest records.
        telemetry.flush();
        return recordLines(transport.sent);
    }
    bool sentContains(const Bytes& needle) const
    {
        return std::search(transport.sent.begin(), transport.sent.end(), needle.begin(), needle.end())
            != transport.sent.end();
    }
    // Declared before telemetry, which refers to it: members are built in this order and destroyed
    // in reverse.
    RecordingTransport transport;
    ClockedTelemetry telemetry { transport };
};

// Its address stands as an object id in the records, so no real buffer is needed.
const int kBuffer = 0;

TEST(CallRecord3DTest, NothingWithoutTheCategory)
{
    Stream s;
    record3DCall<callrecords::kContext3DPresent>(&s.telemetry, {});
    EXPECT_EQ(s.lines().size(), 3u) << "only the stream's opening records";
    EXPECT_FALSE(isRecording3D(nullptr));
    s.telemetry.startCategory("3D");
    EXPECT_TRUE(isRecording3D(&s.telemetry));
    record3DCall<callrecords::kContext3DPresent>(&s.telemetry, {});
    const std::vector<std::string> lines = s.lines();
    // Three opening records, the category start and one present; the call made before the category
    // left nothing.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], ".value .tlm.category.start 3D");
    EXPECT_EQ(lines[4], ".value .3d.tx.Context3D.present {Context3D_present}");
    s.telemetry.close();
    EXPECT_FALSE(isRecording3D(&s.telemetry)) << "categories end with the stream";
}

TEST(CallRecord3DTest, ValuesInTheirKindsForms)
{
    Stream s;
    s.telemetry.startCategory("3D");
    const void* buffer = &kBuffer;
    record3DCall<callrecords::kContext3DDrawTriangles>(
        &s.telemetry, { CallValue::id(buffer), int32_t(0), int32_t(-1) });
    std::vector<std::string> lines = s.lines();
    ASSERT_EQ(lines.size(), 5u);
    // The id between the name and the numbers comes from an address and can differ from run to
    // run, so the text around it is matched instead.
    EXPECT_NE(lines[4].find("{Context3D_drawTriangles "), std::string::npos) << lines[4];
    EXPECT_NE(lines[4].find(" 0 -1}"), std::string::npos) << lines[4];
    EXPECT_TRUE(s.sentContains(hex("04 00 04 FF FF FF FF"))) << "firstIndex 0, then -1 in the 29-bit form";

    record3DCall<callrecords::kContext3DClear>(
        &s.telemetry, { 0.5, 0.0, 0.0, 1.0, 1.0, uint32_t(0), uint32_t(0xFFFFFFFF) });
    lines = s.lines();
    EXPECT_EQ(lines.back(), ".value .3d.tx.Context3D.clear {Context3D_clear 0.5 0 0 1 1 0 4294967295}");
    // 4294967295 does not fit the 29-bit integer form, so it travels as the double 41 EF FF FF FF
    // E0 00 00.
    EXPECT_TRUE(s.sentContains(hex("04 00 05 41 EF FF FF FF E0 00 00"))) << "stencil 0, mask as a double";

    record3DCall<callrecords::kContext3DSetVertexBufferAt>(
        &s.telemetry, { int32_t(2), CallValue::id(nullptr), int32_t(0), int32_t(0) });
    // A null id is written as 0.
    EXPECT_EQ(
        s.lines().back(), ".value .3d.tx.Context3D.setVertexBufferAt {Context3D_setVertexBufferAt 2 0 0 0}");

    const uint8_t code[3] = { 0xA0, 1, 2 };
    record3DCall<callrecords::kProgram3DUpload>(
        &s.telemetry, { CallValue::id(buffer), CallValue::bytes(code, 3), CallValue::bytes(code, 1) });
    s.telemetry.flush();
    // The byte after 0C is the length doubled plus one: 3 bytes give 07 and 1 byte gives 03.
    EXPECT_TRUE(s.sentContains(hex("0C 07 A0 01 02 0C 03 A0"))) << "byte arrays, copied";
    record3DCall<callrecords::kIndexBuffer3DDispose>(&s.telemetry, { CallValue::id(buffer), true });
    EXPECT_NE(s.lines().back().find(" true}"), std::string::npos);
    // The longest record: a cube face's upload, its side last.
    uint8_t pixels[16];
    std::fill(std::begin(pixels), std::end(pixels), uint8_t(0xAB));
    record3DCall<callrecords::kCubeTexture3DUpload>(&s.telemetry,
        { CallValue::id(nullptr), CallValue::bytes(pixels, 16), int32_t(8), int32_t(1), int32_t(0),
            int32_t(2), int32_t(2), false, int32_t(1), int32_t(5) });
    // The text form shows a byte array by its length, 16, and not by its content.
    EXPECT_EQ(s.lines().back(),
        ".value .3d.tx.CubeTexture.Upload {CubeTexture3D_upload 0 bytes:16 8 1 0 2 2 false 1 5}");
}

TEST(CallRecord3DTest, TraitsTravelOncePerConnection)
{
    Stream s;
    s.telemetry.startCategory("3D");
    for (int i = 0; i < 3; ++i)
        record3DCall<callrecords::kContext3DSetCulling>(&s.telemetry, { uint32_t(i) });
    s.telemetry.flush();
    const Bytes name = ascii("triangleFaceToCull");
    size_t found = 0;
    // Each search resumes one byte after the start of the last match, so every occurrence is
    // counted once and the loop ends when none is left.
    for (auto it = s.transport.sent.begin();
         (it = std::search(it, s.transport.sent.end(), name.begin(), name.end())) != s.transport.sent.end();
         ++it)
        ++found;
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(s.lines().back(), ".value .3d.tx.Context3D.setCulling {Context3D_setCulling 2}");
    // The traits of one call are a single shared object, the same address at each request.
    EXPECT_EQ(&CallRecordTraits::of<callrecords::kContext3DSetCulling>(),
        &CallRecordTraits::of<callrecords::kContext3DSetCulling>());
}

} // namespace
