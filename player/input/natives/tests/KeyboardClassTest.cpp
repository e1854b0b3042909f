// player/input/natives/tests/KeyboardClassTest.cpp: the Keyboard class's
// constants and the key-name array its initialiser builds.
#include "gen/platform/Keyboard.h"
#include "gen/platform/PlatformBlock.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"

namespace tvmplus::player_vm_test {
namespace {

class KeyboardClassTest : public PlayerCoreFixture {
protected:
    Atom staticOf(ClassClosure* type, const char* name)
    {
        return toplevel->getPublicProperty(type->toAtom(), str(name));
    }
    PlayerToplevel* toplevel = newToplevel();
};

TEST_F(KeyboardClassTest, ConstantsAndTheKeyNames)
{
    ClassClosure* type = toplevel->platformClass(platformlib::classes::Keyboard);
    const struct {
        const char* name;
        double code;
    } codes[] = { { "NUMBER_0", 48 }, { "Z", 90 }, { "QUOTE", 222 }, { "F15", 126 },
        { "NUMPAD_SUBTRACT", 109 }, { "UP", 38 }, { "RED", 16777216 }, { "PLAY_PAUSE", 16777248 } };
    for (const auto& c : codes)
        EXPECT_EQ(core()->atomToNumber(staticOf(type, c.name)), c.code) << c.name;
    EXPECT_EQ(text(staticOf(type, "KEYNAME_PAGEDOWN")), "PgDn");
    Atom modeSwitch = staticOf(type, "STRING_MODESWITCH");
    ASSERT_TRUE(atomIsString(modeSwitch));
    EXPECT_EQ(atomPointer<String>(modeSwitch)->length(), 1);
    EXPECT_EQ(atomPointer<String>(modeSwitch)->charCodeAt(0), 0xF747u);

    Atom names = staticOf(type, "CharCodeStrings");
    ASSERT_TRUE(atomIsObject(names));
    auto* array = atomPointer<ScriptObject>(names);
    EXPECT_EQ(core()->atomToNumber(toplevel->getPublicProperty(names, str("length"))), 73);
    EXPECT_EQ(text(toplevel->getPublicProperty(array->toAtom(), str("0"))), "Up");
    EXPECT_EQ(text(toplevel->getPublicProperty(array->toAtom(), str("72"))), "PlayPause");

    Atom argv[1] = { type->toAtom() };
    try {
        type->construct(0, argv);
        ADD_FAILURE() << "a Keyboard was made";
    } catch (const ScriptException& e) {
        EXPECT_EQ(errorIdOf(e), 2012);
    }
}

} // namespace
} // namespace tvmplus::player_vm_test
