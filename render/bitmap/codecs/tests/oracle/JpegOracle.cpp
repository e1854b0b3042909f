// render/bitmap/codecs/tests/JpegOracle.cpp
#include "render/bitmap/codecs/tests/oracle/JpegOracle.h"

#include <csetjmp>
#include <cstdlib>
#include <random>

namespace {

// Encodes synthetic images with libjpeg-turbo and decodes files with it to give tests their
// reference pixels. The writer makes samples from the spec and compresses them row by row into
// memory. Both readers share decodeWithOracle, and readJpegWithOracle then turns its samples into
// ARGB words. Library errors leave through a longjmp to the setjmp of the running function, which
// cleans up and reports an empty vector or ok as false.
struct Jumper {
    // Must stay the first member: the library only knows this part, and jump casts its address
    // back to the whole Jumper.
    jpeg_error_mgr base;
    jmp_buf jump;
};

// The library requires that error_exit does not return, hence the longjmp.
void jump(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<Jumper*>(info->err)->jump, 1);
}

void quiet(j_common_ptr, int)
{
}

// The pixels of the test images: gradients with noise, so blocks differ.
std::vector<uint8_t> makeSamples(const JpegImageSpec& spec, int components)
{
    // A fixed seed and a fixed drawing order give the same image for the same spec.
    std::mt19937 random(spec.seed);
    std::vector<uint8_t> samples(size_t(spec.width) * spec.height * components);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            for (int k = 0; k < components; ++k)
                samples[(size_t(y) * spec.width + x) * components + k]
                    = uint8_t((x * (3 + k) + y * (5 - k) + int(random() % 24)) & 0xFF);
    return samples;
}

// Computes k * c / 255 without dividing by 255, for inputs of 0 to 255. With 255 and 255: 65025 +
// 254 + 1 = 65280, and the shift gives 255, so full values stay full.
uint32_t channel(uint32_t k, uint32_t c)
{
    const uint32_t kc = k * c;
    return (kc + kc / 256 + 1) >> 8;
}

} // namespace

std::vector<uint8_t> writeJpegWithOracle(const JpegImageSpec& spec)
{
    jpeg_compress_struct info {};
    Jumper error {};
    // Fills in all the default handlers, so the replacement of error_exit has to follow it.
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jump;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int components = spec.input == JCS_GRAYSCALE ? 1 : spec.input == JCS_CMYK ? 4 : 3;
    // Built before the setjmp, so a jump back does not skip its destructor.
    const std::vector<uint8_t> samples = makeSamples(spec, components);
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    // The library allocates the output and updates buffer and size through these pointers; the
    // caller frees it with free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(spec.width);
    info.image_height = JDIMENSION(spec.height);
    info.input_components = components;
    info.in_color_space = spec.input;
    // Relies on the input colour space set above, and resets the other parameters, so every choice
    // of the spec comes after it.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, spec.stored);
    jpeg_set_quality(&info, spec.quality, TRUE);
    // jpeg_set_colorspace writes sampling factors of its own, so these must be set later.
    info.comp_info[0].h_samp_factor = spec.hSampling;
    info.comp_info[0].v_samp_factor = spec.vSampling;
    info.restart_interval = unsigned(spec.restartInterval);
    if (spec.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // The library only reads the row, but its interface takes a non-const pointer.
        // next_scanline is advanced by the write call.
        JSAMPROW row = const_cast<JSAMPROW>(&samples[size_t(info.next_scanline) * spec.width * components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

namespace {

// libjpeg-turbo's decode at 1 / divisor into interleaved samples, in the
// stream's own colour space (ownSpace) or the library's default output.
RawJpeg decodeWithOracle(
    const std::vector<uint8_t>& file, unsigned divisor, bool ownSpace, J_COLOR_SPACE* space)
{
    RawJpeg image;
    jpeg_decompress_struct info {};
    Jumper error {};
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = jump;
    error.base.emit_message = quiet;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        image.ok = false;
        return image;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), (unsigned long)file.size());
    jpeg_read_header(&info, TRUE);
    info.scale_num = 8;
    // The scale is 8 / (8 * divisor): a divisor of 2 gives 8/16, and a 17-pixel width comes out as
    // 9, rounded up.
    info.scale_denom = 8 * divisor;
    // Reading the header sets both colour spaces, so this must sit between it and the start. With
    // the two equal, no conversion takes place.
    if (ownSpace)
        info.out_color_space = info.jpeg_color_space;
    jpeg_start_decompress(&info);
    *space = info.out_color_space;
    // The output size is known only once decompression has started, since it depends on the scale.
    image.width = info.output_width;
    image.height = info.output_height;
    image.components = uint32_t(info.output_components);
    image.samples.resize(size_t(image.width) * image.height * image.components);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = { &image.samples[size_t(info.output_scanline) * image.width * image.components] };
        jpeg_read_scanlines(&info, rows, 1);
    }
    // The tables belong to the decompressor and go with it, so they are copied before the destroy
    // call. An absent table leaves its vector empty.
    for (int t = 0; t < 2; ++t) {
        if (info.quant_tbl_ptrs[t]) {
            auto& table = t == 0 ? image.table0 : image.table1;
            table.assign(info.quant_tbl_ptrs[t]->quantval, info.quant_tbl_ptrs[t]->quantval + 64);
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    image.ok = true;
    return image;
}

} // namespace

OracleJpeg readJpegWithOracle(const std::vector<uint8_t>& file, unsigned divisor)
{
    J_COLOR_SPACE space = JCS_UNKNOWN;
    const RawJpeg raw = decodeWithOracle(file, divisor, false, &space);
    OracleJpeg image;
    image.ok = raw.ok;
    image.width = raw.width;
    image.height = raw.height;
    image.argb.resize(size_t(raw.width) * raw.height);
    for (size_t i = 0; raw.ok && i < image.argb.size(); ++i) {
        // Grey is spread over three channels and RGB is packed as it is. Otherwise a pixel has
        // four samples, and each of the first three is scaled by the fourth: 200 with 128 gives
        // 100.
        const uint8_t* p = &raw.samples[i * raw.components];
        if (space == JCS_GRAYSCALE)
            image.argb[i] = 0xFF000000u | uint32_t(p[0]) * 0x010101u;
        else if (space == JCS_RGB)
            image.argb[i] = 0xFF000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        else
            image.argb[i]
                = 0xFF000000u | channel(p[3], p[0]) << 16 | channel(p[3], p[1]) << 8 | channel(p[3], p[2]);
    }
    return image;
}

RawJpeg readRawJpegWithOracle(const std::vector<uint8_t>& file, unsigned divisor)
{
    J_COLOR_SPACE space = JCS_UNKNOWN;
    return decodeWithOracle(file, divisor, true, &space);
}
