// player/movie/tests/TimelineSupport.h: writer movies loaded into a movie
// object of a test player, ready for their timeline to run.
#pragma once

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "tools/movie/Container.h"
#include "tools/movie/Tags.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace timelinetest {

using Bytes = std::vector<uint8_t>;

// A VM binding whose frame-driver calls do nothing: tests derive from it
// the calls they watch.
class QuietBinding : public VMBinding {
public:
    void dispatchThrottleEvent(const char*, double) override { }
    void dispatchEnterFrame() override { }
    void executeQueuedActions() override { }
    void setHeld(bool) override { }
};

// The movie's bytes for its tags (an End tag is appended).
inline Bytes movieBytes(const qmvwriter::TagStream& tags, uint32_t version = 10, bool tx3 = false)
{
    qmvwriter::TagStream out;
    qmvwriter::appendFileAttributes(out, tx3 ? qmvwriter::kAttributeTx3 : 0);
    Bytes body = out.bytes();
    body.insert(body.end(), tags.bytes().begin(), tags.bytes().end());
    // End.
    body.push_back(0);
    body.push_back(0);
    qmvwriter::MovieHeader header;
    header.version = version;
    header.frame = { 0, 550 * 20, 0, 400 * 20 };
    header.frameCount = tags.frameCount();
    return qmvwriter::writeMovie(header, body);
}

// The Loader the tests' movies stand as loaded by: content that no Loader
// brought in ignores its TX3 declaration. It hears nothing.
class QuietLoader : public ScriptPlayer::LoaderHook {
public:
    void loadCompleted() override { }
    void loadFailed(int32_t, const char*) override { }
    void loadClosed() override { }
};

inline QuietLoader& quietLoader()
{
    static QuietLoader loader;
    return loader;
}

// A movie of player's that has received bytes (the first count of them
// when count is given), drawn in the main display list, with a security
// context so its action blocks queue, as a Loader's content.
inline std::unique_ptr<ScriptPlayer> loadMovie(
    CorePlayer* player, const Bytes& bytes, size_t count = SIZE_MAX)
{
    auto movie = std::make_unique<ScriptPlayer>(player);
    movie->setDisplayList(player->mainDisplayList());
    movie->setLoader(&quietLoader());
    movie->setSecurityContext(SecurityContext::create(player->gc(), movie.get(), 10));
    movie->streamReceived(bytes.data(), int32_t(std::min(count, bytes.size())), false);
    return movie;
}

// A loaded movie whose timeline, looping off, has advanced frames times.
inline std::unique_ptr<ScriptPlayer> playMovie(
    CorePlayer* player, const qmvwriter::TagStream& tags, int frames, uint32_t version)
{
    auto movie = loadMovie(player, movieBytes(tags, version));
    movie->setFlag(ScriptThread::kLoop, false);
    for (int i = 0; i < frames; ++i)
        movie->advanceFrame();
    return movie;
}

inline void deliverRest(ScriptPlayer& movie, const Bytes& bytes, size_t from)
{
    if (from < bytes.size())
        movie.streamReceived(bytes.data() + from, int32_t(bytes.size() - from), false);
}

inline void defineShape(qmvwriter::TagStream& tags, uint16_t id, int32_t size = 200)
{
    qmvwriter::ShapeDefinition shape;
    shape.id = id;
    shape.version = 1;
    shape.bounds = { 0, size, 0, size };
    qmvwriter::appendDefineShape(tags, shape);
}

inline void place(qmvwriter::TagStream& tags, uint16_t id, uint16_t depth, int version = 2)
{
    qmvwriter::Placement p;
    p.version = version;
    p.characterId = id;
    p.depth = depth;
    if (version == 1)
        p.matrix = qmvwriter::Matrix {};
    qmvwriter::appendPlaceObject(tags, p);
}

// The children of node with their depths, in list order.
inline std::vector<int32_t> childDepths(const SObject* node)
{
    std::vector<int32_t> out;
    for (const SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling())
        out.push_back(child->depth);
    return out;
}

inline SObject* childAtDepth(const SObject* node, int32_t depth)
{
    for (SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling())
        if (child->depth == depth)
            return child;
    return nullptr;
}

} // namespace timelinetest
