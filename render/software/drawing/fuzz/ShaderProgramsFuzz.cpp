// render/software/drawing/fuzz/ShaderProgramsFuzz.cpp: a byte string as a
// pixel-shader program (opcodes near the instruction set, register numbers
// around the program's, the constants and just past them, slot numbers up
// to 17) and a set-up of the output and two inputs (sizes, formats, row
// strides, streamed and constant flags, coordinates), run over a small
// image with the lane count the input picks, then once more on a clone.
// A program either fails its check or runs; nothing may crash, hang or
// touch memory outside the images it was given.
#include "render/software/drawing/ShaderInterpreter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace tvmplus;

struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint8_t byte() { return at < size ? data[at++] : 0; }
    int32_t word()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return int32_t(v);
    }
    bool more() const { return at < size; }
};

const uint8_t kOpcodes[] = { 0, 1, 4, 7, 8, 11, 19, 25, 29, 33, 40, 48, 51, 54, 56, 61, 0x81, 0x82, 0x82,
    0x83, 0x84, 0x84, 0x85, 0x86, 0x87, 0x87, 0x88, 0x89, 0x89, 0x8a, 0x8b, 0x8b, 0x8c };

// A register number near the interesting ranges of a program of n.
int32_t registerNear(uint8_t b, int32_t n)
{
    switch (b >> 6) {
    case 0:
        return int32_t(b & 63) % (n + 2);
    case 1:
        return n + 118 + int32_t(b & 15);
    case 2:
        return n - 4 + int32_t(b & 7);
    default:
        return int32_t(int8_t(b << 2)) * 1000;
    }
}

// One image of up to 6 x 6 pixels with a stride the input may shrink.
struct Image {
    std::vector<uint8_t> bytes;
    ShaderImageDescriptor descriptor;
};

void makeImage(Reader& in, Image& image)
{
    const uint8_t shape = in.byte(), format = in.byte();
    const uint32_t w = shape & 7, h = (shape >> 3) & 7;
    const uint32_t type = format & 3, channels = (format >> 2) & 7;
    const uint32_t pixel = uint32_t(shaderPixelBytes(shaderFormat(type, channels, 0)));
    uint32_t stride = w * pixel;
    if (format & 0x20)
        stride = stride > 4 ? stride - 4 : 0;
    image.bytes.assign(size_t(stride) * h + 1, 0);
    for (size_t i = 0; i < image.bytes.size(); ++i)
        image.bytes[i] = uint8_t(i * 37 + format);
    image.descriptor.width = uint16_t(w);
    image.descriptor.height = uint16_t(h);
    image.descriptor.format = shaderFormat(type, channels, stride);
    // Exactly the bytes the descriptor covers (the one spare byte stays
    // past the end so a null pointer is never formed).
    image.descriptor.pixels = (format & 0x40) ? nullptr : image.bytes.data();
}

void setUp(Reader& in, ShaderInterpreter* interpreter, Image* images)
{
    for (int k = 0; k < 3; ++k) {
        interpreter->descriptor(k) = images[k].descriptor;
        ShaderInputSlot& slot = interpreter->slot(k);
        const uint8_t flags = in.byte();
        slot.flags = k == 0 ? 0 : flags & (kSlotStreamed | kSlotConstant);
        slot.pixelStep = { float(int8_t(in.byte())) / 16, float(int8_t(in.byte())) / 16 };
        slot.rowStep = { 0, 1 };
        slot.startAt(float(int8_t(in.byte())) / 4, float(int8_t(in.byte())) / 4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Reader in { data, size };
    const int32_t n = in.byte() & 31;
    const int32_t width = 1 + (in.byte() & 7), rows = 1 + (in.byte() & 3), lanes = in.byte() % 6;
    Image images[3];
    for (Image& image : images)
        makeImage(in, image);
    const uint8_t setupStart = uint8_t(in.at);
    in.at += 15; // the slot set-up bytes, read after the program is built
    std::vector<ShaderInstruction> program(1);
    while (in.more() && program.size() < 48) {
        const uint8_t pick = in.byte();
        ShaderInstruction i;
        const uint8_t opcode = pick < sizeof kOpcodes ? kOpcodes[pick] : pick;
        i.op = uint32_t(opcode) | uint32_t(in.byte()) << 8 | uint32_t(in.byte() & 15) << 16
            | uint32_t(in.byte() % 18) << 24;
        i.d = registerNear(in.byte(), n);
        i.s = opcode == kShaderIf ? int32_t(in.byte() & 7) : registerNear(in.byte(), n);
        i.t = registerNear(in.byte(), n);
        i.u = (pick & 1) ? in.word() : registerNear(in.byte(), n);
        program.push_back(i);
    }
    program[0] = shaderInstruction(kShaderHeader, int32_t(program.size()), 4, n);
    ShaderInterpreter* set = createShaderInterpreters(nullptr, program.data(), program.size(), nullptr, true);
    if (!set)
        return 0;
    Reader setup { data, size, setupStart };
    setUp(setup, set, images);
    std::atomic<int32_t> progress { 0 };
    set->setProgress(&progress);
    set->run(width, rows, lanes);
    // A clone starts from a copy of the slots; run it over the same images.
    Reader again { data, size, setupStart };
    setUp(again, set, images);
    if (ShaderInterpreter* clone = set->selectClone(1 + (size & 7)))
        clone->run(width, rows, lanes == 0 ? 4 : lanes);
    destroyShaderCache(set);
    return 0;
}
