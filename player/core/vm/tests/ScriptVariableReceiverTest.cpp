// player/core/vm/tests/ScriptVariableReceiverTest.cpp: decoded URL
// variables become public string properties of a script object.
#include "player/core/vm/ScriptVariableReceiver.h"

#include "gen/builtin/BuiltinBlock.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {
namespace {

// Decodes a URL-encoded string through a ScriptVariableReceiver aimed at a fresh script object,
// then reads each name back as a public property. A legacy object is passed to the decoder as
// well, but only the script object is checked.
class ScriptVariableReceiverTest : public PlayerCoreFixture {
protected:
    ScriptVariableReceiverTest()
        : PlayerCoreFixture(true)
        , toplevel(newToplevel())
    {
    }
    PlayerToplevel* toplevel;
};

TEST_F(ScriptVariableReceiverTest, PairsBecomePublicStringProperties)
{
    // Slot 0 is the receiver and isn't counted, hence an argument count of 0 with an array of one.
    Atom none[1] = { kNullObjectAtom };
    ScriptObject* object
        = atomPointer<ScriptObject>(toplevel->builtinClass(builtinlib::classes::Object)->construct(0, none));
    keep(object);
    LegacyScriptObject* legacy = player()->newLegacyObject(0);
    ScriptVariableReceiver receiver(toplevel, object->toAtom());
    player()->decodeVariables(
        legacy, "a=1&name=%C3%A9t%C3%A9&b=two+words", false, 10, true, false, &receiver, false);
    // %C3%A9 has to arrive as the two UTF-8 bytes of one character, and the plus sign as a space.
    const struct {
        const char* name;
        const char* value;
    } cases[] = { { "a", "1" }, { "name", "\xC3\xA9t\xC3\xA9" }, { "b", "two words" } };
    for (const auto& c : cases) {
        const Atom value = toplevel->getPublicProperty(object->toAtom(), str(c.name));
        ASSERT_TRUE(atomIsString(value)) << c.name;
        EXPECT_EQ(text(value), c.value);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
