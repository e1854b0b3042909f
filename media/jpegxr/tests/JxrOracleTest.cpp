// media/jpegxr/tests/JxrOracleTest.cpp: files the encoder tool makes in
// each mode decode sample for sample as the decoder tool decodes them.
#include "media/jpegxr/tests/JxrOracle.h"
#include "media/jpegxr/tests/JxrHeapFixture.h"

using namespace jxrtest;

namespace {

struct OracleCase {
    const char* what;
    uint32_t width, height;
    int channels;
    const char* arguments;
};

class JxrOracleTest : public JxrHeapFixture { };

TEST_F(JxrOracleTest, DecodesAsTheReferenceToolDoes)
{
    const OracleCase cases[] = {
        { "grey DC only, one macroblock", 16, 16, 1, "-q 1 -s 3 -l 0 -f" },
        { "grey DC only, several rows and columns", 83, 70, 1, "-q 1 -s 3 -l 0 -f" },
        { "grey DC only, quantised", 83, 70, 1, "-q 40 -s 3 -l 0 -f" },
        { "grey DC only, one-level overlap", 83, 70, 1, "-q 1 -s 3 -l 1 -f" },
        { "grey DC only, two-level overlap", 83, 70, 1, "-q 1 -s 3 -l 2 -f" },
        { "colour 4:4:4 DC only", 83, 70, 3, "-q 1 -s 3 -l 0 -f -d 3" },
        { "colour 4:4:4 DC only, two-level overlap", 83, 70, 3, "-q 30 -s 3 -l 2 -f -d 3" },
        { "colour 4:2:0 DC only", 83, 70, 3, "-q 1 -s 3 -l 0 -f -d 1" },
        { "colour 4:2:2 DC only", 83, 70, 3, "-q 1 -s 3 -l 0 -f -d 2" },
        { "colour 4:2:0 DC only, one-level overlap", 83, 70, 3, "-q 1 -s 3 -l 1 -f -d 1" },
        { "colour 4:2:2 DC only, one-level overlap", 83, 70, 3, "-q 1 -s 3 -l 1 -f -d 2" },
        { "grey DC only, hard tiles", 83, 70, 1, "-q 1 -s 3 -l 2 -f -V 2 2 -H 2" },
    };
    for (const OracleCase& c : cases) {
        Raster source = pattern(c.width, c.height, c.channels, 1);
        std::vector<uint8_t> file = encodeWithTool(source, c.arguments);
        ASSERT_FALSE(file.empty()) << c.what << ": the encoder tool (libjxr-tools) must be installed";
        Raster expected = decodeWithTool(file, c.channels);
        ASSERT_EQ(expected.samples.size(), size_t(c.width) * c.height * size_t(c.channels)) << c.what;
        Decoded ours = decodeWithCodec(file);
        ASSERT_EQ(ours.result, 0) << c.what;
        ASSERT_EQ(ours.image.samples.size(), expected.samples.size()) << c.what;
        size_t mismatches = 0, firstMismatch = 0;
        for (size_t i = 0; i < expected.samples.size(); ++i)
            if (ours.image.samples[i] != expected.samples[i] && mismatches++ == 0)
                firstMismatch = i;
        if (getenv("JXR_GRID") && c.channels == 1 && strstr(c.what, getenv("JXR_GRID")))
            for (uint32_t y = 0; y < 20 && c.width >= 20; ++y) {
                for (uint32_t x = 0; x < 20; ++x)
                    printf(
                        "%4d/%-4d", ours.image.samples[y * c.width + x], expected.samples[y * c.width + x]);
                printf("\n");
            }
        if (getenv("JXR_DUMP"))
            for (size_t i = 0, shown = 0; i < expected.samples.size() && shown < 4000; ++i)
                if (ours.image.samples[i] != expected.samples[i]) {
                    ++shown;
                    printf("%s: px %zu (x %zu y %zu c %zu) ours %d ref %d\n", c.what, i / c.channels,
                        (i / c.channels) % c.width, (i / c.channels) / c.width, i % c.channels,
                        ours.image.samples[i], expected.samples[i]);
                }
        EXPECT_EQ(mismatches, 0u) << c.what << ": first at sample " << firstMismatch << " ("
                                  << ours.image.samples[firstMismatch] << " for "
                                  << expected.samples[firstMismatch] << ")";
    }
}

} // namespace
