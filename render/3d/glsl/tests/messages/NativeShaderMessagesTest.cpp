// The messages the native-limit errors raise, from the player's table.
#include "player/core/vm/PlayerErrorMessages.h"
#include "render/3d/glsl/NativeShaderLimits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Looks up seven native-limit error ids in the player's message table and compares the stored text
// with the expected template, character for character. Each row of the local table pairs an id
// with its text, and one loop checks the rows in turn. The templates are compared with their
// placeholders unfilled, and the order matters: %3, the detected count, comes before %2, the
// limit, and %1, the program.
TEST(NativeShaderMessages, EachLimitErrorHasItsText)
{
    const struct {
        int32_t error;
        const char* text;
    } cases[] = {
        { kTooManyInstructions,
            "Too many instructions used in native shader. Detected %3 but can only support %2 for %1 "
            "program." },
        { kTooManyALUInstructions,
            "Too many ALU instructions in native shader. Detected %3 but can only support %2 for %1 "
            "program." },
        { kTooManyTextureInstructions,
            "Too many texture instructions in native shader. Detected %3 but can only support %2 for %1 "
            "program." },
        { kTooManyConstants,
            "Too many constants used in native shader. Detected %3 but can only support %2 for %1 program." },
        { kTooManyTemporaries,
            "Too many temporary registers used in native shader. Detected %3 but can only support %2 for %1 "
            "program." },
        { kTooManyVaryings,
            "Too many varying registers used in native shader. Detected %3 but can only support %2 for %1 "
            "program." },
        { kTooManyIndirectReads,
            "Too many indirect texture reads in native shader. Detected %3 but can only support %2 for %1 "
            "program." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const char* text = tvmplus::findPlayerErrorMessage(c.error, 0);
        // Must stop the test rather than only record a failure: building a std::string from a null
        // pointer below would be undefined. The rows after a missing id are then not checked.
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), c.text);
    }
}

} // namespace
