// render/bitmap/codecs/tests/PngOracle.cpp
#include "render/bitmap/codecs/tests/oracle/PngOracle.h"

#include <png.h>

#include <cstring>

namespace {

// Writes PNG files from a spec with libpng and reads files back as 8-bit RGBA, all in memory. The
// callbacks reach their vector or Reader through libpng's io pointer. Errors raised by libpng jump
// to the setjmp in the writer or reader, which destroys the structs and returns an empty vector or
// ok as false. premultiplyLikeDecoder turns an RGBA pixel into a premultiplied ARGB word.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Passed in place of null, for which libpng would install a default flush that treats the io
// pointer as a FILE.
void noFlush(png_structp)
{
}

struct Reader {
    const std::vector<uint8_t>* file;
    size_t position;
};

void readBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // The callback cannot return a short count, so running out is raised as an error. png_error
    // does not return, and the copy is not reached.
    if (r->position + length > r->file->size())
        png_error(png, "short");
    std::memcpy(data, r->file->data() + r->position, length);
    r->position += length;
}

void quietWarning(png_structp, png_const_charp)
{
}

// Samples per pixel; grey (0) and palette (3) both fall to the default of one.
int channels(int colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

} // namespace

size_t packedRowBytes(int width, int colourType, int depth)
{
    // Rounds the bits up to whole bytes: 3 grey pixels of 4 bits are 12 bits, and (12 + 7) / 8
    // gives 2.
    return (size_t(width) * channels(colourType) * depth + 7) / 8;
}

std::vector<uint8_t> writePngWithOracle(const PngImageSpec& spec)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_buffer_size(png, spec.idatSize);
    png_set_compression_level(png, spec.level);
    // A negative value leaves the choice of filters to libpng.
    if (spec.filters >= 0)
        png_set_filter(png, 0, spec.filters);
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colourType,
        spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    if (!spec.paletteRgb.empty()) {
        std::vector<png_color> palette(spec.paletteRgb.size() / 3);
        for (size_t j = 0; j < palette.size(); ++j)
            palette[j] = { spec.paletteRgb[3 * j], spec.paletteRgb[3 * j + 1], spec.paletteRgb[3 * j + 2] };
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    if (!spec.trnsAlpha.empty())
        png_set_tRNS(png, info, spec.trnsAlpha.data(), int(spec.trnsAlpha.size()), nullptr);
    // Either a grey or a red value of 0 or more asks for a colour key; components left negative
    // are written as 0.
    if (spec.trnsGrey >= 0 || spec.trnsRgb[0] >= 0) {
        png_color_16 key {};
        key.gray = png_uint_16(spec.trnsGrey < 0 ? 0 : spec.trnsGrey);
        key.red = png_uint_16(spec.trnsRgb[0] < 0 ? 0 : spec.trnsRgb[0]);
        key.green = png_uint_16(spec.trnsRgb[1] < 0 ? 0 : spec.trnsRgb[1]);
        key.blue = png_uint_16(spec.trnsRgb[2] < 0 ? 0 : spec.trnsRgb[2]);
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    if (spec.gamma)
        png_set_gAMA_fixed(png, info, png_fixed_point(spec.gamma));
    // Writes the chunks that precede the image data, so the palette, transparency and gamma must
    // be set by now.
    png_write_info(png, info);
    const size_t rowBytes = packedRowBytes(spec.width, spec.colourType, spec.depth);
    std::vector<png_bytep> rows(size_t(spec.height));
    // spec.rows must hold height rows of rowBytes each, packed without gaps. Full rows are enough
    // for interlaced files too, as png_write_image makes the passes itself.
    for (int y = 0; y < spec.height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(spec.rows.data() + rowBytes * size_t(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

OracleImage readPngWithOracle(const std::vector<uint8_t>& file)
{
    OracleImage image;
    Reader reader { &file, 0 };
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, quietWarning);
    png_infop info = png_create_info_struct(png);
    // Declared ahead of the setjmp, so its destructor still runs after an error.
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image.ok = false;
        return image;
    }
    png_set_read_fn(png, &reader, readBytes);
    png_read_info(png, info);
    image.width = int(png_get_image_width(png, info));
    image.height = int(png_get_image_height(png, info));
    // Read before the transformations are applied, so type and depth describe the file and not the
    // rgba buffer.
    image.colourType = png_get_color_type(png, info);
    image.depth = png_get_bit_depth(png, info);
    // Together these calls bring every type to four bytes a pixel: 16-bit samples are cut to 8,
    // palettes, small depths and transparency are expanded, grey becomes RGB, and 0xFF is added
    // where there is no alpha.
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Makes the requested transformations take effect on the row layout; the row pointers below
    // count on four bytes a pixel.
    png_read_update_info(png, info);
    image.rgba.assign(size_t(image.width) * size_t(image.height) * 4, 0);
    rows.resize(size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[size_t(y)] = image.rgba.data() + size_t(y) * size_t(image.width) * 4;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    image.ok = true;
    return image;
}

uint32_t premultiplyLikeDecoder(const uint8_t* rgba)
{
    const uint32_t a = rgba[3];
    if (a == 0)
        return 0;
    uint32_t r = rgba[0], g = rgba[1], b = rgba[2];
    // Opaque pixels skip the scaling because the shift divides by 256: 255 * 255 >> 8 would give
    // 254. With alpha 128, a 255 becomes 127.
    if (a != 255) {
        r = (r * a) >> 8;
        g = (g * a) >> 8;
        b = (b * a) >> 8;
    }
    return a << 24 | r << 16 | g << 8 | b;
}
