// render/3d/kgal/fuzz/KGALTranslateFuzz.cpp: any bytes as one program;
// what the validator accepts at some profile level is rewritten and
// translated for each device kind the translation tells apart (no driver:
// the text only), and must come out as a main function.
#include "render/3d/kgal/KGALTranslator.h"
#include "render/3d/kgal/KGALValidator.h"

#include <cstdlib>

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
    }
    return 0;
}
