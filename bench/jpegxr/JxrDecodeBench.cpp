// bench/jpegxr/JxrDecodeBench.cpp
//
// JPEG XR decoding beside libjxr0 on the same file: a 2048 x 2048
// photo-like image that the encoder tool of libjxr-tools writes first,
// decoded by ours into a premultiplied 32-bit bitmap (container, codestream,
// reconstruction and conversion, as bitmaps load) and by the peer into its
// own 24-bit RGB rows. The files carry the layers our decoder reads (the DC
// band) with the overlap of photos, in 4:4:4 and 4:2:0. "ratio"
// is our time / the peer's.
#include <benchmark/benchmark.h>

#include "bench/BenchPeer.h"
#include "bench/BenchSmoke.h"
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "render/bitmap/codecs/JxrBitmapDecoder.h"
#include "render/bitmap/codecs/tests/CodecTestPlayer.h"
#include "render/bitmap/core/SBitmapCore.h"

#include <JXRGlue.h>

#include <string>
#include <vector>

namespace {

uint32_t imageSide()
{
    return uint32_t(vhbench::smokeOr(2048, 64));
}

void peerDecode(const std::vector<uint8_t>& file, std::vector<uint8_t>& out)
{
    WMPStream* stream = nullptr;
    PKImageDecode* decoder = nullptr;
    CreateWS_Memory(&stream, const_cast<uint8_t*>(file.data()), file.size());
    PKImageDecode_Create_WMP(&decoder);
    decoder->Initialize(decoder, stream);
    I32 width = 0, height = 0;
    decoder->GetSize(decoder, &width, &height);
    PKRect rect = { 0, 0, width, height };
    out.resize(size_t(width) * size_t(height) * 3);
    decoder->Copy(decoder, &rect, out.data(), U32(width) * 3);
    decoder->Release(&decoder);
    stream->Close(&stream);
}

void BM_JxrDecode(benchmark::State& state)
{
    // range(0): 0 for 4:4:4, 1 for 4:2:0. The player holds the heap the
    // codec allocates from and answers the bitmap size rule.
    static CodecTestPlayer players;
    CorePlayer* player = players.player(13);
    const uint32_t side = imageSide();
    const std::string arguments = std::string("-q 8 -s 3 -l 1 -f -d ") + (state.range(0) ? "1" : "3");
    const std::vector<uint8_t> file = jxrtest::encodeWithTool(jxrtest::pattern(side, side, 3, 5), arguments);
    if (file.empty()) {
        state.SkipWithError("the encoder tool (libjxr-tools) is missing");
        return;
    }
    vhbench::compareWithPeer(
        state, int64_t(side) * side,
        [&] {
            SBitmapCore core;
            JxrBitmapDecoder decoder(file.data(), uint32_t(file.size()), &core, player);
            if (!decoder.readHeader() || !decoder.decode())
                state.SkipWithError("the file did not decode");
        },
        [&] {
            // Into fresh memory each round, as ours decodes into a new bitmap.
            std::vector<uint8_t> peerOut;
            peerDecode(file, peerOut);
            benchmark::DoNotOptimize(peerOut.data());
        });
}
BENCHMARK(BM_JxrDecode)->Arg(0)->Arg(1)->ArgName("yuv420")->Unit(benchmark::kMillisecond);

} // namespace
