// platform/ios/app/tests/ContentVersionGateTest.cpp: which root content the
// runtime runs and at which API version, from the movie's header and the
// descriptor's namespace.
#include "platform/ios/app/ContentVersionGate.h"

#include "platform/ios/CTAppDescriptor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace contentgate {
namespace {

TEST(ContentVersionGate, TheContentsVersionAndTheMaximumDecide)
{
    constexpr int32_t kAnyNamespace = 1000;
    const struct {
        std::optional<int> version;
        int maximum;
        bool allowNewer;
        int32_t namespaceApi;
        bool allowed;
        int32_t api;
    } cases[] = {
        { 9, 43, false, kAnyNamespace, true, 1 },
        { 1, 43, false, kAnyNamespace, true, 1 },
        { 10, 43, false, kAnyNamespace, true, 9 },
        { 11, 43, false, kAnyNamespace, true, 11 },
        { 42, 43, false, kAnyNamespace, true, 73 },
        { 43, 43, false, kAnyNamespace, true, 75 },
        { 50, 60, false, kAnyNamespace, true, 75 },
        // Above the maximum: refused, or run as the maximum when allowed.
        { 44, 43, false, kAnyNamespace, false, 1 },
        { 44, 20, true, kAnyNamespace, true, 29 },
        // 255 passes any maximum and counts as the newest.
        { 255, 10, false, kAnyNamespace, true, 75 },
        // No version: the maximum's.
        { std::nullopt, 16, false, kAnyNamespace, true, 21 },
        // The namespace's API version when it is the smaller.
        { 43, 43, false, 13, true, 13 },
        { 10, 43, false, 13, true, 9 },
        { 43, 43, false, 1, true, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version ? std::to_string(*c.version) : "none");
        const Verdict verdict = checkContentVersion(c.version, c.maximum, c.allowNewer, c.namespaceApi);
        EXPECT_EQ(verdict.allowed, c.allowed);
        if (c.allowed) {
            EXPECT_EQ(verdict.apiVersion, c.api);
        }
    }
}

TEST(ContentVersionGate, ANamespaceGivesItsReleasesApiVersionAndAnUnknownOneGivesOne)
{
    const struct {
        std::string uri;
        int32_t api;
    } cases[] = {
        { namespaceOfRelease("1.0"), 1 },
        { namespaceOfRelease("1.5.1"), 4 },
        { namespaceOfRelease("1.5.3"), 6 },
        { namespaceOfRelease("2.7"), 13 },
        { namespaceOfRelease("4.0"), 35 },
        { namespaceOfRelease("13.0"), 37 },
        { namespaceOfRelease("14.0"), 39 },
        { namespaceOfRelease("31.0"), 73 },
        { namespaceOfRelease("32.0"), 75 },
        { namespaceOfRelease("33.0"), 1 },
        { namespaceOfRelease("2.7") + "/", 1 },
        { "http://example.org/zarn/application/2.7", 1 },
        { "", 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(namespaceApiVersion(c.uri), c.api) << c.uri;
    // The descriptor's default is the release-2.7 namespace.
    EXPECT_EQ(namespaceApiVersion(CTAppDescriptor::makeDefault("/b/App.app", "App").namespaceURI()), 13);
}

TEST(ContentVersionGate, TheVersionIsTheFourthByteOfAMoviesHeader)
{
    const std::string path
        = std::filesystem::temp_directory_path().string() + "/vh-gate-" + std::to_string(getpid());
    const struct {
        std::string bytes;
        std::optional<int> version;
    } cases[] = {
        { std::string("VMQ\x2b", 4) + "rest", 43 },
        { std::string("CMQ\x0a", 4), 10 },
        { std::string("ZMQ\xff", 4), 255 },
        { std::string("VMQ\0", 4), std::nullopt },
        { std::string("QMV\x10", 4), std::nullopt },
        { "VMQ", std::nullopt },
    };
    for (const auto& c : cases) {
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(readContentVersion(path), c.version) << c.bytes;
    }
    std::filesystem::remove(path);
    EXPECT_EQ(readContentVersion(path), std::nullopt) << "no file";

    for (const char* url : { "app:/a.qmv", "APP:/a.qmv", "App:a" })
        EXPECT_TRUE(isApplicationUrl(url)) << url;
    for (const char* url : { "http://a/a.qmv", "file:///a.qmv", "ap", "app-storage:/a" })
        EXPECT_FALSE(isApplicationUrl(url)) << url;
}

} // namespace
} // namespace contentgate
