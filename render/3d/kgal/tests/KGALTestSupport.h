// render/3d/kgal/tests/KGALTestSupport.h: programs from assembler text and
// a context that records the errors raised.
#pragma once

#include "render/3d/kgal/KGALValidationResult.h"
#include "render/3d/kgal/KGALValidator.h"
#include "tools/kgal/KGALAssembler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kgaltest {

// A text that does not assemble fails the running test with the assembler's message, but the test
// goes on with whatever bytes there are.
inline std::vector<uint8_t> program(const std::string& text)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(kgal::assembleKGAL(text, bytes, error)) << error;
    return bytes;
}

// Keeps every id, so that a second error for one program is noticed, but only the latest
// arguments.
struct RecordingContext : kgal::KGALErrorContext {
    void raiseError(int32_t id, const std::vector<std::string>& args) override
    {
        ids.push_back(id);
        lastArgs = args;
    }
    std::vector<int32_t> ids;
    std::vector<std::string> lastArgs;
};

// The id raised (0: accepted) and its arguments.
struct Outcome {
    int32_t id = 0;
    std::vector<std::string> args;
};

inline Outcome validate(const std::vector<uint8_t>& bytes, int32_t profileLevel = 5, bool internal = false)
{
    RecordingContext context;
    kgal::KGALValidationResult result(&context);
    // Byte 6 is the stage; a program too short to have one is named a vertex program.
    const bool accepted = kgal::KGALValidator::validate(bytes.data(), bytes.size(), internal, profileLevel,
        result, &context, bytes.size() > 6 && bytes[6] ? "fragment" : "vertex");
    Outcome outcome;
    if (!accepted) {
        EXPECT_EQ(context.ids.size(), 1u) << "one error raised";
        // A refusal without an error becomes -1, since 0 would read as accepted.
        outcome.id = context.ids.empty() ? -1 : context.ids.front();
        outcome.args = context.lastArgs;
    } else {
        EXPECT_TRUE(context.ids.empty());
    }
    return outcome;
}

} // namespace kgaltest
