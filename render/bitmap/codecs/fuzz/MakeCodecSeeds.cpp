// render/bitmap/codecs/fuzz/MakeCodecSeeds.cpp: writes the codec fuzz
// targets' starting corpora, made by the reference libraries at build
// time: PNG of every colour type (interlaced too, with tRNS and gAMA),
// GIF with global and local tables, interlaced and transparent, JPEG of
// every layout. Usage: MakeCodecSeeds <folder>; writes <folder>/png,
// <folder>/gif and <folder>/jpeg. PNG and JPEG inputs lead with the
// fuzz targets' control byte.
#include "render/bitmap/codecs/tests/oracle/GifOracle.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

void save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

std::vector<uint8_t> withControl(uint8_t control, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out = { control };
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

std::vector<uint8_t> gif(int width, int height, bool local, bool interlaced, bool transparent, int colours)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, appendGifBytes, &error);
    std::mt19937 random(uint32_t(width * 7 + colours));
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int j = 0; j < colours; ++j)
        map->Colors[j] = { GifByteType(random()), GifByteType(random()), GifByteType(random()) };
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, width + 4, height + 2, 8, 0, local ? nullptr : map);
    if (transparent) {
        const GifByteType control[4] = { 1, 0, 0, 1 };
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(g, 2, 1, width, height, interlaced, local ? map : nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            line[size_t(x)] = GifPixelType((x / 3 + y + int(random() % 2)) % colours);
        EGifPutLine(g, line.data(), width);
    }
    EGifCloseFile(g, &error);
    GifFreeMapObject(map);
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path root(argv[1]);
    for (const char* kind : { "png", "gif", "jpeg" })
        std::filesystem::create_directories(root / kind);

    struct PngCase {
        int colourType, depth;
        bool interlaced;
    };
    const PngCase pngCases[] = { { 0, 1, false }, { 0, 16, true }, { 2, 8, false }, { 2, 16, true },
        { 3, 4, false }, { 3, 8, true }, { 4, 8, false }, { 6, 8, true }, { 6, 16, false } };
    int n = 0;
    for (const PngCase& c : pngCases) {
        PngImageSpec spec;
        spec.width = 9;
        spec.height = 7;
        spec.colourType = c.colourType;
        spec.depth = c.depth;
        spec.interlaced = c.interlaced;
        std::mt19937 random(static_cast<uint32_t>(n));
        spec.rows.resize(packedRowBytes(9, c.colourType, c.depth) * 7);
        for (auto& b : spec.rows)
            b = uint8_t(random() % 64);
        if (c.colourType == 3) {
            spec.paletteRgb.resize(size_t(3) << c.depth);
            for (auto& b : spec.paletteRgb)
                b = uint8_t(random());
            spec.trnsAlpha = { 0, 90 };
        }
        if (c.colourType == 2)
            spec.trnsRgb[0] = spec.trnsRgb[1] = spec.trnsRgb[2] = 3;
        if (c.colourType == 0)
            spec.trnsGrey = 1;
        spec.gamma = n % 2 ? 45455 : 0;
        save(root / "png" / ("seed" + std::to_string(n) + ".png"),
            withControl(uint8_t(n), writePngWithOracle(spec)));
        ++n;
    }

    save(root / "gif" / "global.gif", gif(10, 6, false, false, false, 4));
    save(root / "gif" / "local.gif", gif(13, 9, true, false, true, 16));
    save(root / "gif" / "interlaced.gif", gif(7, 11, false, true, false, 256));

    struct JpegCase {
        J_COLOR_SPACE input, stored;
        int h, v;
        bool progressive;
        int restart;
    };
    const JpegCase jpegCases[] = { { JCS_GRAYSCALE, JCS_GRAYSCALE, 1, 1, false, 0 },
        { JCS_RGB, JCS_YCbCr, 2, 2, false, 0 }, { JCS_RGB, JCS_YCbCr, 2, 1, true, 0 },
        { JCS_RGB, JCS_YCbCr, 1, 1, false, 1 }, { JCS_CMYK, JCS_YCCK, 1, 1, false, 0 } };
    n = 0;
    for (const JpegCase& c : jpegCases) {
        JpegImageSpec spec;
        spec.width = 24;
        spec.height = 17;
        spec.input = c.input;
        spec.stored = c.stored;
        spec.hSampling = c.h;
        spec.vSampling = c.v;
        spec.progressive = c.progressive;
        spec.restartInterval = c.restart;
        // Scales and deblocking values in turn.
        save(root / "jpeg" / ("seed" + std::to_string(n) + ".jpg"),
            withControl(uint8_t(n * 5), writeJpegWithOracle(spec)));
        ++n;
    }
    return 0;
}
