// player/core/PlayerVideoList.h
//
// The player's video list: the videos of a player that its life cycle
// stops when the application leaves the screen or the foreground and
// restarts when it comes back. The video subsystem, which lives above the
// player, puts each of its frame sources on its player's list while it
// exists. All calls run on the player's thread.
#pragma once

#include <cstdint>

class CorePlayer;

class PlayerVideo {
public:
    // false: the video stops (a playing one remembers that it played);
    // true: it runs again as it was before it was stopped.
    virtual void setRunning(bool running) = 0;

protected:
    ~PlayerVideo() = default;
};

void addPlayerVideo(CorePlayer* player, PlayerVideo* video);
void removePlayerVideo(CorePlayer* player, PlayerVideo* video);
int32_t playerVideoCount(const CorePlayer* player);
// The player's video stops or runs again: its streams pause or resume
// their playback (CorePlayer::pauseOrResumeAllStreams), then every video
// on its list is told.
void setVideosRunning(CorePlayer* player, bool running);
// Tells every video on player's list to run or to stop.
void tellPlayerVideos(CorePlayer* player, bool running);
