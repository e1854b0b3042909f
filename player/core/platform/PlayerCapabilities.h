// player/core/platform/PlayerCapabilities.h
//
// PlayerCapabilities: what the player tells content of its capabilities
// beyond the capability record's own values: the server string, the QMV
// version the platform's values are asked with, and the screen resolution
// of the legacy capabilities object.
#pragma once

#include <cstdint>
#include <memory>

class CorePlayer;
class VexaString;

class PlayerCapabilities {
public:
    explicit PlayerCapabilities(CorePlayer& player);
    ~PlayerCapabilities();
    PlayerCapabilities(const PlayerCapabilities&) = delete;
    PlayerCapabilities& operator=(const PlayerCapabilities&) = delete;

    // Replaces the server string with one made of the capability record and
    // the platform's values. The global object's set-up builds it; nothing
    // rebuilds it when the screen or the configuration changes later.
    void buildServerString();
    // Null until the first build.
    const VexaString* serverString() const { return m_serverString.get(); }
    // The root movie's QMV version, for the platform's capability values;
    // 43 while there is no root movie.
    int capabilityQMVVersion() const;
    // A new screen resolution (player event 9), for the legacy
    // _global.System.capabilities of a root movie with a URL.
    void updateScreenResolution(int32_t width, int32_t height);

private:
    CorePlayer& m_player;
    std::unique_ptr<VexaString> m_serverString;
};
