// net/access/url/tests/PlatformFileDownloadTest.cpp: an https download alerts
// once and starts nothing; ftp is a bad protocol without an alert.
#include "net/access/url/PlatformFileDownload.h"

#include <gtest/gtest.h>

namespace {

// The alerts are gathered across all three calls, so their count shows which calls raised one.
TEST(PlatformFileDownloadTest, HttpAlertsOnceOtherSchemesAreRefused)
{
    std::vector<std::string> alerts;
    // Title and message are joined with a slash so that one string covers both.
    PlatformFileDownload download([&](const char* title, const char* message) {
        alerts.push_back(std::string(title) + "/" + message);
    });
    EXPECT_EQ(
        download.download("https://h.example/f.zip", "app:/main.qmv"), PlatformFileDownload::kNotStarted);
    EXPECT_EQ(alerts, (std::vector<std::string> { "Download Error/File downloads not supported." }));
    EXPECT_EQ(
        download.download("ftp://h.example/f.zip", "app:/main.qmv"), PlatformFileDownload::kBadProtocol);
    // "f.zip" becomes an http URL through its requester and raises the second alert; the ftp call
    // before it added none.
    EXPECT_EQ(download.download("f.zip", "http://h.example/dir/"), PlatformFileDownload::kNotStarted);
    EXPECT_EQ(alerts.size(), 2u) << "a relative URL resolves against the requester's";
}

} // namespace
