// player/core/CorePlayerTimelines.cpp: the player's operations on its
// movies' timelines: going to a frame of the root movie and running one
// frame's action blocks.
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/TagCodes.h"

namespace {

} // namespace

void CorePlayer::gotoRootFrame(int32_t frame)
{
    ScriptPlayer* movie = rootMovie();
    if (!movie)
        return;
    movie->seekToFrame(frame);
    // Script code that asked runs the actions itself when it returns.
    if (currentActionContext())
        return;
    doActions(0);
    if (DisplayList* list = mainDisplayList())
        list->invalidateAll();
}

void CorePlayer::runFrameActions(ScriptPlayer* movie, int32_t frame)
{
    if (!movie || !movie->reader().buffer())
        return;
    // A reader of its own over the movie's tags: the timeline stays where
    // it is.
    BitReader scan;
    scan.attach(movie->reader().buffer(), movie->startPosition(), movie->reader().end());
    int32_t frames = 0;
    for (;;) {
        const int32_t code = scan.readTagHeader(movie->limit());
        if (code == StreamReader::kTagIncomplete || code == 0)
            break;
        if (code < 0) {
            abortExecution();
            break;
        }
        if (code == kTagShowFrame && ++frames > frame)
            break;
        if (code == kTagDoAction && frames == frame) {
            const int32_t position = scan.position();
            const int32_t length = scan.end() - position;
            actionList(kNormalQueue)
                ->queueAction(this, scan.buffer()->data() + position,
                    uint32_t(int64_t(position) + movie->fileOffset()), movie, -1, movie->securityContext(),
                    nullptr, length, nullptr);
        }
        scan.setPosition(scan.end());
    }
    doActions(0);
}
