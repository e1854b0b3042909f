// media/jpegxr/tests/JxrOracleTest.cpp: files the encoder tool makes in
// each mode decode sample for sample as the decoder tool decodes them.
#include "media/jpegxr/tests/oracle/JxrOracle.h"

#include "media/jpegxr/JxrCodestreamReader.h"
#include "media/jpegxr/JxrContainer.h"

#include "media/jpegxr/tests/JxrHeapFixture.h"
#include <algorithm>
#include <cstring>

using namespace jxrtest;

namespace {

// The tools' 8-bit forms, 16 bits a sample, or the file's own 5-6-5 and
// shared-exponent forms.
enum class Form { Plain, Wide, Bgr565, Rgbe };

// One run of the encoder tool: the size and channels of the source, the tool's command line, and
// the sample form in which the two decodes are compared.
struct OracleCase {
    const char* what;
    uint32_t width, height;
    int channels;
    const char* arguments;
    Form form = Form::Plain;
};

// Red, green and blue mantissas with exponents around the unit's.
Raster sharedExponentPattern(uint32_t width, uint32_t height)
{
    // Starts from an ordinary four-channel pattern; the first three channels serve as mantissas
    // unchanged.
    Raster r = pattern(width, height, 4, 6);
    // Each fourth sample is the exponent. The remainder of 6 limits it to 125-130, so neighbouring
    // pixels differ in scale without reaching extreme values.
    for (size_t i = 3; i < r.samples.size(); i += 4)
        r.samples[i] = 125 + r.samples[i] % 6;
    return r;
}

class JxrOracleTest : public JxrHeapFixture { };

TEST_F(JxrOracleTest, DecodesAsTheReferenceToolDoes)
{
    // All the cases use -s 3, DC only. They vary the overlap, the chroma format, the tiling, the
    // sample depth and the order of the bands, where leaving out -f selects frequency mode.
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
        { "colour 4:2:0 DC only, two-level overlap", 83, 70, 3, "-q 1 -s 3 -l 2 -f -d 1" },
        { "colour 4:2:0 DC only, two-level overlap, every corner seen", 64, 48, 3, "-q 3 -s 3 -l 2 -f -d 1" },
        { "colour 4:2:2 DC only, two-level overlap, every corner seen", 64, 48, 3, "-q 1 -s 3 -l 2 -f -d 2" },
        { "colour 4:2:0 DC only, two-level overlap, two macroblocks wide", 17, 40, 3,
            "-q 1 -s 3 -l 2 -f -d 1" },
        { "colour 4:2:0 DC only, two-level overlap, hard tiles", 83, 70, 3,
            "-q 1 -s 3 -l 2 -f -d 1 -V 2 2 -H 2" },
        { "colour 4:2:2 DC only, two-level overlap, frequency mode in tiles", 83, 70, 3,
            "-q 2 -s 3 -l 2 -d 2 -U 2 3" },
        { "grey DC only, hard tiles", 83, 70, 1, "-q 1 -s 3 -l 2 -f -V 2 2 -H 2" },
        { "grey DC only, frequency mode", 83, 70, 1, "-q 1 -s 3 -l 1" },
        { "colour 4:4:4 DC only, frequency mode in tiles", 83, 70, 3, "-q 5 -s 3 -l 2 -d 3 -U 2 3" },
        { "grey of 16 bits DC only", 83, 70, 1, "-q 1 -s 3 -l 2 -f -c 3", Form::Wide },
        { "colour of 16 bits DC only, frequency mode", 83, 70, 3, "-q 4 -s 3 -l 1 -c 10", Form::Wide },
        { "16-bit colour DC only", 83, 70, 3, "-q 1 -s 3 -l 1 -f -c 30", Form::Bgr565 },
        { "16-bit colour DC only, quantised, two-level overlap", 83, 70, 3, "-q 20 -s 3 -l 2 -f -c 30",
            Form::Bgr565 },
        { "shared-exponent colour DC only", 83, 70, 4, "-q 1 -s 3 -l 1 -f", Form::Rgbe },
        { "shared-exponent colour DC only, quantised, frequency mode", 83, 70, 4, "-q 10 -s 3 -l 2",
            Form::Rgbe },
    };
    for (const OracleCase& c : cases) {
        Raster source = pattern(c.width, c.height, c.channels, 1);
        // Multiplying by 257 spreads 8 bits over 16, but leaves both bytes equal. The second term
        // breaks that: 10 becomes 2570 + 26 = 2596. The clamp is needed at the top, where 255
        // gives 65535 + 91.
        if (c.form == Form::Wide)
            for (int32_t& v : source.samples)
                v = std::min(65535, v * 257 + (v & 7) * 13);
        std::vector<uint8_t> file = c.form == Form::Rgbe
            ? encodeRgbeWithTool(sharedExponentPattern(c.width, c.height), c.arguments)
            : encodeWithTool(source, c.arguments);
        // A missing tool fails this test instead of skipping it.
        ASSERT_FALSE(file.empty()) << c.what << ": the encoder tool (libjxr-tools) must be installed";
        // The packed 5-6-5 and shared-exponent files are compared in the form they are stored in,
        // so no conversion by the tool comes between the two decoders.
        Raster expected = c.form == Form::Plain || c.form == Form::Wide
            ? decodeWithTool(file, c.channels)
            : decodeWithToolInOwnForm(file, c.form == Form::Rgbe);
        // Guards against an empty decode by the tool, which would leave nothing to compare.
        ASSERT_EQ(expected.samples.size(), size_t(c.width) * c.height * size_t(c.channels)) << c.what;
        Decoded ours = decodeWithCodec(file);
        ASSERT_EQ(ours.result, 0) << c.what;
        ASSERT_EQ(ours.image.samples.size(), expected.samples.size()) << c.what;
        // Differences are counted and reported once, with the position and both values of the
        // first. The increment is evaluated only for a differing sample, so firstMismatch is set a
        // single time.
        size_t mismatches = 0, firstMismatch = 0;
        for (size_t i = 0; i < expected.samples.size(); ++i)
            if (ours.image.samples[i] != expected.samples[i] && mismatches++ == 0)
                firstMismatch = i;
        EXPECT_EQ(mismatches, 0u) << c.what << ": first at sample " << firstMismatch << " ("
                                  << ours.image.samples[firstMismatch] << " for "
                                  << expected.samples[firstMismatch] << ")";
    }
}

// Stands in for the output callback and notes in which step it is called, ignoring the samples.
// The user data must be the vector of steps.
void recordStep(jpegxr::JxrCodecContext* context, int32_t column, int32_t row, int32_t*)
{
    // The step that delivers sets currentRow after delivering.
    static_cast<std::vector<int32_t>*>(context->userData())->push_back(context->currentRow + 1);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(row, 0);
}

TEST_F(JxrOracleTest, AOneMacroblockImageIsDeliveredByTheFourthFlushStep)
{
    // A single macroblock with two-level overlap has no later rows whose decoding would push it
    // out, so its delivery depends on the flush steps alone.
    std::vector<uint8_t> file = encodeWithTool(pattern(16, 16, 1, 4), "-q 1 -s 3 -l 2 -f");
    ASSERT_FALSE(file.empty());
    jpegxr::JxrContainer* container = jpegxr::JxrContainer::create();
    ASSERT_EQ(container->readFromMemory(file.data(), int32_t(file.size())), 0);
    jpegxr::JxrCodecContext* context = jpegxr::JxrCodecContext::create();
    std::vector<int32_t> steps;
    context->setUserData(&steps);
    context->setOutputCallback(recordStep);
    context->setContainerInfo(container->pixelFormatOf(0), 16, 16, 0, 255, 255, 0);
    EXPECT_EQ(jxrDecodeImage(context, file.data() + container->imageOffsetOf(0),
                  int32_t(container->imageByteCountOf(0)), 0),
        0);
    // Row 0 is stepped before it is decoded; rows 1 to 4 are the flush.
    EXPECT_EQ(steps, std::vector<int32_t>({ 4 }));
    jpegxr::JxrCodecContext::destroy(context);
    jpegxr::JxrContainer::destroy(container);
}

TEST_F(JxrOracleTest, EachTileRowDecodesAsItsRowsOfTheWhole)
{
    // 90 by 75 pixels are six by five macroblocks, with the last row only partly inside the image;
    // -U 3 3 cuts them into three tile columns and three tile rows.
    Raster source = pattern(90, 75, 3, 2);
    // Spatial, then frequency mode.
    for (const char* arguments : { "-q 1 -s 3 -l 0 -f -d 3 -U 3 3", "-q 1 -s 3 -l 0 -d 3 -U 3 3" }) {
        SCOPED_TRACE(arguments);
        std::vector<uint8_t> file = encodeWithTool(source, arguments);
        ASSERT_FALSE(file.empty());
        // The whole image is decoded first and serves as the reference for the parts, and its tile
        // row heights tell where each part belongs.
        Decoded whole = decodeWithCodec(file);
        ASSERT_EQ(whole.result, 0);
        EXPECT_EQ(whole.macroblockRows, 5);
        ASSERT_EQ(whole.tileRowHeights.size(), 3u);
        // The first image row of the current tile row, in pixels, while the heights are in
        // macroblocks.
        uint32_t top = 0;
        for (int tileRow = 0; tileRow < 3; ++tileRow) {
            Decoded part = decodeWithCodec(file, tileRow);
            ASSERT_EQ(part.result, 0) << tileRow;
            // Asking for one tile row must deliver that tile row's macroblock rows and no others.
            EXPECT_EQ(part.macroblockRows, int(whole.tileRowHeights[size_t(tileRow)])) << tileRow;
            // The last tile row would end at 5 * 16 = 80, so it is cut back to the 75 rows of the
            // image.
            uint32_t bottom = std::min(75u, top + 16 * whole.tileRowHeights[size_t(tileRow)]);
            for (uint32_t y = 0; y < 75; ++y) {
                bool inside = y >= top && y < bottom;
                // A row has 90 * 3 = 270 samples. Outside the requested tile row they must still
                // be -1, which no decoded 8-bit sample can be, so a stray delivery shows up.
                for (uint32_t i = 0; i < 90 * 3; ++i)
                    ASSERT_EQ(part.image.samples[y * 270 + i], inside ? whole.image.samples[y * 270 + i] : -1)
                        << "tile row " << tileRow << ", image row " << y;
            }
            top = bottom;
        }
    }
    // Soft tiles with overlap filtering cannot be split.
    std::vector<uint8_t> soft = encodeWithTool(source, "-q 1 -s 3 -l 1 -f -d 3 -U 3 3");
    // The overlap filter works across the edges of soft tiles, so a tile row's samples depend on
    // its neighbours. The request is refused with an error instead of giving different samples.
    EXPECT_EQ(decodeWithCodec(soft, 1).result, -5);
}

TEST_F(JxrOracleTest, LayersNotDecodedYetAreRefusedWithoutDelivering)
{
    Raster source = pattern(40, 40, 1, 3);
    // The first file leaves out -s and the second has -s 2, so both carry more than the DC band.
    for (const char* arguments : { "-q 1 -l 0 -f", "-q 1 -s 2 -l 0" }) {
        std::vector<uint8_t> file = encodeWithTool(source, arguments);
        ASSERT_FALSE(file.empty()) << arguments;
        Decoded ours = decodeWithCodec(file);
        EXPECT_LT(ours.result, 0) << arguments;
        // The refusal has to come before the first row is delivered, so that a caller never
        // receives part of an image together with an error.
        EXPECT_EQ(ours.macroblockRows, 0) << arguments;
    }
}

} // namespace
