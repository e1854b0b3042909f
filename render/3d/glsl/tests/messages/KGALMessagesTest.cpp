// The messages the KGAL checks raise, from the player's table: each id has
// its own text, with the placeholders its kind fills.
#include "player/core/vm/PlayerErrorMessages.h"
#include "render/3d/kgal/KGALErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(KGALMessages, EveryCheckHasItsOwnText)
{
    for (int32_t id : kgal::kKGALErrorIds) {
        SCOPED_TRACE(id);
        const char* text = tvmplus::findPlayerErrorMessage(id, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_NE(std::string(text), "The 3D operation could not be completed.");
    }
    EXPECT_EQ(std::string(tvmplus::findPlayerErrorMessage(kgal::kKGALBadVersion, 0)),
        "KGAL validation failed: Bad KGAL version for %1 program. Current version is %2.");
    EXPECT_EQ(std::string(tvmplus::findPlayerErrorMessage(kgal::kKGALOutputMask, 0)),
        "The output color register can not use a write mask. All components must be written.");
}

} // namespace
