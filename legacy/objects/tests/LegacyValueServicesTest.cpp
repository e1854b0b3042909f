// legacy/objects/tests/LegacyValueServicesTest.cpp: class names for the
// debugger, numeric text, blend-mode values and load targets.
#include "legacy/objects/tests/LegacyFixture.h"

#include "legacy/objects/LegacyBlendMode.h"
#include "legacy/objects/LegacyValueServices.h"

#include <cmath>
#include <optional>
#include <string>

namespace {

class LegacyValueServicesTest : public LegacyFixture {
protected:
    // Hands the object straight to the player, so the test sees the same name a debugger would, as
    // a std::string that compares with plain literals.
    std::string className(LegacyScriptObject* o) { return text(player()->legacyClassName(o)); }
};

TEST_F(LegacyValueServicesTest, ClassNamesByKindFunctionAndConstructorPath)
{
    // Kinds 21, 39, 47 and 200 have no name of their own here and fall back to "Object", so an
    // unknown kind byte gives a name rather than a failure.
    const struct {
        uint8_t kind;
        const char* name;
    } kinds[] = { { 4, "Number" }, { 8, "Date" }, { 20, "SharedObjectData" }, { 21, "Object" },
        { 24, "QuorretPacket" }, { 36, "DisplacementMapFilter" }, { 39, "Object" }, { 40, "XMLSocket" },
        { 46, "LocalConnection" }, { 47, "Object" }, { 200, "Object" } };
    for (const auto& k : kinds) {
        LegacyScriptObject* o = newObject();
        // Only the kind byte changes on an otherwise plain object, so the name must come from the
        // kind and not from members or a constructor.
        o->setKind(k.kind);
        EXPECT_EQ(className(o), k.name) << int(k.kind);
    }
    // A plain object: "Function" when callable; "Object" when its
    // "__constructor__" is no object or stands nowhere under the global
    // object; else the dotted path of its holders.
    EXPECT_EQ(className(nativeFunction(objectNative)), "Function");
    LegacyScriptObject* plain = newObject();
    EXPECT_EQ(className(plain), "Object");
    plain->setMemberByName("__constructor__", number(3), 0);
    EXPECT_EQ(className(plain), "Object");
    // The constructor is now a real function, but nothing under the global object holds it yet, so
    // the name stays "Object" until the holders are linked below.
    LegacyScriptObject* cone = nativeFunction(objectNative);
    plain->setMemberByName("__constructor__", ScriptAtom::object(cone), 0);
    EXPECT_EQ(className(plain), "Object");
    LegacyScriptObject* parlour = newObject();
    LegacyScriptObject* menu = newObject();
    player()->getGlobalObject(true)->setMemberByName("parlour", ScriptAtom::object(parlour), 0);
    parlour->setMemberByName("menu", ScriptAtom::object(menu), 0);
    menu->setMemberByName("Cone", ScriptAtom::object(cone), 0);
    EXPECT_EQ(className(plain), "parlour.menu.Cone");
    // A cycle of holders ends the search.
    menu->setMemberByName("up", ScriptAtom::object(parlour), 0);
    // The holders now run global, parlour, menu, up and back to parlour. A search that followed
    // them without a stop would not return; the path found must also stay the same.
    EXPECT_EQ(className(plain), "parlour.menu.Cone");
}

TEST_F(LegacyValueServicesTest, NumericText)
{
    // " -ff" in radix 16 skips the blank, takes the sign and gives -(15 * 16 + 15) = -255. Digits
    // must be below the radix, so "z" (35) fails in 35 and passes in 36, and radixes 1 and 37 give
    // NaN. The literal with \x80 is split because a hex escape would otherwise swallow the "3"
    // after it.
    const struct {
        const char* text;
        int radix;
        double value; // NaN: none
    } parses[] = { { " -ff", 16, -255 }, { "\t\n\r +10", 2, 2 }, { "ff", 37, NAN }, { "ff", 1, NAN },
        { "z", 35, NAN }, { "z", 36, 35 },
        { "12\x80"
          "3",
            10, 12 },
        { "-", 10, NAN }, { "", 10, NAN }, { "7g", 16, 7 }, { "Zz", 36, 35 * 36 + 35 } };
    for (const auto& p : parses) {
        const double got = parseIntegerInRadix(p.text, p.radix);
        // NaN is unequal to itself, so the cases without a number need isnan instead of EXPECT_EQ.
        if (std::isnan(p.value))
            EXPECT_TRUE(std::isnan(got)) << p.text << " " << p.radix;
        else
            EXPECT_EQ(got, p.value) << p.text << " " << p.radix;
    }
    // Octal text is one optional sign, a zero and then digits 0 to 7 up to the end, so "08" and
    // "017a" fail. The hex test looks at the prefix alone, which is why "0x" without digits
    // passes. Two signs fail both.
    const struct {
        const char* text;
        bool octal, hex;
    } shapes[] = { { "0", true, false }, { "+017", true, false }, { "08", false, false },
        { "-0X1", false, true }, { "0x", false, true }, { "017a", false, false }, { "", false, false },
        { "+-0", false, false } };
    for (const auto& s : shapes) {
        EXPECT_EQ(isOctalText(s.text), s.octal) << s.text;
        EXPECT_EQ(hasHexPrefix(s.text), s.hex) << s.text;
    }
    EXPECT_EQ(bitsPerPixelOfFormat(0), 16);
    EXPECT_EQ(bitsPerPixelOfFormat(2), 32);
    EXPECT_EQ(bitsPerPixelOfFormat(3), 0);
}

TEST_F(LegacyValueServicesTest, BlendModeValues)
{
    // Numbers are cut to whole ones (3.9 gives 3) and must lie in 1 to 15, yet the name "opaque"
    // does give code 0. Names are matched by case, and a boolean is not taken as a number.
    const struct {
        ScriptAtom value;
        bool ok;
        int code;
    } cases[] = { { ScriptAtom::undefined(), true, 1 }, { ScriptAtom::null(), true, 1 },
        { number(15), true, 15 }, { number(3.9), true, 3 }, { number(0), false, -1 },
        { number(16), false, -1 }, { string("opaque"), true, 0 }, { string("hardlight"), true, 14 },
        { string("Normal"), false, -1 }, { ScriptAtom::boolean(true), false, -1 } };
    for (const auto& c : cases) {
        // Starts at -1 for each case, so a refused value also shows that the output is left
        // untouched.
        int code = -1;
        EXPECT_EQ(LegacyBlendMode::fromValue(player(), c.value, &code), c.ok) << text(c.value);
        EXPECT_EQ(code, c.code) << text(c.value);
    }
}

TEST_F(LegacyValueServicesTest, LoadTargets)
{
    TestClip root;
    root.path = "/";
    root.level = 0;
    TestClip shop;
    shop.path = "/shop";
    shop.level = 2;
    // The extra low bit stands for an unrelated flag: rewriting "/" to "_level0" must clear
    // kLoadTargetNotLevel and leave that bit alone.
    uint32_t flags = kLoadTargetNotLevel | 1;
    EXPECT_EQ(normaliseLoadTarget(player(), std::string("/"), &root, flags), std::string("_level0"));
    EXPECT_EQ(flags, 1u);
    // No flags: the text as it stands.
    flags = 0;
    EXPECT_EQ(normaliseLoadTarget(player(), std::string("/"), &root, flags), std::string("/"));
    // A level stays a level.
    flags = kLoadTargetNotLevel;
    // The text is unchanged, but it names a level, so the flag is cleared.
    EXPECT_EQ(normaliseLoadTarget(player(), std::string("_level3"), &root, flags), std::string("_level3"));
    EXPECT_EQ(flags, 0u);
    // Without a text, the clip's slash path; without a clip, nothing.
    flags = kLoadTargetNotLevel;
    // A slash path is no level, so the flag stays set, and the clip's level 2 does not show in the
    // result.
    EXPECT_EQ(normaliseLoadTarget(player(), std::nullopt, &shop, flags), std::string("/shop"));
    EXPECT_EQ(flags, kLoadTargetNotLevel);
    EXPECT_EQ(normaliseLoadTarget(player(), std::nullopt, nullptr, flags), std::nullopt);
}

} // namespace
