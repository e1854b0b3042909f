// media/video/vp6/fuzz/Vp6Seeds.cpp: writes the VP6 fuzz target's seeds
// into the folder named by its argument: short streams of the tests'
// encoder (simple and advanced profile, boolean and Huffman tokens, a
// change of size), each frame behind the target's two-byte length.
#include "media/video/vp6/tests/Vp6TestEncoder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void append(std::vector<uint8_t>& out, const std::vector<std::vector<uint8_t>>& frames)
{
    for (const auto& f : frames) {
        out.push_back(uint8_t(f.size() >> 8));
        out.push_back(uint8_t(f.size()));
        out.insert(out.end(), f.begin(), f.end());
    }
}

bool write(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vp6_fuzz_seeds <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    struct Seed {
        const char* name;
        int32_t width, height, frames;
        bool advanced, huffman;
    } seeds[] = { { "simple", 48, 32, 4, false, false }, { "advanced", 48, 32, 4, true, false },
        { "huffman", 32, 32, 3, false, true }, { "advanced-huffman", 32, 48, 3, true, true } };
    uint32_t n = 1;
    for (const Seed& s : seeds) {
        std::vector<uint8_t> bytes;
        append(bytes, vp6TestStream(s.width, s.height, s.frames, n++, 0, s.advanced, s.huffman));
        if (!write(folder + "/" + s.name, bytes))
            return 1;
    }
    // A change of size in the middle of a stream.
    std::vector<uint8_t> resized;
    append(resized, vp6TestStream(32, 32, 2, 7, 0, false, false));
    append(resized, vp6TestStream(64, 32, 2, 8, 2, false, false));
    return write(folder + "/resize", resized) ? 0 : 1;
}
