// platform/linux/tests/LegacyXMLProgramTest.cpp: the legacy XML classes on
// the main program's legacy global object. Only legacy bytecode would call
// their methods, so a session calls them the way that code would: the
// global XML class constructs, TXnative(253, id) makes the methods.
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "platform/ios/player/CTPlayer.h"
#include "platform/linux/HostSession.h"
#include "platform/linux/tests/LegacySession.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named, so that the unity build keeps these helpers apart from others'.
namespace legacyxmlprogram {

class LegacyXMLSessionTest : public linuxhost::legacysession::LegacySessionTest {
protected:
    // Strings of version 8 content, as the XML classes' callers make them.
    ScriptAtom string(const char* value) { return LegacySessionTest::string(value, 8); }
    ScriptAtom method(
        uint32_t classNumber, double id, LegacyScriptObject* self, std::vector<ScriptAtom> arguments)
    {
        return call(
            native(classNumber, id), std::move(arguments), self ? ScriptAtom::object(self) : ScriptAtom());
    }
};

TEST_F(LegacyXMLSessionTest, ADocumentParsesEditsAndPrintsThroughTheMainProgramsGlobalObject)
{
    ASSERT_TRUE(m_session.open(VH_DEMO_MOVIE, nullptr)) << m_session.error();
    m_session.runFrame();
    const ScriptAtom made = call(member(global(), "XML"), { string("<a><b/></a>") }, {}, true);
    ASSERT_TRUE(made.isObject());
    LegacyScriptObject* document = made.objectValue();
    EXPECT_EQ(text(method(253, 6, document, {})), "<a><b /></a>");
    ScriptAtom status = ScriptAtom::undefined();
    player()->getPropertyByName(document, "status", &status);
    EXPECT_EQ(player()->valueToNumber(status, false), 0);
    ScriptAtom first = ScriptAtom::undefined();
    ASSERT_TRUE(player()->getPropertyByName(document, "firstChild", &first));
    ASSERT_TRUE(first.resolved().isObject());
    ScriptAtom name = ScriptAtom::undefined();
    player()->getPropertyByName(first.resolved().objectValue(), "nodeName", &name);
    EXPECT_EQ(text(name), "a");
    // createElement and appendChild, then the new markup.
    const ScriptAtom c = method(253, 10, document, { string("c") });
    ASSERT_TRUE(c.isObject());
    method(253, 4, first.resolved().objectValue(), { c });
    EXPECT_EQ(text(method(253, 6, document, {})), "<a><b /><c /></a>");
    // The token lister over the same text.
    LegacyScriptObject* tokens = player()->newLegacyObject(0);
    EXPECT_EQ(player()->valueToNumber(
                  method(300, 0, nullptr,
                      { string("<a><b/></a>"), ScriptAtom::object(tokens), ScriptAtom::boolean(true) }),
                  false),
        0);
    EXPECT_EQ(tokens->memberCount(), 3u);
}

} // namespace legacyxmlprogram
