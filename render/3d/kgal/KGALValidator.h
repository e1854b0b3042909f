// render/3d/kgal/KGALValidator.h
//
// KGALValidator: checks a KGAL program before anything reads it: its
// header, then each token's opcode, operands, destination, blocks and
// samplers against the limits row of its version and profile level, in a
// fixed order, stopping at the first failure (recorded in the result and
// raised through its context unless it defers). The relaxed internal mode
// accepts the internal register types and skips the token limit, for the
// streams the rewriting pass makes. Programs are never changed.
#pragma once

#include "render/3d/kgal/KGALValidationResult.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kgal {

class KGALValidator {
public:
    // programTypeText becomes %1 of the messages ("vertex", "fragment").
    static bool validate(const uint8_t* bytes, size_t length, bool internal, int32_t profileLevel,
        KGALValidationResult& result, KGALErrorContext* context, const std::string& programTypeText);
};

} // namespace kgal
