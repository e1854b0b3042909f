// player/core/net/PlayerPreloads.h
//
// PlayerPreloads: the movies the configuration names for reading before the
// root movie ("PreloadQmv"), and the native extensions' library movies read
// at launch.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CorePlayer;
class RegisteredClassTable;
class ScriptPlayer;

class PlayerPreloads {
public:
    explicit PlayerPreloads(CorePlayer& player);
    ~PlayerPreloads();
    PlayerPreloads(const PlayerPreloads&) = delete;
    PlayerPreloads& operator=(const PlayerPreloads&) = delete;

    // Reads the configured preload movies, once, each only from a
    // local-trusted path. Each is the player's root while it takes its
    // bytes in, with the previous root's class registry.
    void preloadMovies();
    // Each read preload movie has taken its bytes in, on a display list
    // of its own.
    struct PreloadedMovie {
        std::string url;
        std::vector<char> data;
        std::unique_ptr<ScriptPlayer> movie;
    };
    const std::vector<PreloadedMovie>& preloadedMovies() const { return m_preloadedMovies; }
    // The native extensions' library movies, read at launch: each is
    // loaded, once, just before the root movie starts, on a display list
    // of its own with the root movie's context, so that its classes are
    // defined in the root content's domain before the root's first frame.
    void addExtensionLibrary(const std::string& id, std::vector<uint8_t> bytes);
    void loadExtensionLibraries();

private:
    // The destructor empties the preloaded movies before the root movie
    // goes; a preload movie's context shares the class registry below.
    friend class CorePlayer;
    class PreloadRootScope;

    CorePlayer& m_player;
    std::vector<PreloadedMovie> m_preloadedMovies;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_extensionLibraries;
    bool m_preloadsDone = false;
    bool m_preloading = false;
    // The registry a preload movie's context takes, while it loads.
    RegisteredClassTable* m_preloadClassRegistry = nullptr;
};
