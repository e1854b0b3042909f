// platform/ios/app/tests/CTLaunchEventsTest.cpp: the launch's status and
// invoke events by how the application was opened and the API version, and
// URLs and activities that arrive during launch and after.
#include "platform/ios/app/CTLaunchEvents.h"

#include "platform/ios/CTAppDescriptor.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tvmplus::platformtest::launchevents {

// Each event as one line: "status CODE LEVEL", or "invoke REASON [ARGS]"
// with "-" for the default reason and null arguments as "null".
class RecordingSink : public LaunchEventSink {
public:
    std::vector<std::string> lines;

    void status(const std::string& code, const std::string& level) override
    {
        lines.push_back("status " + code + " " + level);
    }
    bool invoke(const InvokeRequest& request) override
    {
        lines.push_back(describe(request));
        return false;
    }

    static std::string describe(const InvokeRequest& request)
    {
        std::string line = "invoke " + request.reason.value_or("-") + " [";
        for (size_t i = 0; i < request.arguments.size(); ++i)
            line += (i ? ", " : "") + (request.arguments[i] ? "\"" + *request.arguments[i] + "\"" : "null");
        if (request.notification)
            for (const auto& [key, value] : *request.notification)
                line += key + "=" + value + " ";
        return line + "]";
    }
};

TEST(CTLaunchEvents, TheLaunchInvokeByHowTheApplicationWasOpened)
{
    using Args = std::vector<std::string>;
    const std::map<std::string, std::string> payload { { "aps", "{alert = hi}" } };
    const struct {
        const char* name;
        std::optional<Args> args;
        std::optional<std::string> url;
        std::optional<std::string> source;
        bool notification;
        int api;
        const char* line;
    } cases[] = {
        { "after the first --", Args { "parlour", "a", "--", "b", "--", "c" }, {}, {}, false, 25,
            "invoke standard [\"b\", \"--\", \"c\"]" },
        { "no --", Args { "parlour", "a", "b" }, {}, {}, false, 25, "invoke standard []" },
        { "no arguments", std::nullopt, {}, {}, false, 25, "invoke standard []" },
        { "URL at 24", Args { "--", "a" }, "parlour://day?1", "com.x", false, 24,
            "invoke standard [\"parlour://day?1\"]" },
        { "URL at 25", Args { "--", "a" }, "parlour://day?1", std::nullopt, true, 25,
            "invoke openUrl [\"parlour://day?1\", null, null]" },
        { "URL and source at 25", {}, "parlour://day?1", "com.x", false, 25,
            "invoke openUrl [\"parlour://day?1\", \"com.x\", null]" },
        { "notification at 24", Args { "--", "a" }, {}, {}, true, 24, "invoke standard [\"a\"]" },
        { "notification at 25", Args { "--", "a" }, {}, {}, true, 25,
            "invoke notification [aps={alert = hi} ]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CTAppDescriptor descriptor;
        descriptor.setArgs(c.args);
        descriptor.setUrlToOpen(c.url);
        descriptor.setSourceApp(c.source);
        if (c.notification)
            descriptor.setNotificationPayload(payload);
        RecordingSink sink;
        dispatchLaunchEvents(descriptor, c.api, sink);
        EXPECT_EQ(sink.lines, (std::vector<std::string> { "status primary status", c.line }));
    }
}

TEST(CTLaunchEvents, TheContentApiVersionOfAMovieVersion)
{
    const int cases[][2]
        = { { 0, 1 }, { 9, 1 }, { 10, 9 }, { 17, 23 }, { 18, 25 }, { 42, 73 }, { 43, 75 }, { 99, 75 } };
    for (const auto& [movie, api] : cases)
        EXPECT_EQ(contentApiVersion(movie), api) << movie;
}

class LaunchURLOpenerTest : public testing::Test {
protected:
    void SetUp() override { CTAppDescriptor::setActive(&m_descriptor); }
    void TearDown() override { CTAppDescriptor::setActive(nullptr); }

    CTAppDescriptor m_descriptor;
    LaunchURLOpener m_opener;
    RecordingSink m_sink;
};

// During launch a URL or a web activity is kept for the launch's invoke.
TEST_F(LaunchURLOpenerTest, DuringLaunchTheURLGoesIntoTheLaunchInvoke)
{
    m_opener.setSink(&m_sink, 25);
    EXPECT_TRUE(
        m_opener.openURL(false, "parlour://day?1", std::string("com.x"), URLAnnotation { { { "k", "v" } } }));
    EXPECT_TRUE(m_sink.lines.empty());
    const InvokeRequest launch = launchInvoke(m_descriptor, 25);
    ASSERT_EQ(launch.arguments.size(), 3u);
    EXPECT_EQ(launch.arguments[0], "parlour://day?1");
    EXPECT_EQ(launch.arguments[1], "com.x");
    EXPECT_NE(launch.arguments[2].value_or("").find("<key>k</key>"), std::string::npos);

    EXPECT_TRUE(
        m_opener.continueUserActivity(false, "NSUserActivityTypeBrowsingWeb", "https://parlour.test/a"));
    EXPECT_EQ(RecordingSink::describe(launchInvoke(m_descriptor, 25)),
        "invoke openUrl [\"https://parlour.test/a\", null, null]");
    EXPECT_TRUE(m_sink.lines.empty());
}

TEST_F(LaunchURLOpenerTest, LaterOpensAreTheirOwnInvokes)
{
    URLAnnotation unwritable;
    unwritable.isPropertyList = false;
    const struct {
        int api;
        std::optional<std::string> source;
        std::optional<URLAnnotation> annotation;
        const char* line;
    } cases[] = {
        { 23, std::string("com.x"), URLAnnotation { { { "k", "v" } } }, "invoke - [\"parlour://a\"]" },
        { 25, std::nullopt, std::nullopt, "invoke openUrl [\"parlour://a\", null, null]" },
        { 25, std::string("com.x"), unwritable, "invoke openUrl [\"parlour://a\", \"com.x\", null]" },
        { 25, std::nullopt, URLAnnotation { { { "b", "2 < 3" }, { "a", "1" } } },
            "invoke openUrl [\"parlour://a\", null, \"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<plist version=\"1.0\">\n<dict>\n\t<key>a</key>\n\t<string>1</string>\n"
            "\t<key>b</key>\n\t<string>2 &lt; 3</string>\n</dict>\n</plist>\n\"]" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.api);
        m_sink.lines.clear();
        m_opener.setSink(&m_sink, c.api);
        EXPECT_TRUE(m_opener.openURL(true, "parlour://a", c.source, c.annotation));
        EXPECT_EQ(m_sink.lines, std::vector<std::string> { c.line });
    }
    EXPECT_EQ(m_descriptor.urlToOpen(), std::nullopt);
}

TEST_F(LaunchURLOpenerTest, OnlyWebBrowsingActivitiesOpen)
{
    for (const int api : { 24, 25 }) {
        m_opener.setSink(&m_sink, api);
        EXPECT_TRUE(m_opener.continueUserActivity(true, "parlour.handoff", "https://parlour.test/a"));
        EXPECT_TRUE(
            m_opener.continueUserActivity(true, "NSUserActivityTypeBrowsingWeb", "https://parlour.test/b"));
    }
    EXPECT_EQ(m_sink.lines,
        (std::vector<std::string> {
            "invoke - [\"https://parlour.test/b\"]", "invoke openUrl [\"https://parlour.test/b\"]" }));
    EXPECT_EQ(m_descriptor.urlToOpen(), std::nullopt);
}

} // namespace tvmplus::platformtest::launchevents
