// render/bitmap/codecs/fuzz/MakeCodecSeeds.cpp: writes the codec fuzz
// targets' starting corpora, made by the reference libraries at build
// time: PNG of every colour type (interlaced too, with tRNS and gAMA),
// GIF with global and local tables, interlaced and transparent, JPEG of
// every layout, and the six movie bitmap records over such images. Usage:
// MakeCodecSeeds <folder>; writes <folder>/png, <folder>/gif,
// <folder>/jpeg and <folder>/records. PNG, JPEG and record inputs lead
// with the fuzz targets' control byte.
#include "render/bitmap/codecs/tests/oracle/GifOracle.h"
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

// Builds each seed in memory as a byte vector and hands it to save, which writes it in one go and
// passes over a path it cannot open. main creates the four folders first, since save does not,
// then makes the records, PNG, GIF and JPEG seeds in that order. The random generators are seeded
// from the image size or the case index, so the generated pixels and palettes repeat from run to
// run.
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
    // giflib accepts only a power of two here and returns null otherwise; the callers pass 4, 16
    // and 256.
    ColorMapObject* map = GifMakeMapObject(colours, nullptr);
    for (int j = 0; j < colours; ++j)
        map->Colors[j] = { GifByteType(random()), GifByteType(random()), GifByteType(random()) };
    EGifSetGifVersion(g, true);
    // The screen is larger than the image, which sits at (2, 1): a 10 x 6 image gets a 14 x 8
    // screen with a border no image pixel covers.
    EGifPutScreenDesc(g, width + 4, height + 2, 8, 0, local ? nullptr : map);
    if (transparent) {
        // Graphic control block: the flag for a transparent colour, a delay of zero in two bytes,
        // then the transparent index 1. It has to precede the descriptor of the image it applies
        // to.
        const GifByteType control[4] = { 1, 0, 0, 1 };
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(g, 2, 1, width, height, interlaced, local ? map : nullptr);
    std::vector<GifPixelType> line(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        // Runs of three equal pixels shifted by a random 0 or 1, so the LZW coder meets both
        // repeats and breaks; the modulo keeps each index inside the table.
        for (int x = 0; x < width; ++x)
            line[size_t(x)] = GifPixelType((x / 3 + y + int(random() % 2)) % colours);
        EGifPutLine(g, line.data(), width);
    }
    EGifCloseFile(g, &error);
    // giflib made its own copies of the table, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes)
{
    // Worst-case size going in; compress2 overwrites it with the real size, to which the buffer is
    // then cut.
    uLongf length = compressBound(uLong(bytes.size()));
    std::vector<uint8_t> out(length);
    compress2(out.data(), &length, bytes.data(), uLong(bytes.size()), 9);
    out.resize(length);
    return out;
}

// Lowest byte first, as the records store numbers: put(out, 0x100, 2) appends 0x00, 0x01.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Control byte (the record's code among 6, 20, 21, 35, 36, 90 and the
// target's flags), then the body from the character id.
void saveRecords(const std::filesystem::path& folder)
{
    JpegImageSpec spec;
    spec.width = 24;
    spec.height = 16;
    const std::vector<uint8_t> jpeg = writeJpegWithOracle(spec);
    PngImageSpec png;
    png.width = 4;
    png.height = 4;
    png.colourType = 6;
    png.rows.assign(4 * 4 * 4, 0x80);
    const std::vector<uint8_t> pngFile = writePngWithOracle(png);
    const std::vector<uint8_t> gifFile = gif(8, 4, false, false, true, 4);
    // One alpha byte for each pixel of the 24 x 16 JPEG above, so the two sizes must change
    // together.
    const std::vector<uint8_t> alpha = deflated(std::vector<uint8_t>(24 * 16, 0x90));
    std::vector<std::vector<uint8_t>> bodies;
    auto image
        = [&](uint8_t control, const std::vector<uint8_t>& data, bool length, bool deblock, bool withAlpha) {
              // The low three bits of control index the target's code list (2 is 21, 3 is 35, 5 is
              // 90), 8 asks for the transparency first and 16 for the quarter-size level. The 1, 0
              // after it is the character id.
              std::vector<uint8_t> b = { control, 1, 0 };
              if (length)
                  put(b, uint32_t(data.size()), 4);
              if (deblock)
                  put(b, 0x100, 2);
              b.insert(b.end(), data.begin(), data.end());
              if (withAlpha)
                  b.insert(b.end(), alpha.begin(), alpha.end());
              bodies.push_back(b);
          };
    image(0, jpeg, false, false, false);
    image(2 | 16, jpeg, false, false, false);
    image(2, pngFile, false, false, false);
    image(2 | 8, gifFile, false, false, false);
    image(3 | 16, jpeg, true, false, true);
    image(3, pngFile, true, false, true);
    image(5 | 16, jpeg, true, true, true);
    image(5, jpeg, true, true, false);
    // Lossless: format 3 with a table (20, 36) and format 5 (36).
    for (uint8_t control : { uint8_t(1 | 16), uint8_t(4 | 8) }) {
        const bool withAlpha = (control & 7) == 4;
        std::vector<uint8_t> b = { control, 1, 0, 3 };
        put(b, 8, 2);
        put(b, 8, 2);
        // The table size is stored less one: 15 announces the 16 entries written below.
        b.push_back(15);
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i)
            data.insert(data.end(),
                withAlpha ? std::initializer_list<uint8_t> { uint8_t(i * 9), 3, 7, 200 }
                          : std::initializer_list<uint8_t> { uint8_t(i * 9), 3, 7 });
        // 8 x 8 indices of one byte. A row of 8 is already a multiple of four, so it needs no
        // padding; another width might.
        for (int i = 0; i < 64; ++i)
            data.push_back(uint8_t(i % 16));
        const std::vector<uint8_t> stream = deflated(data);
        b.insert(b.end(), stream.begin(), stream.end());
        bodies.push_back(b);
    }
    {
        // Code 36 with the quarter-size level, format 5: 4 x 4 pixels of four bytes each, alpha
        // first.
        std::vector<uint8_t> b = { 4 | 16, 1, 0, 5 };
        put(b, 4, 2);
        put(b, 4, 2);
        std::vector<uint8_t> data;
        for (int i = 0; i < 16; ++i)
            data.insert(data.end(), { 0xFF, uint8_t(i * 16), 0x40, 0x20 });
        const std::vector<uint8_t> stream = deflated(data);
        b.insert(b.end(), stream.begin(), stream.end());
        bodies.push_back(b);
    }
    // Names follow the order in bodies, seed0.rec to seed10.rec, so an insertion in the middle
    // renames the later ones.
    int n = 0;
    for (const auto& body : bodies)
        save(folder / ("seed" + std::to_string(n++) + ".rec"), body);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    const std::filesystem::path root(argv[1]);
    for (const char* kind : { "png", "gif", "jpeg", "records" })
        std::filesystem::create_directories(root / kind);
    saveRecords(root / "records");

    struct PngCase {
        int colourType, depth;
        bool interlaced;
    };
    const PngCase pngCases[] = { { 0, 1, false }, { 0, 16, true }, { 2, 8, false }, { 2, 16, true },
        { 3, 4, false }, { 3, 8, true }, { 4, 8, false }, { 6, 8, true }, { 6, 16, false } };
    // The index also seeds the generator, becomes the control byte and decides on the gamma.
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
        // Values below 64 keep palette indices in range: at depth 4 both halves of a byte stay
        // under 16, at depth 8 the table has 256 entries.
        for (auto& b : spec.rows)
            b = uint8_t(random() % 64);
        if (c.colourType == 3) {
            // Three bytes for each of 2^depth entries: 48 at depth 4, 768 at depth 8.
            spec.paletteRgb.resize(size_t(3) << c.depth);
            for (auto& b : spec.paletteRgb)
                b = uint8_t(random());
            // Shorter than the palette on purpose of the format: entry 0 is transparent, entry 1
            // partly so, and entries without a value count as opaque.
            spec.trnsAlpha = { 0, 90 };
        }
        if (c.colourType == 2)
            spec.trnsRgb[0] = spec.trnsRgb[1] = spec.trnsRgb[2] = 3;
        if (c.colourType == 0)
            spec.trnsGrey = 1;
        // gAMA holds the value times 100,000, so 45455 is about 1/2.2. Odd cases carry it, and
        // their odd control byte also selects movie version 13 in the PNG target.
        spec.gamma = n % 2 ? 45455 : 0;
        save(root / "png" / ("seed" + std::to_string(n) + ".png"),
            withControl(uint8_t(n), writePngWithOracle(spec)));
        ++n;
    }

    // No control byte here, because the GIF target decodes from the first byte on.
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
    // The control byte is n * 5, which steps both two-bit fields together: 0, 5, 10 and 15 give
    // scales 1/1, 1/2, 1/4 and 1/8 with deblocking 0, 256, 1024 and 0; 20 gives 1/1 with 256.
    n = 0;
    for (const JpegCase& c : jpegCases) {
        JpegImageSpec spec;
        spec.width = 24;
        // One row more than two 8-row blocks, so the last block row is only partly image.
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
