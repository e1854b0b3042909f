// player/movie/ScriptPlayer.h
//
// ScriptPlayer: a movie: its root timeline thread with what the player
// reads of the movie's header: frame rate, stage size, QMV version, URL.
// A level movie also has its level number, its link to the next level movie
// (the level chain starts at level 0, which the player owns; each level owns
// the next) and its root display node, which it keeps from the collector
// and unlinks from the display list when it goes.
#pragma once

#include "player/movie/ScriptThread.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class SObject;
class SecurityContext;
struct CharacterDefinition;
namespace VHgc {
class GCRoot;
}

class ScriptPlayer : public ScriptThread {
public:
    explicit ScriptPlayer(CorePlayer* player);
    ~ScriptPlayer() override;

    ScriptPlayer* movie() const override { return const_cast<ScriptPlayer*>(this); }

    // The reserved level whose name is "_global".
    static constexpr int32_t kGlobalLevel = 15999;
    int32_t levelNumber() const { return m_levelNumber; }
    void setLevelNumber(int32_t level) { m_levelNumber = level; }
    ScriptPlayer* nextLevel() const { return m_nextLevel.get(); }
    std::unique_ptr<ScriptPlayer> takeNextLevel() { return std::move(m_nextLevel); }
    void setNextLevel(std::unique_ptr<ScriptPlayer> next) { m_nextLevel = std::move(next); }
    // The movie this one was loaded into, or null.
    ScriptPlayer* parentMovie() const { return m_parentMovie; }
    void setParentMovie(ScriptPlayer* movie) { m_parentMovie = movie; }
    // Makes node this movie's root display node and the node's thread.
    SObject* setRootNode(SObject* node);
    int32_t framesLoaded() const { return m_framesLoaded; }
    void setFramesLoaded(int32_t frames) { m_framesLoaded = frames; }
    // The movie's dictionary of characters by id: null for an id it does
    // not define. defineCharacter answers null for an id already defined
    // (nodes may show the earlier character).
    CharacterDefinition* character(uint16_t id) const;
    CharacterDefinition* defineCharacter(uint16_t id, int32_t kind);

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
    // The security context of the movie's content, set by its loader (null
    // until then); a root keeps it while the movie holds it.
    SecurityContext* securityContext() const { return m_securityContext; }
    void setSecurityContext(SecurityContext* context);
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
    int32_t m_levelNumber = 0;
    int32_t m_framesLoaded = 1;
    ScriptPlayer* m_parentMovie = nullptr;
    SObject* m_rootNode = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_rootNodeRoot;
    SecurityContext* m_securityContext = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_securityContextRoot;
    std::unique_ptr<ScriptPlayer> m_nextLevel;
    std::map<uint16_t, std::unique_ptr<CharacterDefinition>> m_characters;
};
