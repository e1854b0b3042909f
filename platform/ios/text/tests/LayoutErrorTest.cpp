// platform/ios/text/tests/LayoutErrorTest.cpp: the font engine's error
// kinds raised as script errors with the player's messages.
#include <gtest/gtest.h>

#include "text/classic/natives/tests/TextClassFixture.h"
#include "text/engine/TextLayoutContext.h"

namespace tvmplus::player_vm_test {
namespace {

class LayoutErrorTest : public TextClassFixture { };

TEST_F(LayoutErrorTest, EngineErrorsRaiseOutOfMemoryOrALayoutError)
{
    EXPECT_EQ(raised([&] { reportLayoutError(toplevel, 0x1A00); }), 0);
    EXPECT_EQ(raised([&] { reportLayoutError(toplevel, 0x1A01); }), 1000);
    EXPECT_EQ(lastMessage, "The system is out of memory.");
    EXPECT_EQ(raised([&] { reportLayoutError(toplevel, 0x1A03); }), 2161);
    EXPECT_EQ(lastMessage, "An internal error occured while laying out the text.");
}

} // namespace
} // namespace tvmplus::player_vm_test
