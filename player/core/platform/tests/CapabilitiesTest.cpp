// player/core/platform/tests/CapabilitiesTest.cpp: the server string, the
// legacy capabilities query and its native class, the screen-resolution
// update and System.privateBytes.
#include "legacy/objects/LegacyNativeCall.h"
#include "net/access/SecurityContext.h"
#include "platform/ios/PlatformCapabilities.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/CapabilityRecord.h"
#include "player/core/platform/LegacyCapabilities.h"
#include "player/core/platform/PlayerCapabilities.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "runtime/gc/GCRoot.h"

#include <cmath>

namespace {

class CapabilitiesTest : public LegacyPlayerFixture {
protected:
    // _global.System.capabilities with its defaults, as the global
    // object's set-up makes it.
    LegacyScriptObject* installCapabilities()
    {
        LegacyScriptObject* global = player()->getGlobalObject(true);
        LegacyScriptObject* system = newObject();
        global->setMember(name("System"), object(system), 0);
        LegacyScriptObject* capabilities = newObject();
        system->setMember(name("capabilities"), object(capabilities), 0);
        // The defaults, such as 72 for screenDPI and false for hasTLS, differ from the device's
        // values, so a test can tell whether the query has run.
        setCapabilityDefaults(capabilities);
        return capabilities;
    }
    ScriptAtom callCapabilities(uint64_t method, ScriptAtom thisValue)
    {
        // Calls the native function directly, without running a script; a method that sets no
        // result leaves it undefined.
        LegacyNativeCall call;
        call.player = player();
        call.methodId = method;
        call.thisValue = thisValue;
        capabilitiesNative(call);
        return call.result;
    }
    std::string member(LegacyScriptObject* o, const char* memberName) { return text(get(o, memberName)); }
};

// Spaces and commas are escaped in V and spaces in M and OS, yet the comma in the OS model stays
// as it is. The values describe the test device, so R and DP agree with the 2048 and 264 that the
// query test expects.
constexpr const char* kDefaultServerString
    = "A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=f&SP=f&SB=f&DEB=f&V=IOS%2032%2C0%2C0%2C100"
      "&M=Korvath%20iOS&R=2048x1536&COL=color&AR=1&OS=iPhone%20OS%209.3%20iPad4,1&ARCH=ARM&L=en&IME=false"
      "&PR32=true&PR64=false&CAS=64&LS=en&PT=Desktop&AVD=f&LFD=f&WD=t&TLS=t&ML=5.1&DP=264";

TEST_F(CapabilitiesTest, ServerStringOfTheRecordAndTheDevice)
{
    // The string does not exist until it is built explicitly; nothing builds it on demand.
    EXPECT_EQ(player()->capabilities().serverString(), nullptr);
    player()->capabilities().buildServerString();
    ASSERT_NE(player()->capabilities().serverString(), nullptr);
    EXPECT_STREQ(player()->capabilities().serverString()->c_str(), kDefaultServerString);

    // The debugger flag, and a root movie before version 9.
    player()->rootMovie()->setVersion(8);
    CapabilityRecord record(*player());
    record.isDebugger = true;
    // Starting from "old" shows that formatting replaces the text instead of appending to it.
    VexaString text("old");
    record.formatServerString(*player(), text);
    const std::string written = text.c_str();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. It differs from the default string in DEB alone.
    EXPECT_EQ(written.rfind("A=t&SA=t&SV=t&EV=t&MP3=t&AE=t&VE=t&ACC=f&PR=f&SP=f&SB=f&DEB=t&V=", 0), 0u);
    // A root movie below version 9 is given another manufacturer name than the one in the default
    // string.
    EXPECT_NE(written.find("&M=Varnholt%20iOS&"), std::string::npos);
}

TEST_F(CapabilitiesTest, QueryCopiesTheRecordAndThePlatformValues)
{
    // The query copies the string the player already holds, so it has to be built beforehand.
    player()->capabilities().buildServerString();
    LegacyScriptObject* capabilities = installCapabilities();
    EXPECT_EQ(get(capabilities, "screenDPI").numberValue(), 72);
    EXPECT_EQ(get(capabilities, "hasTLS").word, kAtomFalse);

    EXPECT_TRUE(callCapabilities(kCapabilitiesQuery, object(capabilities)).isUndefined());
    EXPECT_EQ(member(capabilities, "serverString"), kDefaultServerString);
    // The same version appears here unescaped, where the server string has
    // "IOS%2032%2C0%2C0%2C100".
    EXPECT_EQ(member(capabilities, "version"), "IOS 32,0,0,100");
    EXPECT_EQ(member(capabilities, "os"), "iPhone OS 9.3 iPad4,1");
    EXPECT_EQ(member(capabilities, "manufacturer"), "Korvath iOS");
    EXPECT_EQ(member(capabilities, "playerType"), "Desktop");
    EXPECT_EQ(get(capabilities, "screenDPI").numberValue(), 264) << "the platform's, not the default";
    EXPECT_EQ(get(capabilities, "screenResolutionX").numberValue(), 2048);
    EXPECT_EQ(get(capabilities, "hasTLS").word, kAtomTrue);
    EXPECT_EQ(get(capabilities, "hasAccessibility").word, kAtomFalse);
    EXPECT_EQ(get(capabilities, "supports32BitProcesses").word, kAtomTrue);

    // Not an object: nothing happens. Method 1 is the globals' value.
    EXPECT_TRUE(callCapabilities(kCapabilitiesQuery, number(3)).isUndefined());
    EXPECT_EQ(callCapabilities(kCapabilitiesValue, ScriptAtom::undefined()).numberValue(), 40);
    // An unknown method number is ignored and yields undefined.
    EXPECT_TRUE(callCapabilities(7, object(capabilities)).isUndefined());
}

TEST_F(CapabilitiesTest, LanguagesAreOneStringPerPreferredLanguage)
{
    const DeviceDescription saved = PlatformCapabilities::device();
    DeviceDescription device = saved;
    // Splitting at ';' keeps the empty piece between the two adjacent separators, which gives four
    // entries, not three.
    device.preferredLanguages = "zh-Hant;en-GB;;fr";
    PlatformCapabilities::setDevice(device);
    LegacyScriptObject* capabilities = installCapabilities();
    setPlatformCapabilityProperties(*player(), capabilities, 10);
    // The device description is shared by the whole process. It is put back before the first
    // check, so that a failed ASSERT, which leaves the test at once, cannot pass it on to other
    // tests.
    PlatformCapabilities::setDevice(saved);

    // The single language value is mapped from the first entry, "zh-Hant" to "zh-TW", while the
    // array below keeps the entries as written.
    EXPECT_EQ(member(capabilities, "language"), "zh-TW");
    ScriptAtom languages = get(capabilities, "languages");
    ASSERT_TRUE(languages.isObject());
    LegacyScriptObject* array = languages.objectValue();
    EXPECT_EQ(array->kind(), kKindArray);
    ASSERT_EQ(array->getLength(), 4);
    const char* expected[] = { "zh-Hant", "en-GB", "", "fr" };
    for (int32_t i = 0; i < 4; ++i) {
        ScriptAtom element;
        array->getElementAt(i, &element);
        EXPECT_EQ(text(element), expected[i]) << i;
    }
}

TEST_F(CapabilitiesTest, AResolutionEventUpdatesTheObjectNotTheServerString)
{
    player()->capabilities().buildServerString();
    LegacyScriptObject* capabilities = installCapabilities();
    callCapabilities(kCapabilitiesQuery, object(capabilities));
    // The event carries width and height in this order.
    const int32_t resolution[2] = { 1024, 768 };

    // Without a URL the root movie's capabilities stay.
    player()->handlePlayerEvent(9, resolution);
    EXPECT_EQ(get(capabilities, "screenResolutionX").numberValue(), 2048);

    // The same event is sent again with only the URL added, so the URL alone accounts for the
    // different outcome.
    player()->rootMovie()->setURL("http://h.example/m.qmv");
    player()->handlePlayerEvent(9, resolution);
    EXPECT_EQ(get(capabilities, "screenResolutionX").numberValue(), 1024);
    EXPECT_EQ(get(capabilities, "screenResolutionY").numberValue(), 768);
    // Both the player's string and the object's copy still say R=2048x1536 after the object's
    // numbers have moved to 1024 and 768.
    EXPECT_STREQ(player()->capabilities().serverString()->c_str(), kDefaultServerString);
    EXPECT_EQ(member(capabilities, "serverString"), kDefaultServerString);

    // A capabilities member that is no object is left alone.
    LegacyScriptObject* system = get(player()->getGlobalObject(false), "System").objectValue();
    system->setMember(name("capabilities"), number(5), 0);
    player()->handlePlayerEvent(9, resolution);
    EXPECT_EQ(get(system, "capabilities").numberValue(), 5);
}

TEST_F(CapabilitiesTest, PrivateBytesAreWholePagesAndCannotBeAssigned)
{
    LegacyScriptObject* system = newObject();
    ASSERT_TRUE(addPrivateBytesProperty(system));
    ScriptAtom bytes;
    ASSERT_TRUE(player()->getPropertyByName(system, "privateBytes", &bytes));
    ASSERT_TRUE(bytes.isNumeric());
    EXPECT_GT(bytes.numberValue(), 0);
    // A remainder of 0 means a whole number of 4096-byte pages.
    EXPECT_EQ(std::fmod(bytes.numberValue(), 4096), 0);
    system->setMember(name("privateBytes"), ScriptAtom::integer(5), 0);
    ASSERT_TRUE(player()->getPropertyByName(system, "privateBytes", &bytes));
    // Memory use can change between two reads, so the second is not compared with the first. It is
    // enough that it is not 5, which is no multiple of 4096 and so cannot be a real reading.
    EXPECT_NE(bytes.numberValue(), 5);
}

// A player whose configuration the test sets.
class CapabilitySwitchTest : public LegacyPlayerFixture {
protected:
    // Hands the player this fixture's own globals, so that a test can change the configuration the
    // player reads.
    std::unique_ptr<NoticePlayer> makePlayer(VHgc::GC* gc) override
    {
        return std::make_unique<NoticePlayer>(&globals, gc);
    }
    CTGlobals globals;
};

// The record tells each content whether the administrator's switches
// apply to it: to remote content, not to the application's.
TEST_F(CapabilitySwitchTest, TheSwitchesReportedAreThoseThatApplyToTheAskingContent)
{
    globals.config().avHardwareDisable = true;
    globals.config().localFileReadDisable = true;
    // Both switches are on in both cases; the sandbox type alone decides whether they are
    // reported, as t for 0 and f for 5.
    const struct {
        int32_t sandbox;
        const char* reported;
    } cases[] = { { 0, "&AVD=t&LFD=t&" }, { 5, "&AVD=f&LFD=f&" } };
    for (const auto& c : cases) {
        SecurityContext* asking = SecurityContext::create(gc(), "http://h.example/m.qmv", 10);
        // The collector owns the context and this local variable is the test's only hold on it.
        // The root covers the variable itself, so the context stays reachable through the
        // allocations that follow.
        VHgc::GCRoot held(gc(), &asking, sizeof asking);
        asking->setSandboxType(c.sandbox);
        // The record is made for whichever context is current, so the scope has to be entered
        // before it is constructed, and after the sandbox type is set.
        SecurityContextScope scope(player(), asking);
        CapabilityRecord record(*player());
        VexaString text("");
        record.formatServerString(*player(), text);
        EXPECT_NE(std::string(text.c_str()).find(c.reported), std::string::npos) << c.sandbox << text.c_str();
    }
}

} // namespace
