// platform/ios/app/ContentVersionGate.cpp
#include "platform/ios/app/ContentVersionGate.h"

#include "platform/ios/app/CTLaunchEvents.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace contentgate {

namespace {

// The releases whose API versions do not follow the two-a-release rule
// of the later ones.
constexpr std::pair<const char*, int32_t> kEarlyReleases[] = { { "1.0", 1 }, { "1.1", 1 }, { "1.5", 3 },
    { "1.5.1", 4 }, { "1.5.2", 6 }, { "1.5.3", 6 }, { "2.0", 8 }, { "2.5", 9 }, { "2.6", 11 }, { "2.7", 13 },
    { "3.0", 15 }, { "3.1", 17 }, { "3.2", 19 }, { "3.3", 21 }, { "3.4", 23 }, { "3.5", 25 }, { "3.6", 27 },
    { "3.7", 29 }, { "3.8", 31 }, { "3.9", 33 }, { "4.0", 35 }, { "13.0", 37 } };
// From 14.0 each release is two above the one before, up to 32.0.
constexpr int kFirstRegularRelease = 14;
constexpr int kLastRelease = 32;

// One row of the lookup table: a release's full namespace text and the API version it stands for.
struct KnownNamespace {
    std::string uri;
    int32_t api;
};

// Built once, on the first call: the early releases as listed, then the regular ones counted up
// from them.
const std::vector<KnownNamespace>& knownNamespaces()
{
    static const std::vector<KnownNamespace> known = [] {
        std::vector<KnownNamespace> list;
        for (const auto& [release, api] : kEarlyReleases)
            list.push_back({ namespaceOfRelease(release), api });
        // Counting starts from the last early entry, so that entry must stay the one just before
        // 14.0. From 37 this gives 39 for 14.0 and 75 for 32.0.
        int32_t api = kEarlyReleases[std::size(kEarlyReleases) - 1].second;
        for (int major = kFirstRegularRelease; major <= kLastRelease; ++major)
            list.push_back({ namespaceOfRelease(std::to_string(major) + ".0"), api += 2 });
        return list;
    }();
    return known;
}

} // namespace

std::string namespaceOfRelease(const std::string& release)
{
    return std::string(kNamespacePrefix) + "/zarn/application/" + release;
}

int32_t namespaceApiVersion(const std::string& namespaceUri)
{
    // The match is on the whole text and its case; a release past the table, such as 33.0, falls
    // through to 1.
    for (const KnownNamespace& known : knownNamespaces())
        if (known.uri == namespaceUri)
            return known.api;
    return 1;
}

std::optional<int> readContentVersion(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::array<unsigned char, 4> header {};
    const size_t read = std::fread(header.data(), 1, header.size(), file);
    std::fclose(file);
    // A file shorter than four bytes is no movie, and a zero version byte counts as no version at
    // all.
    if (read != header.size() || header[3] == 0)
        return std::nullopt;
    static constexpr const char* kSignatures[] = { "VMQ", "CMQ", "ZMQ" };
    for (const char* signature : kSignatures)
        if (std::memcmp(header.data(), signature, 3) == 0)
            return int(header[3]);
    return std::nullopt;
}

bool isApplicationUrl(const std::string& url)
{
    static constexpr char kScheme[] = "app:";
    // The loop below reads four characters, so a shorter text has to be turned away first.
    if (url.size() < 4)
        return false;
    // The cast keeps std::tolower defined for bytes above 127, which may be negative as plain
    // char.
    for (size_t i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
            return false;
    return true;
}

Verdict checkContentVersion(
    std::optional<int> contentVersion, int maxContentVersion, bool allowNewerContent, int32_t namespaceApi)
{
    // Content without a version takes the maximum here and skips the refusal below, which asks for
    // a version of its own.
    int version = contentVersion.value_or(maxContentVersion);
    if (contentVersion && version != kAnyContentVersion && version > maxContentVersion) {
        // The empty verdict is a refusal with API version 1. With a maximum of 50, version 60 ends
        // here unless newer content is allowed, and then it runs as 50.
        if (!allowNewerContent)
            return {};
        version = maxContentVersion;
    }
    // The namespace can only lower the API version: a descriptor with an unknown namespace holds
    // its content to 1 at most, whatever the movie's header says.
    return { true, std::min(int32_t(contentApiVersion(version)), namespaceApi) };
}

} // namespace contentgate
