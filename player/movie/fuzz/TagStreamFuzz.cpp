// player/movie/fuzz/TagStreamFuzz.cpp: the tag walker and the byte and bit
// readers over arbitrary movie bytes. The first byte picks how much of the
// data has "arrived" at each step and which records each tag is read as;
// the rest is the movie. Every walk must end, every read stay in the block
// and the position never run more than a refill ahead of it.
#include "player/display/DisplayGeometry.h"
#include "player/movie/BitReader.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Reads one tag's body as the records the control byte and the tag code
// choose, the way tag handlers do: fields first, the flag once at the end.
void readBody(BitReader& r, uint8_t control, int32_t code)
{
    switch ((code + control) % 6) {
    case 0: {
        SRECT rect;
        r.readRect(&rect);
        MATRIX m;
        r.readMatrixInTag(&m);
        SPOINT p;
        m.transformPoint(SPOINT { rect.xmin, rect.ymax }, &p);
        break;
    }
    case 1: {
        ColorTransform ct;
        r.readColorTransformInTag(&ct, (control & 1) != 0);
        ColorChannels color;
        r.readColorChannels(&color, true);
        ct.applyToColors(&color, 1);
        break;
    }
    case 2: {
        r.readU16();
        if (const char* text = r.readString((control & 2) != 0))
            check(std::strlen(text) < size_t(r.blockLength()));
        char* copy = r.readStringCopy();
        VHgc::systemFree(copy);
        break;
    }
    case 3: {
        uint8_t bytes[256];
        const int32_t n = r.readBytes(bytes, int32_t(r.readU8()));
        check(n >= 0 && n <= 255);
        r.skip(int32_t(r.readU8()) - 64, (control & 4) != 0);
        break;
    }
    case 4: {
        // A run of bit fields of the widths the data gives.
        r.reset();
        for (int i = 0; i < 16; ++i) {
            const auto n = int32_t(r.getBits(6));
            const uint32_t bits = r.getBits(n);
            check(n >= 32 || bits >> n == 0);
            r.getSBits(n);
        }
        r.syncToByte();
        r.readColorARGB((control & 8) != 0);
        break;
    }
    default: {
        MATRIX m;
        r.readMatrix(&m);
        MATRIX inverse;
        m.invert(&inverse, nullptr);
        SRECT out;
        m.transformRect(SRECT { -100, 100, -100, 100 }, &out);
        check(out.isEmpty() || out.xmin <= out.xmax);
        break;
    }
    }
    check(r.position() <= r.blockLength() + 4);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const uint8_t control = data[0];
    // The movie lives in its own allocation, so any read past it is caught.
    std::vector<uint8_t> movie(data + 1, data + size);
    const auto length = int32_t(movie.size());
    BitReader r;
    r.init(movie.data(), 0, length);
    // The data arrives in steps of the chosen size, as a stream does.
    const int32_t step = 1 + (control >> 4) * 7;
    int32_t limit = std::min(length, step);
    int tags = 0;
    for (;;) {
        check(++tags <= length + 2); // every tag but a final one moves on
        const int32_t at = r.position();
        const int32_t code = r.readTagHeader(limit);
        if (code == StreamReader::kTagIncomplete) {
            check(r.position() == at);
            if (limit == length)
                break;
            limit = std::min(length, limit + step);
            --tags;
            continue;
        }
        if (code < 0)
            break;
        check(code < 1024 && r.end() <= limit);
        const int32_t end = r.end();
        readBody(r, control, code);
        if (r.error() || code == 0)
            break;
        // The caller moves on to the tag's end, as the timeline does.
        r.setPosition(end);
    }
    return 0;
}
