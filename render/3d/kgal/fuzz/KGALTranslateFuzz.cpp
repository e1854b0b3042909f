// render/3d/kgal/fuzz/KGALTranslateFuzz.cpp: any bytes as one program;
// what the validator accepts at some profile level is rewritten and
// translated for each device kind the translation tells apart, and must
// come out as a main function. The default device's text is linked by the
// system's driver beside a fixed partner program: it links, or the refusal
// carries the driver's log.
#include "platform/ios/gl/EAGLContext.h"
#include "render/3d/kgal/KGALTranslator.h"
#include "render/3d/kgal/KGALValidator.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

void appendMov(std::vector<uint8_t>& out, uint8_t destType, uint8_t destNumber, uint8_t sourceType)
{
    const uint8_t token[24] = { 0, 0, 0, 0, destNumber, 0, 15, destType, 0, 0, 0, 0xE4, sourceType };
    out.insert(out.end(), token, token + 24);
}

// The partner of a fragment program writes every varying; that of a vertex
// program reads none.
std::vector<uint8_t> partnerOf(int32_t shader)
{
    std::vector<uint8_t> program = { 0xA0, 1, 0, 0, 0, 0xA1, uint8_t(shader == 0 ? 1 : 0) };
    if (shader == 0) {
        appendMov(program, 3, 0, 1);
    } else {
        appendMov(program, 3, 0, 0);
        for (uint8_t v = 0; v < 10; ++v)
            appendMov(program, 4, v, 0);
    }
    return program;
}

EAGLContext* driver()
{
    static std::unique_ptr<EAGLContext> context = [] {
        std::unique_ptr<EAGLContext> made = EAGLContext::create(EAGLContext::kAPI2);
        if (made)
            EAGLContext::setCurrentContext(made.get());
        return made;
    }();
    return context.get();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    bool accepted = false;
    for (int32_t level = 0; level <= 5 && !accepted; ++level) {
        kgal::KGALValidationResult result;
        accepted = kgal::KGALValidator::validate(data, size, false, level, result, nullptr, "vertex");
    }
    if (!accepted)
        return 0;
    const struct {
        const char* vendor;
        const char* renderer;
        bool alpha;
        int32_t esLevel;
    } devices[] = {
        { nullptr, nullptr, false, 2 },
        { nullptr, nullptr, true, 3 },
        { "NVIDIA Corporation", "NVIDIA Tegra", false, 2 },
        { "Qualcomm", "Adreno (TM) 330", true, 3 },
    };
    const int32_t shader = data[6];
    for (const auto& device : devices) {
        kgal::KGALProgramUsage usage;
        kgal::analyzeProgram(data, size, usage);
        GLSLProgramBuilder builder;
        if (!kgal::translateKGAL(builder, shader, data, size, usage, device.vendor, device.renderer,
                device.alpha, device.esLevel))
            continue;
        if (builder.sourceOf(shader).find("void main() {\n") == std::string::npos)
            std::abort();
        if (device.vendor || device.alpha || !driver())
            continue;
        const std::vector<uint8_t> partner = partnerOf(shader);
        kgal::KGALProgramUsage partnerUsage;
        kgal::analyzeProgram(partner.data(), partner.size(), partnerUsage);
        kgal::translateKGAL(
            builder, 1 - shader, partner.data(), partner.size(), partnerUsage, nullptr, nullptr, false, 2);
        if (!builder.link() && builder.diagnosticText().empty())
            std::abort();
    }
    return 0;
}
