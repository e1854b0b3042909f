// game/catalog/tests/ClothingArtTest.cpp: how the clothing catalogue colours
// and names a garment's art: colour transforms with and without shading, the
// tinting of a part's colour layers, artwork names and decals, as script
// calls them in the game's movie played through the host, on the catalogue's
// own items and stand-in art.
#include "game/catalog/tests/ClothingFixture.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DescribeTypeClass.h"

#include <cmath>
#include <string>
#include <vector>

// Named, since the folder's tests compile as one unit.
namespace clothingart {
namespace {

using namespace tvmplus;

constexpr double RED = 0xFF3E3E, WHITE = 0xFFFFFF, MAROON = 0xCE3F68, BLACK = 0x222222;

// A transform's red, green, blue multipliers, then its red, green, blue offsets.
using Channels = std::vector<double>;

class ClothingArtTest : public clothingtests::ClothingMovieTest {
protected:
    ClothingArtTest()
        : clothingtests::ClothingMovieTest(GameStart::kOncePerSuite)
    {
    }
    Atom item(const char* tag) { return ask("getItemFromSKU", { text(tag) }); }
    Atom clip(const std::string& symbol)
    {
        return game::call(m_t, game::definition(m_t, "quillane.api.utils.ClipUtility"), "getNewMovieClip",
            { text(symbol) });
    }
    // A new item with a decal and substitution rows; every colour flag set.
    Atom decalItem(const char* decal, Atom swaps)
    {
        const Atom t = kTrueAtom, n = kNullAtom;
        return game::construct(m_t, "verodIred.data.ClothingItem",
            { text("tint_art"), text("Art"), text(""), text("shirt"), num(0), text("swap"), num(0), t,
                kFalseAtom, num(0), text("tintclothes_tshirt_2"), t, t, t, text(decal), t, n, n, n, n,
                swaps });
    }
    Atom rows(std::initializer_list<std::vector<Atom>> values)
    {
        ArrayObject* out = arrayClassOf(m_t)->newArray();
        for (const std::vector<Atom>& row : values) {
            ArrayObject* r = arrayClassOf(m_t)->newArray();
            for (const Atom v : row)
                r->push(v);
            out->push(r->toAtom());
        }
        return out->toAtom();
    }
    Channels channels(Atom transform)
    {
        EXPECT_EQ(numberOf(transform, "alphaMultiplier"), 1);
        EXPECT_EQ(numberOf(transform, "alphaOffset"), 0);
        Channels out;
        for (const char* field : { "redMultiplier", "greenMultiplier", "blueMultiplier", "redOffset",
                 "greenOffset", "blueOffset" })
            out.push_back(numberOf(transform, field));
        return out;
    }
    // As a clip holds it: multipliers in 1/256 steps, so read back within one step.
    Channels tintOf(Atom clip) { return channels(get(get(clip, "transform"), "colorTransform")); }
    Atom layer(Atom part, const char* name)
    {
        return game::call(m_t, part, "getChildByName", { text(name) });
    }
    Channels plain(double color, bool shading = false)
    {
        return channels(ask("createColorTransform", { num(color), shading ? kTrueAtom : kFalseAtom }));
    }
    std::string className(Atom object)
    {
        return textOf(DescribeTypeClass::getQualifiedClassName(m_t, object)->toAtom());
    }
    Atom lastChild(Atom part)
    {
        return game::call(m_t, part, "getChildAt", { num(numberOf(part, "numChildren") - 1) });
    }
};

const Channels kIdentity = { 1, 1, 1, 0, 0, 0 };

::testing::AssertionResult heldAs(const Channels& got, const Channels& want)
{
    bool same = got.size() == want.size();
    for (size_t i = 0; same && i < got.size(); ++i)
        same = std::abs(got[i] - want[i]) <= 1.0 / 256;
    if (same)
        return ::testing::AssertionSuccess();
    auto out = ::testing::AssertionFailure();
    for (double v : got)
        out << v << " ";
    return out;
}

TEST_F(ClothingArtTest, AColourBecomesItsChannelsOrTheShadingRow)
{
    ASSERT_EQ(inGame([&] {
        const double g = 0x22 / 255.0;
        struct Case {
            double color;
            bool shading;
            Channels want;
        };
        const Case cases[] = {
            { WHITE, false, kIdentity },
            { WHITE, true, { 0.7, 0.7, 0.7, 70, 70, 70 } },
            { 0xDDDDDD, false, { 221 / 255.0, 221 / 255.0, 221 / 255.0, 0, 0, 0 } },
            { BLACK, true, { 0.41, 0.41, 0.41, -40, -40, -40 } },
            // No row for it: the plain multipliers, shading or not.
            { 0x222223, true, { g, g, 0x23 / 255.0, 0, 0, 0 } },
            { 0xFF0000, false, { 1, 0, 0, 0, 0, 0 } },
            { 0xFF0000, true, { 1, 0, 0, 0, 0, 0 } },
            // A hair colour without a name, and a named colour read without shading.
            { 0xF79E17, true, { 0.81, 0.64, 0.54, 91, 31, -87 } },
            { 0xFF7FCC, false, { 1, 0x7F / 255.0, 0xCC / 255.0, 0, 0, 0 } },
            // Past 24 bits: the low bits feed the multipliers, the row matches the Number itself.
            { 0x1FFFFFF, true, kIdentity },
            { -1, true, kIdentity },
        };
        for (const Case& c : cases)
            EXPECT_EQ(plain(c.color, c.shading), c.want) << std::hex << c.color << " " << c.shading;
        // Each call makes a new transform.
        EXPECT_NE(ask("createColorTransform", { num(WHITE) }), ask("createColorTransform", { num(WHITE) }));
    }),
        "");
}

TEST_F(ClothingArtTest, TintingColoursTheLayersAPartHasAndSendsThemToItsFrame)
{
    ASSERT_EQ(inGame([&] {
        // A part at frame 2 with only "color1" and "color3" layers, each able to show frame 2.
        const auto madePart = [&] {
            const Atom part = clip("decal_strawberry_M_body");
            game::call(m_t, part, "gotoAndStop", { num(2) });
            for (const char* name : { "color1", "color3" }) {
                const Atom layer = clip("decal_strawberry_M_body");
                game::set(m_t, layer, "name", text(name));
                game::call(m_t, part, "addChild", { layer });
            }
            return part;
        };
        const Atom every = decalItem("decal_none", kNullAtom);
        const Atom sku = text("tint_art:R-W-K-M");

        const Atom untouched = madePart();
        ask("tintThumbnailPart", { kFalseAtom, untouched, every, sku });
        for (const char* name : { "color1", "color3" }) {
            EXPECT_TRUE(heldAs(tintOf(layer(untouched, name)), kIdentity)) << name;
            EXPECT_EQ(numberOf(layer(untouched, name), "currentFrame"), 1) << name;
        }

        const Atom tinted = madePart();
        ask("tintThumbnailPart", { kTrueAtom, tinted, every, sku });
        EXPECT_TRUE(heldAs(tintOf(layer(tinted, "color1")), plain(RED, true)));
        EXPECT_TRUE(heldAs(tintOf(layer(tinted, "color3")), plain(BLACK, true)));
        EXPECT_TRUE(heldAs(tintOf(layer(tinted, "color3")), Channels({ 0.41, 0.41, 0.41, -40, -40, -40 })));
        for (const char* name : { "color1", "color3" })
            EXPECT_EQ(numberOf(layer(tinted, name), "currentFrame"), 2) << name;

        // The Fruit Tee tints slots 1 and 2 only: its art's layers take maroon and shaded white.
        const Atom tee = clip("worker_tintclothes_tshirt_4_F_body");
        ask("tintThumbnailPart",
            { kTrueAtom, tee, item("tint_tshirt_fruit"), text("tint_tshirt_fruit:M-W-K") });
        EXPECT_TRUE(heldAs(tintOf(layer(tee, "color1")), plain(MAROON)));
        EXPECT_TRUE(heldAs(tintOf(layer(tee, "color2")), Channels({ 0.7, 0.7, 0.7, 70, 70, 70 })));
    }),
        "");
}

TEST_F(ClothingArtTest, AnItemsArtworkNameFollowsItsTintAndGender)
{
    ASSERT_EQ(inGame([&] {
        struct Case {
            const char *tag, *gender, *want;
        };
        const Case cases[] = {
            { "tint_tshirt_solid", "female", "tintclothes_tshirt_2_F" },
            { "tint_tshirt_solid:R", "male", "tintclothes_tshirt_2_M" },
            { "tint_tshirt_solid", "premade", "tintclothes_tshirt_2_F" },
            { "tint_logocap:R-W-K", "male", "tintclothes_ballhat" },
            { "hat12", "male", "hat12" },
            { "hat12:R-W", "female", "hat12" },
            { "no_such_item", "male", "" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(textOf(ask("formatTag", { text(c.tag), text(c.gender) })), c.want)
                << c.tag << " " << c.gender;
    }),
        "");
}

TEST_F(ClothingArtTest, TheDecalIsTheFirstMatchingRowsOrTheItemsOwn)
{
    ASSERT_EQ(inGame([&] {
        const Atom any = num(-1);
        const Atom made = decalItem("decal_own",
            rows({ { any, any, any, any, text("decal_never") },
                { num(RED), any, any, any, text("decal_cherry") },
                { any, num(BLACK), any, any, text("decal_second") },
                { num(RED), any, any, any, text("decal_late") } }));
        struct Case {
            Atom item;
            const char *sku, *want;
        };
        const Case cases[] = {
            { made, "tint_art:R", "decal_cherry" },
            // One slot is enough, and an all-any row never matches.
            { made, "tint_art:W-K", "decal_second" },
            { made, "tint_art:W-W", "decal_own" },
            { decalItem("decal_own", rows({})), "tint_art:R", "decal_own" },
            { decalItem("decal_own", kNullAtom), "tint_art:R", "decal_own" },
            { kNullAtom, "tint_art:R", "(null)" },
            { item("tint_tshirt_solid"), "tint_tshirt_solid:R", "(null)" },
            // The catalogue's own rows.
            { item("tint_tshirt_fruit"), "tint_tshirt_fruit:M-W", "decal_cherry" },
            { item("tint_tshirt_fruit"), "tint_tshirt_fruit:P-W", "decal_strawberry" },
            { item("tint_logocap"), "tint_logocap:K-W-W", "decal_hatlogo_samurai" },
            { item("tint_logocap"), "tint_logocap:R-W-W", "decal_hatlogo_star" },
        };
        for (const Case& c : cases)
            EXPECT_EQ(textOf(ask("getDecalToUse", { c.item, text(c.sku) })), c.want) << c.sku;
    }),
        "");
}

TEST_F(ClothingArtTest, ADecalIsLaidOnThePartAtItsFrameAndAMissingOneIsSkipped)
{
    ASSERT_EQ(inGame([&] {
        const Atom fruit = item("tint_tshirt_fruit");
        const Atom sku = text("tint_tshirt_fruit:M-W");
        const Atom body = clip("worker_tintclothes_tshirt_4_F_body");
        game::call(m_t, body, "gotoAndStop", { num(2) });
        const double layers = numberOf(body, "numChildren");
        ask("handleDecal", { body, fruit, text("female"), text("body"), num(-1), sku });
        ASSERT_EQ(numberOf(body, "numChildren"), layers + 1);
        EXPECT_EQ(className(lastChild(body)), "decal_cherry_F_body");
        EXPECT_EQ(numberOf(lastChild(body), "currentFrame"), 2);
        // An untinted decal keeps its drawn colours.
        EXPECT_TRUE(heldAs(tintOf(lastChild(body)), kIdentity));

        const Atom male = clip("worker_tintclothes_tshirt_4_M_body");
        game::call(m_t, male, "gotoAndStop", { num(2) });
        ask("handleDecal", { male, fruit, text("male"), text("body"), num(1), sku });
        EXPECT_EQ(className(lastChild(male)), "decal_cherry_M_body");
        EXPECT_EQ(numberOf(lastChild(male), "currentFrame"), 1);

        // A hat's decal is its bare name.
        const Atom hat = clip("worker_tintclothes_ballhat");
        ask("handleDecal",
            { hat, item("tint_logocap"), text("male"), text("hat"), num(-1), text("tint_logocap:R-W-W") });
        EXPECT_EQ(className(lastChild(hat)), "decal_hatlogo_star");

        // A decal coloured by slot 4, with shading.
        const Atom tinted = decalItem("decal_cherry", kNullAtom);
        const Atom shirt = clip("worker_tintclothes_tshirt_4_F_body");
        ask("handleDecal",
            { shirt, tinted, text("female"), text("body"), num(-1), text("tint_art:R-R-R-W") });
        EXPECT_TRUE(heldAs(tintOf(lastChild(shirt)), Channels({ 0.7, 0.7, 0.7, 70, 70, 70 })));

        // No symbol of that name, or no decal at all: the part is left as drawn, and nothing is said.
        const size_t said = gametest::tracedLines().size();
        for (const Atom without : { decalItem("decal_not_drawn", kNullAtom), item("tint_tshirt_solid") }) {
            const Atom part = clip("worker_tintclothes_tshirt_4_F_body");
            const double before = numberOf(part, "numChildren");
            ask("handleDecal", { part, without, text("female"), text("body"), num(-1), sku });
            EXPECT_EQ(numberOf(part, "numChildren"), before);
        }
        EXPECT_EQ(gametest::tracedLines().size(), said);
    }),
        "");
}

} // namespace
} // namespace clothingart
