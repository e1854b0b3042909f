// player/core/platform/tests/ConfigFileTest.cpp: the configuration files,
// their lines, keys and values.
#include "player/core/platform/ConfigFile.h"
#include "platform/ios/ProcessorCount.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/TraceOutput.h"
#include "player/core/platform/tests/TemporaryHostRoot.h"
#include "runtime/gc/GCHeap.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds text to the line reader as if it were a file already decoded. The two zero bytes lie
// beyond the length passed, so they end the text without being part of it.
void parse(CTGlobals& globals, ConfigKeyHandler handler, const std::string& text)
{
    std::string block = text + std::string(2, '\0');
    forEachConfigLine(block.data(), text.size(), handler, globals);
}

// Copies the list into plain strings, front first, so that contents and order are compared in one
// step.
std::vector<std::string> listOf(const ConfigDomainList& list)
{
    std::vector<std::string> items;
    for (const VexaString& item : list)
        items.push_back(item.c_str());
    return items;
}

// One row of the table test: the handler selects which file's keys apply, and check looks at the
// globals after the text has been read.
struct LineCase {
    const char* name;
    ConfigKeyHandler handler;
    const char* text;
    std::function<bool(CTGlobals&)> check;
};

// Out-of-range values are not all treated alike. Timeouts are pulled into 1 to 30 seconds and
// stored in milliseconds, so 0 gives 1000 and 45 gives 30000. A storage limit of 9 is dropped and
// the earlier 3 stays. A jitter of -1 ends at the cap of 1000, not at 0. A stuck timeout of
// 3000000 seconds would be 3000000000 milliseconds, beyond the 2147483647 an int32_t holds, so it
// stops there.
TEST(ConfigLines, EachLineSetsWhatItsKeyAndValueSay)
{
    // In "one key per line" the first line yields 4 and its second key is not looked at; the last
    // line skips the leading "12" and sets 6. Both spellings of the logging mask are the same
    // number: 260 is 0x104, and without 0x100 it leaves 4. 65537 is 0x10001, of which the low 16
    // bits, 1, are kept. An unset mute value reads 255, which keeps it distinct from an explicit
    // 0.
    const LineCase cases[] = {
        { "plain", applyUserConfigKey, "MaxWarnings=5",
            [](CTGlobals& g) { return g.config().maxWarnings == 5; } },
        { "comment after blanks", applyUserConfigKey, "   #MaxWarnings=5",
            [](CTGlobals& g) { return g.config().maxWarnings == 100; } },
        { "case and repeated '='", applyUserConfigKey, "maxwarnings = = 7",
            [](CTGlobals& g) { return g.config().maxWarnings == 7; } },
        // The key matches; its value starts at "Foo" and reads as 0.
        { "key prefix", applyUserConfigKey, "MaxWarningsFoo=3",
            [](CTGlobals& g) { return g.config().maxWarnings == 0; } },
        { "one key per line", applyUserConfigKey, "MaxWarnings=4 MaxWarnings=9\r\n\r\n  12 MaxWarnings=6",
            [](CTGlobals& g) { return g.config().maxWarnings == 6; } },
        { "bool True is false", applyUserConfigKey, "TraceOutputFileEnable=True",
            [](CTGlobals& g) { return !g.config().traceOutputFileEnable; } },
        { "bool yes", applyUserConfigKey, "TraceOutputFileEnable=yes",
            [](CTGlobals& g) { return g.config().traceOutputFileEnable; } },
        { "bool 1x", applyUserConfigKey, "TraceOutputFileEnable=1x",
            [](CTGlobals& g) { return g.config().traceOutputFileEnable; } },
        { "bool at the end of the text", applyUserConfigKey,
            "TraceOutputFileEnable==", [](CTGlobals& g) { return !g.config().traceOutputFileEnable; } },
        { "log name climbing out", applyUserConfigKey, "TraceOutputFileName=../x.txt",
            [](CTGlobals& g) { return g.config().traceFileName.isEmpty(); } },
        { "log name with a directory", applyUserConfigKey, "TraceOutputFileName=a/b.txt",
            [](CTGlobals& g) { return g.config().traceFileName.isEmpty(); } },
        { "log name plain", applyUserConfigKey, "TraceOutputFileName=run_1-a.txt  \n",
            [](CTGlobals& g) { return g.config().traceFileName.utf8() == "run_1-a.txt"; } },
        { "longer key first", applyUserConfigKey, "PolicyFileLogAppend=1",
            [](CTGlobals& g) { return g.config().policyFileLogAppend && !g.config().policyFileLog; } },
        { "hexadecimal colour", applyUserConfigKey, "VXEShowFontFallbackColor=00ff00",
            [](CTGlobals& g) { return g.config().fontFallbackColor == 0xFF00; } },
        { "verbose words", applyUserConfigKey, "x\nTX3Trace=2",
            [](CTGlobals& g) { return g.vmSettings().traceLevel == 2; } },
        { "jitter capped", applyAdminConfigKey, "TimerJitterMicroseconds=5000",
            [](CTGlobals& g) { return g.config().timerJitter == 1000; } },
        { "negative jitter capped", applyAdminConfigKey, "EventJitterMicroseconds=-1",
            [](CTGlobals& g) { return g.config().eventJitter == 1000; } },
        { "storage limit out of range", applyAdminConfigKey, "LocalStorageLimit=3\nLocalStorageLimit=9",
            [](CTGlobals& g) { return g.config().localStorageLimit == 3; } },
        { "timeout below 1", applyAdminConfigKey, "NetworkRequestTimeout=0",
            [](CTGlobals& g) { return g.config().networkRequestTimeout == 1000; } },
        { "timeout above 30", applyAdminConfigKey, "NetworkRequestTimeout=45",
            [](CTGlobals& g) { return g.config().networkRequestTimeout == 30000; } },
        { "timeout in range", applyAdminConfigKey, "NetworkRequestTimeout=7",
            [](CTGlobals& g) { return g.config().networkRequestTimeout == 7000; } },
        { "stuck timeout does not overflow", applyAdminConfigKey, "ScriptStuckTimeout=3000000",
            [](CTGlobals& g) { return g.config().scriptStuckTimeout == INT32_MAX; } },
        { "compilation mode", applyAdminConfigKey, "TX3JIT=2",
            [](CTGlobals& g) { return g.vmSettings().runMode == 1; } },
        { "compilation mode other", applyAdminConfigKey, "TX3JIT=5",
            [](CTGlobals& g) { return g.vmSettings().runMode == 0; } },
        { "verbose true", applyAdminConfigKey, "TX3Verbose=1",
            [](CTGlobals& g) { return g.vmSettings().verbose == 0xFFFFFFFFu; } },
        { "file logging drops 0x100", applyAdminConfigKey, "EnableFileLogging=0x104\nEnableFileLogging=260",
            [](CTGlobals& g) { return g.config().fileLoggingMask == 4; } },
        { "legacy matching", applyAdminConfigKey, "LegacyDomainMatching=1",
            [](CTGlobals& g) { return g.config().legacyDomainMatching == 3; } },
        { "presence only", applyAdminConfigKey, "SilentAutoUpdateServerDomain=0",
            [](CTGlobals& g) { return g.config().silentAutoUpdateServerDomain; } },
        { "product list", applyAdminConfigKey, "ProductDisabled=Abc\nProductDisabled=DEF",
            [](CTGlobals& g) { return g.config().productDisabled.equals("abc,def"); } },
        { "download bases", applyAdminConfigKey,
            "ProductDownloadBaseUrl=http://a/\nProductDownloadBaseUrl=[x]http://b/",
            [](CTGlobals& g) {
                // A value without a bracketed tag is stored under "[default]", and later lines are
                // appended in file order, not put in front.
                return g.config().productDownloadBaseUrl.equals("[default]http://a/[x]http://b/");
            } },
        { "mute unset", applyAdminConfigKey, "MaxWarnings=1",
            [](CTGlobals& g) { return g.config().muteAccelerometer == 255; } },
        { "mute set", applyAdminConfigKey, "MuteAccelerometer=0",
            [](CTGlobals& g) { return g.config().muteAccelerometer == 0; } },
        { "cache sizes", applyAdminConfigKey, "CacheSizeMethods=65537",
            [](CTGlobals& g) { return g.vmSettings().cacheSizes.methods == 1; } },
        { "heap limit masked", applyOemConfigKey, "HeapSoftLimit=4097",
            [](CTGlobals& g) { return g.heapSoftLimit() == 256 && g.heapSettings().softLimit == 256; } },
        { "negative size", applyOemConfigKey, "GPUMinSizePixels=-5",
            [](CTGlobals& g) { return g.config().gpuMinSizePixels == 0; } },
        { "trailing spaces", applyOemConfigKey, "FullScreenExitMessage=  Press Esc   \r\nx",
            [](CTGlobals& g) { return g.config().fullScreenExitMessage.equals("Press Esc"); } },
    };
    for (const LineCase& c : cases) {
        // Fresh globals for each row keep one row's settings from reaching the next; several rows
        // also rely on the defaults, such as 100 for maxWarnings.
        CTGlobals globals;
        parse(globals, c.handler, c.text);
        EXPECT_TRUE(c.check(globals)) << c.name;
    }
}

TEST(ConfigLines, DomainListsKeepTheNewestFirst)
{
    CTGlobals globals;
    // The second line has blanks around its '=' and still gives a clean "b.example". Each entry
    // goes to the front, so the later line comes first.
    parse(globals, applyAdminConfigKey, "EnableSocketsTo=a.example\nEnableSocketsTo = b.example\n");
    EXPECT_EQ(
        listOf(globals.config().enableSocketsTo), (std::vector<std::string> { "b.example", "a.example" }));
}

TEST(ConfigLines, SettingsHostMustBeTheMakersDomainOrUnderIt)
{
    // A host is accepted when it equals an allowed domain or ends in a dot followed by one.
    // "xvexa.test" ends in the right letters but lacks the dot, and "a.vexa.test/x" no longer ends
    // in the domain.
    const struct {
        const char* host;
        bool accepted;
    } cases[] = {
        { "vexa.test", true },
        { "a.vexa.test", true },
        { "prefs.vexa-host.test", true },
        { "xvexa.test", false }, // no label boundary before the suffix
        { "evilvexa-host.test", false },
        { "a.vexa.test/x", false },
        { "vexa.tes", false },
        { "", false },
    };
    for (const auto& c : cases) {
        CTGlobals globals;
        // Taken before parsing, because a refused host must leave the earlier address in force,
        // not an empty one.
        std::string before = globals.settingsUrl();
        parse(globals, applyAdminConfigKey, std::string("SettingsHost=") + c.host);
        if (c.accepted) {
            // The host is wrapped in a fixed scheme and path; the root is the same address without
            // the path.
            EXPECT_EQ(globals.settingsUrl(), std::string("https://") + c.host + "/vexaplayer/") << c.host;
            EXPECT_EQ(globals.settingsRoot(), std::string("https://") + c.host) << c.host;
        } else {
            EXPECT_EQ(globals.settingsUrl(), before) << c.host;
        }
    }
}

TEST(ConfigLines, ForcedTraceFixesTheSwitchAndTheHostPathFixesTheName)
{
    CTGlobals globals;
    globals.setForcedTraceMode(1);
    globals.setHostTracePath("/tmp/fixed.txt");
    // The text goes straight to the key handler without init(), so this process's standard error
    // is not reopened. The first line is ignored because of the forced mode, the second because of
    // the host path.
    parse(globals, applyUserConfigKey, "TraceOutputFileEnable=1\nTraceOutputFileName=other.txt");
    EXPECT_FALSE(globals.config().traceOutputFileEnable);
    EXPECT_TRUE(globals.config().traceFileName.isEmpty());
}

class ConfigFiles : public ::testing::Test {
protected:
    // The processor count is set outside the fixture object, so it would outlast the test if
    // TearDown did not reset it.
    void SetUp() override { setProcessorCountForTesting(1); }
    void TearDown() override { setProcessorCountForTesting(0); }
    // Each test gets its own directory tree: configuration files go under "Bundle", and logs
    // appear under "Documents/Logs".
    TemporaryHostRoot root;
};

TEST_F(ConfigFiles, EncodingsAreReadByTheirFirstBytes)
{
    auto utf16 = [](const std::string& ascii, bool bigEndian) {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // The braces build a two-character string from its elements, so the zero byte is kept; a C
        // string would end at it. 'M' becomes 4D 00 in little-endian order and 00 4D in big-endian
        // order.
        for (char c : ascii)
            bytes += bigEndian ? std::string { '\0', c } : std::string { c, '\0' };
        return bytes;
    };
    // In the last case a lone E9 byte is not valid UTF-8 and no signature precedes it, so the text
    // has to be read as a code page. The key on the following line must still come through.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "utf-16 little-endian", utf16("MaxWarnings=5", false) },
        { "utf-16 big-endian", utf16("MaxWarnings=5", true) },
        { "utf-8 signature", "\xEF\xBB\xBFMaxWarnings=5" },
        { "code page", "\xE9\nMaxWarnings=5" },
    };
    for (const auto& c : cases) {
        root.write("Bundle/vh.cfg", c.bytes);
        CTGlobals globals;
        // This has to come before init(), which reads "vh.cfg" only when the player is already
        // marked as debugging.
        globals.setDebuggingPlayer(true);
        globals.init();
        EXPECT_EQ(globals.config().maxWarnings, 5) << c.name;
        globals.release();
    }
}

TEST_F(ConfigFiles, UserFileIsReadOnlyInADebuggingPlayer)
{
    root.write("Bundle/vh.cfg", "MaxWarnings=5\n");
    CTGlobals plain;
    plain.init();
    // 100 is the built-in default: the file is there, but this player does not read it.
    EXPECT_EQ(plain.config().maxWarnings, 100);
    plain.release();

    CTGlobals debugging;
    debugging.setDebuggingPlayer(true);
    debugging.init();
    EXPECT_EQ(debugging.config().maxWarnings, 5);
    debugging.release();
}

TEST_F(ConfigFiles, UserFileIsReadUnderForcedTrace)
{
    // The debugging flag is left unset below, so the forced mode alone must be what gets the file
    // read. The child reports the outcome through its exit status.
    root.write("Bundle/vh.cfg", "MaxWarnings=5\n");
    // Forced trace reopens standard error: only in a child.
    EXPECT_EXIT(
        {
            CTGlobals globals;
            globals.setForcedTraceMode(1);
            globals.init();
            std::exit(globals.config().maxWarnings == 5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ConfigFiles, MakerCannotRaiseTheAdministratorsCacheSize)
{
    // The administrator's 50 has to win over the maker's 80 although both files set the same key.
    root.write("Bundle/vhs.cfg", "AssetCacheSize=50\n");
    root.write("Bundle/oem.cfg", "AssetCacheSize=80\n");
    CTGlobals globals;
    globals.init();
    EXPECT_EQ(globals.config().assetCacheSize, 50);
    EXPECT_TRUE(globals.config().assetCacheSizeConfigured);
    globals.release();

    // With the administrator's file present but empty, the maker's 80 takes effect, so it is the
    // setting that blocks it and not the file's existence.
    root.write("Bundle/vhs.cfg", "");
    CTGlobals oemOnly;
    oemOnly.init();
    EXPECT_EQ(oemOnly.config().assetCacheSize, 80);
    oemOnly.release();
}

TEST_F(ConfigFiles, SettingsLastAndTeardownFreesTheLists)
{
    root.write("Bundle/vhs.cfg", "NetworkRequestTimeout=0\nEnableSocketsTo=a.example\n");
    CTGlobals globals;
    globals.init();
    // A timeout of 0 is raised to the minimum of one second.
    EXPECT_EQ(globals.config().networkRequestTimeout, 1000);
    EXPECT_FALSE(globals.config().enableSocketsTo.empty());
    EXPECT_EQ(globals.localSecurityBasePath().utf8(), root.bundle());
    // Release empties the lists, but the object itself stays usable, which the next check relies
    // on.
    globals.release();
    EXPECT_TRUE(globals.config().enableSocketsTo.empty());
}

TEST_F(ConfigFiles, HeapLimitsReachTheLiveHeap)
{
    // The heap must exist before init(), which passes the limits on to the running instance. It
    // starts with a soft limit of 0 and the largest possible hard limit, so a change to either
    // would show.
    VHgc::GCHeapSettings settings;
    settings.softLimit = 0;
    settings.hardLimit = ~size_t(0);
    ASSERT_NE(VHgc::GCHeap::create(settings), nullptr);
    root.write("Bundle/oem.cfg", "HeapSoftLimit=4097\nHeapHardLimit=0\n");
    CTGlobals globals;
    globals.init();
    EXPECT_EQ(VHgc::GCHeap::instance()->settings().softLimit, 256u);
    EXPECT_EQ(globals.heapSoftLimit(), 256u);
    // Zero in the file does not mean a limit of zero: the heap's own value is taken over into the
    // globals.
    EXPECT_EQ(globals.heapHardLimit(), uint64_t(~size_t(0))) << "0 copies the heap's own";
    globals.release();
    // The heap is a single instance for the whole process, so it is destroyed here rather than
    // left to later tests.
    VHgc::GCHeap::destroy();
}

TEST_F(ConfigFiles, MissingOrUnreadableFilesChangeNothing)
{
    root.write("Bundle/vhs.cfg", "MaxWarnings=1\nLocalFileReadDisable=1\n");
    // The file exists and its contents are valid; it is the opening that is made to fail, so the
    // setting staying false shows that the failure is passed over without stopping init().
    CTFileManager::faults().failOpenForReading = true;
    CTGlobals globals;
    globals.init();
    EXPECT_FALSE(globals.config().localFileReadDisable);
    globals.release();
}

// Trace output reopens standard error, so each case runs in a child that
// writes a trace and exits; the parent reads the log.
TEST_F(ConfigFiles, TraceOutputGoesToTheTraceLogEmptiedAtEachStart)
{
    root.write("Bundle/vh.cfg", "TraceOutputFileEnable=1\n");
    // Old contents are planted so that the final comparison can tell an emptied log from an
    // appended one.
    root.write("Documents/Logs/vexalog.txt", "previous run\n");
    EXPECT_EXIT(
        {
            CTGlobals globals;
            globals.setDebuggingPlayer(true);
            globals.init();
            traceOutput(globals, nullptr, "trace %d\n", 42);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // "previous run" is gone because the log is reopened with mode "w". traceOutput flushes after
    // writing, so the line is in the file whatever the child does next.
    EXPECT_EQ(root.read("Documents/Logs/vexalog.txt"), "trace 42\n");
}

TEST_F(ConfigFiles, ForcedTraceAppendsToTheHostsPath)
{
    std::string fixed = root.path() + "/host/trace.txt";
    // No "vh.cfg" is written in this test, so the redirection comes from the forced mode alone.
    root.write("host/trace.txt", "kept\n");
    // The child exits with 0 only if the trace switch is on, and in forced mode that switch holds
    // the result of reopening standard error.
    EXPECT_EXIT(
        {
            CTGlobals globals;
            globals.setForcedTraceMode(1);
            globals.setHostTracePath(fixed.c_str());
            globals.init();
            traceOutput(globals, nullptr, "more %s\n", "text");
            std::exit(globals.traceOutputEnabled() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    // The host's path is opened with mode "a", so the earlier line survives and the new one
    // follows it.
    EXPECT_EQ(root.read("host/trace.txt"), "kept\nmore text\n");
}

TEST_F(ConfigFiles, PolicyLogIsEmptiedUnlessAppending)
{
    for (bool append : { false, true }) {
        // The log is written anew in each pass, since the pass without appending empties it.
        root.write("Documents/Logs/policyfiles.txt", "old");
        root.write(
            "Bundle/vh.cfg", std::string("PolicyFileLog=1\nPolicyFileLogAppend=") + (append ? "1" : "0"));
        CTGlobals globals;
        globals.setDebuggingPlayer(true);
        globals.init();
        // Nothing is logged here: init() by itself empties the file or leaves it alone.
        EXPECT_EQ(root.read("Documents/Logs/policyfiles.txt"), append ? "old" : "") << append;
        globals.release();
    }
}

} // namespace
