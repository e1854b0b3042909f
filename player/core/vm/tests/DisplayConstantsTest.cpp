// player/core/vm/tests/DisplayConstantsTest.cpp: the display package's
// constant classes hold their strings in declaration order, and the blend
// mode names are the display list's.
#include "gen/platform/BlendMode.h"
#include "gen/platform/ColorCorrection.h"
#include "gen/platform/ColorCorrectionSupport.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/display/BlendMode.h"

#include <set>
#include <string>
#include <vector>

namespace tvmplus::player_vm_test {
namespace {

namespace classes = platformlib::classes;

// Reads the display constant classes' strings straight from the slots of their class objects and
// checks them against fixed lists. The fixture supplies the toplevel, from which the helper
// fetches a class by number and walks its slots as an array of string pointers. The blend mode
// list is then checked a second time, as a set, against the names the display list gives its own
// codes, so the two tables cannot drift apart.
class DisplayConstantsTest : public PlayerCoreFixture {
protected:
    DisplayConstantsTest()
        : toplevel(newToplevel())
    {
    }

    // The class's string slots in slot order.
    template <class Slots, class Access> std::vector<std::string> strings(int32_t number)
    {
        ScriptObject* cls = toplevel->platformClass(number);
        // The slots start slotOffset() bytes into the class object. Reading them as an array holds
        // only while Slots contains nothing but String pointers, because the count below is
        // sizeof(Slots) divided by the pointer size.
        const auto* slots = reinterpret_cast<const String* const*>(
            reinterpret_cast<const char*>(cls) + Access::slotOffset());
        std::vector<std::string> out;
        // An unset slot is reported as "(null)", so it shows up as a mismatch in the list and
        // textOf never receives a null pointer.
        for (size_t i = 0; i < sizeof(Slots) / sizeof(String*); ++i)
            out.push_back(slots[i] ? textOf(slots[i]) : std::string("(null)"));
        return out;
    }

    PlayerToplevel* toplevel;
};

TEST_F(DisplayConstantsTest, TheConstantClassesHoldTheirStringsInDeclarationOrder)
{
    const std::vector<std::string> blend
        = strings<platformlib::BlendModeClassSlots, platformlib::BlendModeClassSlotsAccess<>>(
            classes::BlendMode);
    EXPECT_EQ(blend,
        (std::vector<std::string> { "normal", "layer", "multiply", "screen", "lighten", "darken", "add",
            "subtract", "difference", "invert", "overlay", "hardlight", "alpha", "erase", "shader" }));
    const std::vector<std::string> correction
        = strings<platformlib::ColorCorrectionClassSlots, platformlib::ColorCorrectionClassSlotsAccess<>>(
            classes::ColorCorrection);
    EXPECT_EQ(correction, (std::vector<std::string> { "default", "on", "off" }));
    const std::vector<std::string> support = strings<platformlib::ColorCorrectionSupportClassSlots,
        platformlib::ColorCorrectionSupportClassSlotsAccess<>>(classes::ColorCorrectionSupport);
    EXPECT_EQ(support, (std::vector<std::string> { "unsupported", "defaultOn", "defaultOff" }));

    // The script class names exactly the modes the display list numbers 1
    // to 15 (code 0, "opaque", has no constant).
    std::set<std::string> named;
    for (int code = 1; code < kBlendModeCount; ++code)
        named.insert(blendModeName(code));
    // Comparing sets leaves the order of the codes out of it; the script's own order is already
    // pinned by the first list above.
    EXPECT_EQ(std::set<std::string>(blend.begin(), blend.end()), named);
}

} // namespace
} // namespace tvmplus::player_vm_test
