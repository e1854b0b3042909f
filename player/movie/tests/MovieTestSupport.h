// player/movie/tests/MovieTestSupport.h: movies made with the project's
// movie writer, split deliveries, and a stand-in for the Loader that
// records what its movie tells it.
#pragma once

#include "player/movie/ScriptPlayer.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

#include <cstdint>
#include <string>
#include <vector>

namespace movietest {

struct MovieSpec {
    qmvwriter::Compression compression = qmvwriter::Compression::None;
    uint32_t version = 10;
    uint32_t rate = 24 * 256;
    int frames = 3;
    // A FileAttributes tag first, with these flags.
    bool attributes = true;
    uint32_t flags = 0;
    // A DefineBinaryData tag of this many bytes in every frame.
    size_t padding = 0;
};

inline std::vector<uint8_t> makeMovie(const MovieSpec& spec)
{
    qmvwriter::TagStream tags;
    if (spec.attributes)
        qmvwriter::appendFileAttributes(tags, spec.flags);
    for (int i = 0; i < spec.frames; ++i) {
        if (spec.padding)
            qmvwriter::appendDefineBinaryData(
                tags, uint16_t(i + 1), std::vector<uint8_t>(spec.padding, uint8_t(i * 37 + 1)));
        tags.showFrame();
    }
    tags.end();
    qmvwriter::MovieHeader header;
    header.compression = spec.compression;
    header.version = spec.version;
    header.frame = { 0, 550 * 20, 0, 400 * 20 };
    header.rate = spec.rate;
    header.frameCount = tags.frameCount();
    return qmvwriter::writeMovie(header, tags.bytes());
}

// Hands bytes to deliver in pieces of the given sizes, cycling through
// them.
template <class Deliver>
void deliverInPieces(const std::vector<uint8_t>& bytes, const std::vector<size_t>& sizes, Deliver deliver)
{
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const size_t n = std::min(sizes[i % sizes.size()], bytes.size() - at);
        deliver(bytes.data() + at, int32_t(n));
        at += n;
    }
}

class RecordingLoader : public ScriptPlayer::LoaderHook {
public:
    void loadCompleted() override { events.push_back("complete"); }
    void loadFailed(int32_t error, const char* message) override
    {
        events.push_back(std::to_string(error) + " " + message);
    }
    void loadClosed() override { events.push_back("closed"); }
    bool reloadRequested() const override { return reload; }
    void bytesTotal(int32_t count) override { total = count; }
    void progress(int32_t count) override { progressBytes += count; }
    void attachmentRefused(const std::string& url) override { events.push_back("2190 " + url); }
    double deblockingFilter() const override { return deblocking; }

    std::vector<std::string> events;
    bool reload = false;
    double deblocking = 0;
    int32_t total = -1;
    int64_t progressBytes = 0;
};

} // namespace movietest
