// player/core/net/tests/URLVariablesTest.cpp: URL-encoded variables set on
// legacy objects and receivers, the code-page option and the click-tag
// notification.
#include "player/core/PlayerEventListener.h"
#include "player/core/net/tests/URLFixture.h"

#include "player/core/net/VariableReceiver.h"

#include <map>

namespace {

// Feeds URL-encoded texts to the player's decodeVariables and checks where the decoded pairs end
// up. One call can set members on a legacy object, pass the same pairs to a VariableReceiver and
// notify the player's event listeners of a click tag. The recording classes here keep what reaches
// the last two, and the fixture's member function reads the first back.
class RecordingReceiver : public VariableReceiver {
public:
    void setVariable(const char* name, const char* value) override { variables[name] = value; }
    std::map<std::string, std::string> variables;
};

class ClickTagListener : public CorePlayer::EventListener {
public:
    void variablesNotification(CorePlayer*, const char* text) override { texts.push_back(text); }
    std::vector<std::string> texts;
};

class URLVariablesTest : public URLFixture {
protected:
    // A missing member reads as "(none)", which keeps it apart from a member that exists with
    // empty text.
    std::string member(LegacyScriptObject* object, const char* name)
    {
        LegacyMemberRecord* record = object->findMemberByName(name);
        return record ? text(record->value.resolved()) : "(none)";
    }
};

TEST_F(URLVariablesTest, PairsBecomeStringMembersAndProperties)
{
    LegacyScriptObject* target = player()->newLegacyObject(0);
    RecordingReceiver receiver;
    // A plus sign becomes a space and %41%42 becomes "AB", while the invalid escape %zz leaves a
    // single "z". The empty pair between the two ampersands and the value without a name are
    // dropped.
    player()->decodeVariables(
        target, "a=1&b=two+words&c=%41%42&x=%zz&&=lost", false, 10, true, false, &receiver, false);
    EXPECT_EQ(member(target, "a"), "1");
    EXPECT_EQ(member(target, "b"), "two words");
    EXPECT_EQ(member(target, "c"), "AB");
    EXPECT_EQ(member(target, "x"), "z");
    // The whole map is compared, so a stray entry for the nameless "lost" would fail the test.
    EXPECT_EQ(receiver.variables,
        (std::map<std::string, std::string> {
            { "a", "1" }, { "b", "two words" }, { "c", "AB" }, { "x", "z" } }));
}

TEST_F(URLVariablesTest, AHashEndsTheTextWhenAsked)
{
    LegacyScriptObject* target = player()->newLegacyObject(0);
    // The last argument, true here, asks for the text to end at the hash, so "b=2" is never read
    // as a pair.
    player()->decodeVariables(target, "a=1#b=2", false, 10, true, false, nullptr, true);
    EXPECT_EQ(member(target, "a"), "1");
    EXPECT_EQ(member(target, "b"), "(none)");
}

// A truncated escape at the end of a value never reads past the text.
TEST_F(URLVariablesTest, TruncatedEscapesEndTheValue)
{
    LegacyScriptObject* target = player()->newLegacyObject(0);
    for (const char* text : { "x=%4", "y=%", "z=a%4" }) {
        const std::string copy(text);
        player()->decodeVariables(target, copy.c_str(), false, 10, true, false, nullptr, false);
    }
    // A cut-off escape adds nothing, but the variable is still set: "%4" and "%" give empty text
    // rather than "(none)", and "a%4" keeps its "a".
    EXPECT_EQ(member(target, "x"), "");
    EXPECT_EQ(member(target, "y"), "");
    EXPECT_EQ(member(target, "z"), "a");
}

TEST_F(URLVariablesTest, UseCodepageAnywhereSwitchesCodePageDecoding)
{
    // The option comes after v in the text and still changes how v is decoded, so the whole text
    // is searched before any pair is handled. Its letter case does not matter, but spaces around
    // the equals sign stop it from matching.
    struct Case {
        const char* text;
        std::string expected;
    };
    // Mac Roman 0x8E is U+00E9; without the option the escape is a UTF-8
    // byte of its own.
    const Case cases[] = {
        { "v=%8E&useCodepage=true", "\xC3\xA9" },
        { "v=%8E&USECODEPAGE=TRUE", "\xC3\xA9" },
        { "v=%8E&useCodepage = true", "\x8E" },
        { "v=%8E", "\x8E" },
    };
    for (const Case& c : cases) {
        LegacyScriptObject* target = player()->newLegacyObject(0);
        RecordingReceiver receiver;
        player()->decodeVariables(target, c.text, false, 10, true, false, &receiver, false);
        // The receiver is read because it holds the bytes as they were decoded; a lone 0x8E is not
        // valid UTF-8.
        EXPECT_EQ(receiver.variables["v"], c.expected) << c.text;
    }
}

TEST_F(URLVariablesTest, ClickTagNotifiesOnce)
{
    ClickTagListener listener;
    player()->addEventListener(&listener);
    LegacyScriptObject* target = player()->newLegacyObject(0);
    // The name matches in any letter case, at the start of the text or after '&' or ';', but not
    // inside a longer name such as "myclicktag". The second text holds two click tags and still
    // gives one notification, which carries the full undecoded text.
    for (const char* text :
        { "clickTAG=http://a/", "a=1&clicktag=x&clickTag=y", "b=2;ClickTag=z", "myclicktag=1" })
        player()->decodeVariables(target, text, false, 10, true, false, nullptr, false);
    // The listener is a local object, so it is taken off the player before it goes out of scope.
    player()->removeEventListener(&listener);
    EXPECT_EQ(listener.texts,
        (std::vector<std::string> { "clickTAG=http://a/", "a=1&clicktag=x&clickTag=y", "b=2;ClickTag=z" }));
}

} // namespace
