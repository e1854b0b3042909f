// player/core/vm/tests/PlayerMessagesTest.cpp: the player's message table
// before the VM's, and the formatter of up to eight arguments.
#include "player/core/vm/PlayerErrorMessages.h"
#include "player/core/vm/PlayerMessageFormat.h"
#include "player/core/vm/tests/PlayerCoreFixture.h"
#include "runtime/vm/core/Exception.h"

namespace tvmplus::player_vm_test {
namespace {

using PlayerMessagesTest = PlayerCoreFixture;

TEST_F(PlayerMessagesTest, MessagesComeFromThePlayersTableThenTheVms)
{
    const struct {
        int32_t id;
        const char* a1;
        const char* a2;
        const char* expected;
    } cases[] = {
        { 2007, "url", nullptr, "Error #2007: Parameter url must be non-null." },
        { 2108, "intro", nullptr, "Error #2108: Scene intro was not found." },
        { 1502, nullptr, nullptr,
            "Error #1502: A script has executed for longer than the default timeout period of 15 seconds." },
        { 2001, "0", "1", "Error #2001: Too few arguments were specified; got 0, 1 expected." },
        { 2027, "index", "-1", "Error #2027: Parameter index must be a non-negative number; got -1." },
        { 9999, "x", nullptr, "Error #9999" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        String* message
            = core()->formatErrorMessage(c.id, c.a1 ? str(c.a1) : nullptr, c.a2 ? str(c.a2) : nullptr);
        EXPECT_EQ(textOf(message), c.expected);
    }
}

TEST_F(PlayerMessagesTest, TheTableIsSortedWithoutDuplicatesAndFindsEveryRow)
{
    ASSERT_EQ(kPlayerErrorMessageCount, 469);
    for (int32_t i = 0; i < kPlayerErrorMessageCount; ++i) {
        const PlayerErrorMessage& row = kPlayerErrorMessages[i];
        if (i > 0) {
            EXPECT_LT(kPlayerErrorMessages[i - 1].id, row.id);
        }
        EXPECT_EQ(findPlayerErrorMessage(row.id, 0), row.text);
    }
    EXPECT_EQ(findPlayerErrorMessage(1999, 0), nullptr);
    EXPECT_EQ(findPlayerErrorMessage(3806, 0), nullptr);
    EXPECT_EQ(playerLanguageNumber("en"), 0);
    EXPECT_EQ(playerLanguageNumber("fr"), 0);
    EXPECT_EQ(playerLanguageNumber("en-GB"), 0);
}

TEST_F(PlayerMessagesTest, PlaceholdersAreSingleDigitsOneToEight)
{
    String* const args[8] = { str("A"), nullptr, str("C"), nullptr, nullptr, nullptr, nullptr, str("H") };
    const struct {
        const char* messageTemplate;
        const char* expected;
    } cases[] = {
        { "%1-%3-%8", "A-C-H" },
        { "x%9y%az", "xyz" }, // any other character goes with its '%'
        { "[%2]", "[]" }, // a null argument adds nothing
        { "100%", "100%" }, // a final '%' stays
        { "%10", "A0" },
        { "%1%1", "AA" },
        { "%\xC3\xA9!", "!" }, // a '%' takes a whole character with it
        { "caf\xC3\xA9 %3", "caf\xC3\xA9 C" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.messageTemplate);
        String* messageTemplate = core()->newStringUTF8(
            reinterpret_cast<const uint8_t*>(c.messageTemplate), int32_t(std::strlen(c.messageTemplate)));
        EXPECT_EQ(textOf(formatMessageTemplate(core(), messageTemplate, args)), c.expected);
    }
}

TEST_F(PlayerMessagesTest, ErrorsRaisedThroughTheToplevelCarryThePlayersText)
{
    PlayerToplevel* toplevel = newToplevel();
    const struct {
        uint32_t classNumber;
        int32_t id;
        const char* expected;
    } cases[] = {
        { kClassError, 2000, "Error #2000: No active security context." },
        { kClassArgumentError, 2008, "Error #2008: Parameter blendMode must be one of the accepted values." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        try {
            toplevel->raiseBuiltinError(c.classNumber, c.id, str("blendMode"));
            ADD_FAILURE() << "nothing was thrown";
        } catch (const ScriptException& e) {
            EXPECT_EQ(messageOf(e), c.expected);
            EXPECT_EQ(errorIdOf(e), c.id);
        }
    }
}

TEST_F(PlayerMessagesTest, AFormattedErrorTakesEightArguments)
{
    PlayerToplevel* toplevel = newToplevel();
    ClassClosure* securityError = toplevel->builtinClass(22);
    try {
        core()->throwFormattedError(
            securityError, 2137, str("a.qmv"), str("_top"), str("b.html"), str("never"), str("http://c/"));
        ADD_FAILURE() << "nothing was thrown";
    } catch (const ScriptException& e) {
        EXPECT_EQ(messageOf(e),
            "Error #2137: Security sandbox violation: a.qmv cannot navigate window _top within b.html "
            "(allowScriptAccess is never). Attempted URL was http://c/.");
        EXPECT_EQ(errorIdOf(e), 2137);
        EXPECT_FALSE(e.exception()->isUncatchable());
    }
}

class PlayerMessagesWithoutDebuggerTest : public PlayerCoreFixture {
protected:
    PlayerMessagesWithoutDebuggerTest()
        : PlayerCoreFixture(false)
    {
    }
};

TEST_F(PlayerMessagesWithoutDebuggerTest, MessagesAreTheIdAloneAndTakeNoArguments)
{
    EXPECT_EQ(textOf(core()->formatErrorMessage(2108, str("intro"))), "Error #2108");
    EXPECT_EQ(textOf(core()->formatErrorMessage(1502)), "Error #1502");
}

} // namespace
} // namespace tvmplus::player_vm_test
