// render/bitmap/filters/natives/ShaderFilterRuntime.cpp: the shader
// filter's bands run by the pixel-shader interpreter. Slot 0 is the
// destination, slot 1 the source's bordered copy: the copy's column 1 is
// the source's column 0, so the input's origin is moved by one pixel and
// program coordinates stay in source pixels.
#include "render/bitmap/filters/natives/ShaderFilterRuntime.h"

#include "render/bitmap/filters/ShaderInterpreterHooks.h"
#include "render/software/drawing/ShaderInterpreter.h"
#include "render/software/drawing/ShaderPrograms.h"

#include <cstdint>

namespace tvmplus {

namespace {

// Runs a shader filter's compiled program over rectangular bands of an output image.
// installShaderFilterInterpreter registers the kInterpreter table, whose functions share one
// Context: buildContext creates it, bindOutput and bindInput attach images, run executes a band,
// and destroyContext ends it. The output has to be bound before run, which otherwise returns
// without drawing. CompiledShader keeps the ShaderCode alive for as long as the raw bytecode
// pointer in its base may be used.
struct CompiledShader final : PixelShaderProgram {
    std::shared_ptr<const ShaderCode> code;
};

struct Context {
    ShaderInterpreter* interpreter = nullptr;
    ShaderImage output;
};

// Images the descriptors can express: top-down rows, sizes in 16 bits.
bool describable(const ShaderImage& image)
{
    return image.base && image.rowBytes > 0 && image.rowBytes <= 0xFFFFFF && image.width > 0
        && image.width <= 0xFFFF && image.height > 0 && image.height <= 0xFFFF;
}

// An image that cannot be described gives a default descriptor instead of an error. The bounds
// checked first make the 16-bit casts below lossless.
ShaderImageDescriptor descriptorOf(const ShaderImage& image)
{
    ShaderImageDescriptor d;
    if (!describable(image))
        return d;
    d.width = uint16_t(image.width);
    d.height = uint16_t(image.height);
    d.format = shaderFormat(kShaderBytes, 4, uint32_t(image.rowBytes));
    d.pixels = image.base;
    return d;
}

// Null means there is no context to run or destroy, either because the program has no bytecode or
// because no interpreter could be made.
void* buildContext(void* runtimeContext, const PixelShaderProgram& program)
{
    const auto* code = static_cast<const ShaderCode*>(program.bytecode);
    if (!code)
        return nullptr;
    ShaderInterpreter* interpreter = createShaderInterpreters(
        runtimeContext, code->instructions.data(), code->instructions.size(), code->descriptors, false);
    return interpreter ? new Context { interpreter, {} } : nullptr;
}

void bindOutput(void* context, const ShaderImage& image)
{
    static_cast<Context*>(context)->output = image;
}

void bindInput(void* context, int32_t input, const ShaderImage& image)
{
    // Slot 0 belongs to the destination, so input 0 goes to slot 1. The last usable input is
    // kShaderSlots - 2; others are ignored.
    const int slot = input + 1;
    if (input < 0 || slot >= kShaderSlots)
        return;
    ShaderInterpreter* interpreter = static_cast<Context*>(context)->interpreter;
    interpreter->descriptor(slot) = descriptorOf(image);
    interpreter->slot(slot).origin = { 0.5f, 0.5f };
}

void run(void* context, const ShaderRun& run)
{
    Context* c = static_cast<Context*>(context);
    const ShaderImage& out = c->output;
    // The band must lie wholly inside the output. The sums are made in 64 bits so that a large
    // column plus columns cannot wrap and pass: column 100 with 50 columns is refused for a width
    // of 120.
    if (!describable(out) || run.column < 0 || run.row < 0 || run.columns <= 0 || run.rows <= 0
        || int64_t(run.column) + run.columns > out.width || int64_t(run.row) + run.rows > out.height)
        return;
    ShaderImage band = out;
    // Four bytes a pixel: with rowBytes 400, row 2 and column 3 start 812 bytes in. rowBytes
    // itself stays that of the whole image, so each row of the band steps over the pixels beside
    // it.
    band.base = out.base + run.row * out.rowBytes + ptrdiff_t(run.column) * 4;
    band.width = run.columns;
    band.height = run.rows;
    ShaderInterpreter* interpreter = c->interpreter;
    interpreter->descriptor(0) = descriptorOf(band);
    ShaderInputSlot& slot = interpreter->slot(0);
    slot.pixelStep = { 1, 0 };
    slot.rowStep = { 0, 1 };
    // x and y are the program's coordinates for the band's first pixel; column and row above only
    // choose where the result is stored.
    slot.startAt(float(run.x), float(run.y));
    interpreter->run(run.columns, run.rows, run.lanes);
}

void destroyContext(void* context)
{
    Context* c = static_cast<Context*>(context);
    // The interpreter goes first, since its only pointer here is inside the Context deleted next.
    destroyShaderCache(c->interpreter);
    delete c;
}

// The initializers are positional and must keep the order of the hook table's fields. The table is
// registered by address, so it has static storage.
const ShaderInterpreterHooks kInterpreter { buildContext, bindOutput, bindInput, run, destroyContext };

} // namespace

std::shared_ptr<const PixelShaderProgram> shaderFilterProgram(std::shared_ptr<const ShaderCode> code)
{
    if (!code)
        return nullptr;
    auto program = std::make_shared<CompiledShader>();
    // Taken before the move below, after which code would be null. The shared pointer returned
    // still destroys a CompiledShader, and so releases the code, although its type names the base.
    program->bytecode = code.get();
    program->code = std::move(code);
    return program;
}

void installShaderFilterInterpreter()
{
    setShaderInterpreterHooks(&kInterpreter);
}

} // namespace tvmplus
