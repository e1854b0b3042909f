// player/movie/ScriptPlayer.h
//
// ScriptPlayer: a movie: its root timeline thread with what the player
// reads of the movie's header: frame rate, stage size, QMV version, URL.
#pragma once

#include "player/movie/ScriptThread.h"

#include <string>

class ScriptPlayer : public ScriptThread {
public:
    explicit ScriptPlayer(CorePlayer* player);

    // Frames per second; the frame interval is its inverse in ms (1000 ms
    // for a rate that is not positive).
    double frameRate() const { return m_frameRate; }
    double frameInterval() const { return m_frameRate > 0 ? 1000.0 / m_frameRate : 1000.0; }
    void setFrameRate(double rate) { m_frameRate = rate; }
    const std::string& url() const { return m_url; }
    void setURL(const std::string& url) { m_url = url; }
    int32_t stageWidth() const { return m_stageWidth; }
    int32_t stageHeight() const { return m_stageHeight; }
    void setStageSize(int32_t width, int32_t height)
    {
        m_stageWidth = width;
        m_stageHeight = height;
    }
    int version() const { return m_version; }
    void setVersion(int version) { m_version = version; }
    // Content of the current script generation (bytecode blocks).
    bool isTX3() const { return m_tx3; }
    void setTX3(bool flag) { m_tx3 = flag; }

private:
    double m_frameRate = 24;
    std::string m_url;
    int32_t m_stageWidth = 0;
    int32_t m_stageHeight = 0;
    int m_version = 10;
    bool m_tx3 = true;
};
