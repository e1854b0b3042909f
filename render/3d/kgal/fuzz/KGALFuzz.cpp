// render/3d/kgal/fuzz/KGALFuzz.cpp: any bytes as a vertex and a fragment
// program (split at the first byte's value) through validation at every
// profile level, usage, linkage and every caller's rewriting; each refusal
// must be one of the checks' ids, and every rewritten stream must analyse.
// An accepted program's native build on both small profiles ends in its
// end token and is measured within the stream.
#include "render/3d/kgal/KGALErrors.h"
#include "render/3d/kgal/KGALProgramBuilder.h"
#include "render/3d/kgal/KGALProgramUsage.h"
#include "render/3d/kgal/KGALRewriter.h"
#include "render/3d/kgal/KGALValidator.h"

#include <cstdlib>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool validated(const std::vector<uint8_t>& bytes, int32_t level, bool internal)
{
    kgal::KGALValidationResult result;
    const bool ok = kgal::KGALValidator::validate(
        bytes.data(), bytes.size(), internal, level, result, nullptr, "vertex");
    check(ok || kgal::isKGALError(result.id));
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 0x10000)
        return 0;
    const size_t split = std::min<size_t>(size - 1, data[0] * 8u);
    const std::vector<uint8_t> vertex(data + 1, data + 1 + split);
    const std::vector<uint8_t> fragment(data + 1 + split, data + size);
    static constexpr uint64_t kFlagWords[]
        = { 0x20009, 0x40020009, 0x9, 0x40000009, 0x7B34370, 0x87B34370, 0x1B31DD321B, 0x1B39DD321B };
    bool accepted[2] = { false, false };
    for (int32_t level = 0; level <= 5; ++level) {
        accepted[0] = validated(vertex, level, false);
        accepted[1] = validated(fragment, level, false);
        validated(vertex, level, true);
    }
    kgal::KGALProgramUsage vertexUsage, fragmentUsage;
    kgal::analyzeProgram(vertex.data(), vertex.size(), vertexUsage);
    kgal::analyzeProgram(fragment.data(), fragment.size(), fragmentUsage);
    kgal::KGALValidationResult linkage;
    if (!kgal::checkLinkage(fragmentUsage, vertexUsage, linkage, nullptr))
        check(kgal::isKGALError(linkage.id));
    const std::vector<uint8_t>* programs[2] = { &vertex, &fragment };
    for (int i = 0; i < 2; ++i) {
        if (!accepted[i])
            continue;
        for (uint64_t flags : kFlagWords) {
            kgal::KGALProgramUsage usage;
            kgal::analyzeProgram(programs[i]->data(), programs[i]->size(), usage);
            std::vector<uint8_t> out;
            if (kgal::rewriteTokens(programs[i]->data(), programs[i]->size(), flags, out, usage)
                && !out.empty()) {
                check(validated(out, 5, true));
                kgal::analyzeProgram(out.data(), out.size(), usage);
            }
        }
        for (bool constrained : { true, false }) {
            kgal::KGALProgramUsage usage;
            kgal::analyzeProgram(programs[i]->data(), programs[i]->size(), usage);
            kgal::KGALProgramBuilder builder(constrained);
            if (!builder.build(i, programs[i]->data(), programs[i]->size(), usage))
                continue;
            const NativeTokenBuffer& tokens = builder.tokens();
            check(tokens.count() >= 2 && tokens.words()[tokens.count() - 1] == 0xFFFF);
            check(builder.stats().instructions >= 0 && builder.stats().temporaries <= 2048);
        }
    }
    return 0;
}
