// player/core/vm/tests/PlayerToplevelTest.cpp: the toplevel's argument
// checks, enumeration mappings, value builders and calling-code queries.
#include <functional>

#include "gen/platform/ColorTransform.h"
#include "gen/platform/Matrix.h"
#include "gen/platform/Rectangle.h"
#include "player/core/platform/PlatformObjectFactory.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "player/input/CursorComponent.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/MethodFrame.h"

namespace tvmplus::player_vm_test {
namespace {

// Exercises the checks and builders of a PlayerToplevel, which the fixture makes afresh for each
// test. Calls expected to fail go through raised(), which turns a script exception into plain
// strings and a number to compare. Queries about the calling code depend on the code context frame
// in force, so those tests open a CodeContextFrameGuard first and rely on its scope to end it. The
// last test swaps platform factories on the toplevel and on the player to show the order in which
// they are asked.
class PlayerToplevelTest : public PlayerCoreFixture {
protected:
    PlayerToplevelTest()
        : toplevel(newToplevel())
    {
    }

    // The default id of 0 means that nothing was thrown, so a test can check for success by
    // comparing the id alone.
    struct Raised {
        std::string className;
        int32_t id = 0;
        std::string message;
    };
    // Runs the work and flattens a ScriptException into its class name, error id and message. An
    // exception of another C++ type isn't caught here and ends the test as a failure.
    Raised raised(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ScriptException& e) {
            // The thrown atom is read as an object without a check, so the work may only throw
            // error objects, not primitive values.
            auto* error = atomPointer<ScriptObject>(e.atom());
            return { textOf(error->traits()->name()), errorIdOf(e), messageOf(e) };
        }
        return {};
    }
    ScriptObject* object(Atom atom) { return atomPointer<ScriptObject>(atom); }

    PlayerToplevel* toplevel;
};

TEST_F(PlayerToplevelTest, ChecksRaiseTheStandardErrors)
{
    // The lambdas capture nothing and take the toplevel as a parameter, since each row only
    // describes a call. Null and undefined share error 2007, and checkArgumentCount takes the
    // actual count before the expected one.
    const struct {
        const char* what;
        std::function<void(PlayerToplevel*)> check;
        const char* className;
        int32_t id;
        const char* message;
    } cases[] = {
        { "negative", [](PlayerToplevel* t) { t->checkNonNegative(-1, "index"); }, "RangeError", 2027,
            "Error #2027: Parameter index must be a non-negative number; got -1." },
        { "null", [](PlayerToplevel* t) { t->checkNull(kNullObjectAtom, "url"); }, "TypeError", 2007,
            "Error #2007: Parameter url must be non-null." },
        { "undefined", [](PlayerToplevel* t) { t->checkNull(kUndefinedAtom, "url"); }, "TypeError", 2007,
            "Error #2007: Parameter url must be non-null." },
        { "count", [](PlayerToplevel* t) { t->checkArgumentCount(0, 1); }, "ArgumentError", 2001,
            "Error #2001: Too few arguments were specified; got 0, 1 expected." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Raised r = raised([&] { c.check(toplevel); });
        EXPECT_EQ(r.className, c.className);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.message, c.message);
    }
    // What passes raises nothing.
    EXPECT_EQ(raised([&] {
        // These are the boundary cases: zero counts as non-negative, and a count equal to the
        // expected one is enough.
        toplevel->checkNonNegative(0, "index");
        toplevel->checkNull(str("x")->toAtom(), "url");
        toplevel->checkArgumentCount(2, 2);
    }).id,
        0);
}

TEST_F(PlayerToplevelTest, EnumerationNamesMapToTheirValues)
{
    const struct {
        const char* name;
        int32_t index;
    } modes[] = { { "opaque", 0 }, { "normal", 1 }, { "layer", 2 }, { "hardlight", 14 }, { "shader", 15 } };
    for (const auto& m : modes)
        EXPECT_EQ(toplevel->blendModeIndex(core()->newStringLatin1(m.name)), m.index) << m.name;
    // Matching is case-sensitive: "normal" maps to 1, but "Normal" is refused.
    const Raised wrongCase = raised([&] { toplevel->blendModeIndex(str("Normal")); });
    EXPECT_EQ(wrongCase.className, "ArgumentError");
    EXPECT_EQ(wrongCase.message, "Error #2008: Parameter blendMode must be one of the accepted values.");

    // Both tables end with a sentinel row, a null name here and a zero string number in the next
    // one. Without it a lookup that finds no match would have no end to stop at.
    static constexpr EnumNameRow kQualities[] = { { "low", 1 }, { "high", 3 }, { nullptr, 0 } };
    static constexpr EnumConstantRow kSides[] = { { 217, 10 }, { 219, 20 }, { 0, 0 } }; // "left", "right"
    EXPECT_EQ(toplevel->enumArgumentValue(kQualities, "quality", str("high")), 3);
    EXPECT_EQ(toplevel->enumArgumentConstant(kSides, "side", core()->newStringLatin1("right")), 20);
    // The reverse direction: value 1 is looked up and gives back the name "low".
    EXPECT_EQ(textOf(toplevel->enumArgumentName(kQualities, "quality", 1)), "low");
    EXPECT_EQ(raised([&] { toplevel->enumArgumentValue(kQualities, "quality", str("best")); }).message,
        "Error #2008: Parameter quality must be one of the accepted values.");
    // A null string is reported as a null argument, 2007, and not as an unaccepted value, 2008.
    EXPECT_EQ(raised([&] { toplevel->enumArgumentConstant(kSides, "side", nullptr); }).id, 2007);
    // The value 2 lies between the two rows' values but matches neither, so the reverse lookup
    // raises 2008 as well.
    EXPECT_EQ(raised([&] { toplevel->enumArgumentName(kQualities, "quality", 2); }).id, 2008);
}

TEST_F(PlayerToplevelTest, ValueBuildersConstructThePlatformClasses)
{
    // The bounds are left, top, right and bottom, so the width is 40 - 10 = 30 and the height 60 -
    // 20 = 40.
    ScriptObject* rect = object(toplevel->newRectangleFromBounds({ 10, 20, 40, 60 }));
    EXPECT_EQ(textOf(rect->traits()->name()), "Rectangle");
    platformlib::RectangleSlotsAccess<> r(rect);
    EXPECT_EQ((r.x()), 10);
    EXPECT_EQ((r.y()), 20);
    EXPECT_EQ((r.width()), 30);
    EXPECT_EQ((r.height()), 40);
    // Here the last two arguments are already width and height, and 4 arrives unchanged.
    platformlib::RectangleSlotsAccess<> r2(object(toplevel->newRectangle(1, 2, 3, 4)));
    EXPECT_EQ(r2.height(), 4);

    // Only the translation is converted, at 20 units to the pixel: 200 / 20 = 10 and -30 / 20 =
    // -1.5. The scale factors pass through as they are.
    platformlib::MatrixSlotsAccess<> m(object(toplevel->newMatrix({ 2, 0, 0, 0.5, 200, -30 })));
    EXPECT_EQ(m.a(), 2);
    EXPECT_EQ(m.d(), 0.5);
    EXPECT_EQ(m.tx(), 10);
    EXPECT_EQ(m.ty(), -1.5);

    // Four multipliers come first, then four offsets, each in red, green, blue, alpha order.
    // Multipliers are divided by 256, so 128 gives 0.5 and 512 gives 2, while offsets keep their
    // values.
    platformlib::ColorTransformSlotsAccess<> ct(
        object(toplevel->newColorTransform({ 256, 128, 0, 512, -255, 0, 10, 255 })));
    EXPECT_EQ(ct.redMultiplier(), 1);
    EXPECT_EQ(ct.greenMultiplier(), 0.5);
    EXPECT_EQ(ct.alphaMultiplier(), 2);
    EXPECT_EQ(ct.redOffset(), -255);
    EXPECT_EQ(ct.alphaOffset(), 255);

    EXPECT_EQ(textOf(object(toplevel->newPoint(1.5, -2))->traits()->name()), "Point");
}

TEST_F(PlayerToplevelTest, TheCallingCodesSecurityContextComesFromItsCodeContext)
{
    // No frame is open yet, so there is no running code to take a security context from, and the
    // query raises instead of returning null.
    const Raised none = raised([&] { toplevel->currentSecurityContext(); });
    EXPECT_EQ(none.className, "SecurityError");
    EXPECT_EQ(none.message, "Error #2000: No active security context.");
    PlayerCodeContext* context = toplevel->codeContext();
    CodeContextFrameGuard frame(core(), context);
    EXPECT_EQ(toplevel->currentSecurityContext(), context->securityContext());
    EXPECT_EQ(toplevel->currentDomainEnv(), context->domainEnv());
}

// The calling movie: the one whose code runs in the toplevel of the running
// code context, else the player's root movie; none outside running code.
TEST_F(PlayerToplevelTest, TheCallingMovieIsTheMovieOfTheRunningToplevel)
{
    // Outside running code the two queries differ: the member raises error 2000, while the static
    // one returns null.
    EXPECT_EQ(raised([&] { toplevel->currentScriptPlayer(); }).id, 2000);
    EXPECT_EQ(PlayerToplevel::callingMovie(core()), nullptr);
    PlayerToplevel* other = newToplevel();
    ScriptPlayer mine(player());
    ScriptPlayer theirs(player());
    core()->setMovieToplevel(&mine, toplevel);
    core()->setMovieToplevel(&theirs, other);
    {
        CodeContextFrameGuard frame(core(), other->codeContext());
        // Asked of another toplevel: the running code's movie answers.
        EXPECT_EQ(toplevel->currentScriptPlayer(), &theirs);
    }
    {
        CodeContextFrameGuard frame(core(), toplevel->codeContext());
        EXPECT_EQ(PlayerToplevel::callingMovie(core()), &mine);
    }
    // A second movie of one toplevel (one application domain) runs in a
    // code context of its own, which names it.
    ScriptPlayer loaded(player());
    // The toplevel's own code context already stands for the first movie, so this registration
    // must leave that one alone and add a context for the second movie.
    core()->setMovieToplevel(&loaded, toplevel);
    PlayerCodeContext* own = core()->movieCodeContext(&loaded);
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, toplevel->codeContext());
    EXPECT_EQ(core()->movieCodeContext(&loaded), own) << "made once";
    EXPECT_EQ(core()->movieCodeContext(&mine), toplevel->codeContext());
    // The added context differs in the movie it names but shares the toplevel's security context.
    EXPECT_EQ(own->securityContext(), toplevel->codeContext()->securityContext());
    {
        CodeContextFrameGuard frame(core(), own);
        EXPECT_EQ(toplevel->currentScriptPlayer(), &loaded);
    }
    // No movie was registered for this toplevel, so the answer falls back to the player's root
    // movie.
    PlayerToplevel* unowned = newToplevel();
    CodeContextFrameGuard frame(core(), unowned->codeContext());
    EXPECT_EQ(unowned->currentScriptPlayer(), player()->rootMovie());
}

TEST_F(PlayerToplevelTest, TheWorkerClassesAreThePlatformLibrarys)
{
    EXPECT_EQ(toplevel->workerClass(), toplevel->platformClass(408));
    EXPECT_EQ(toplevel->workerDomainClass(), toplevel->platformClass(24));
}

// A factory whose cursor managers say which factory made them.
class NamedCursorFactory final : public PlatformObjectFactory {
public:
    explicit NamedCursorFactory(bool supports)
        : m_supports(supports)
    {
    }
    // Each call allocates a new manager, and the caller takes ownership of it.
    CursorComponent* newCursorManager() override { return new NamedCursor(m_supports); }

private:
    struct NamedCursor final : CursorComponent {
        explicit NamedCursor(bool supports)
            : supports(supports)
        {
        }
        // The answer is the flag given to the factory, whichever player asks. That is how a test
        // tells two factories' products apart.
        bool supportsCursor(CorePlayer*) override { return supports; }
        bool supports;
    };
    bool m_supports;
};

TEST_F(PlayerToplevelTest, ItsOwnPlatformFactoryServesItBeforeThePlayers)
{
    // Tells three outcomes apart: "none" when no manager was made, otherwise "yes" or "no" by the
    // flag of the factory that made it. The unique_ptr deletes the manager after each question.
    auto cursorSupport = [&] {
        std::unique_ptr<CursorComponent> made(toplevel->newPlatformCursorManager());
        return made ? made->supportsCursor(player()) ? "yes" : "no" : "none";
    };
    // With no factory of its own, the toplevel reports the player's.
    EXPECT_EQ(toplevel->platformFactory(), player()->platformFactory());
    player()->setComponentFactory(std::make_unique<NamedCursorFactory>(false));
    EXPECT_STREQ(cursorSupport(), "no") << "the player's";
    toplevel->setPlatformFactory(std::make_unique<NamedCursorFactory>(true));
    EXPECT_STREQ(cursorSupport(), "yes") << "its own first";
    EXPECT_NE(toplevel->platformFactory(), player()->platformFactory());
    // Passing null removes the toplevel's own factory, and requests reach the player's again.
    toplevel->setPlatformFactory(nullptr);
    EXPECT_STREQ(cursorSupport(), "no") << "the player's again";
    player()->setComponentFactory(nullptr);
    EXPECT_STREQ(cursorSupport(), "none") << "no factory: no product";
    // The other products behave the same way: with no factory on either level they come back null.
    EXPECT_EQ(toplevel->newPlatformClipboard(nullptr, true), nullptr);
    EXPECT_EQ(toplevel->newPlatformDatagramSocket(nullptr), nullptr);
}

} // namespace
} // namespace tvmplus::player_vm_test
