// player/core/net/PlayerPreloads.cpp: the movies the configuration
// names for reading before the root movie ("PreloadQmv").
#include "player/core/net/PlayerPreloads.h"
#include "net/access/UrlResolution.h"
#include "platform/ios/VexaFileString.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/PlayerClassRegistry.h"
#include "player/core/net/URLDecoding.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "player/core/platform/TraceOutput.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/SystemAlloc.h"

#include <climits>
#include <string>
#include <utility>

namespace {

constexpr int kLocalTrusted = 3;

// The file a preload entry names: the decoded path of a file URL, or the
// text itself; either cut at the first '?'.
std::string preloadFilePath(const char* entry)
{
    std::string path = entry;
    const UrlResolution url(entry);
    if (url.isValid() && url.schemeKind() == UrlResolution::kFile) {
        VexaString decoded;
        URLDecodeOptions options;
        options.raw = true;
        decodeURLText(url.path().substr(0, url.path().find('?')).c_str(), decoded, options);
        path = decoded.c_str() ? decoded.c_str() : "";
    }
    return path.substr(0, path.find('?'));
}

} // namespace

// The preload movie made the player's root for the scope. Its header notes
// its version as the root's; the real root's version and its URL's
// conversion come back with it, so the root movie still converts its URL by
// its own version when its header arrives.
class PlayerPreloads::PreloadRootScope {
public:
    PreloadRootScope(PlayerPreloads& preloads, std::unique_ptr<ScriptPlayer>& movie)
        : m_preloads(preloads)
        , m_player(preloads.m_player)
        , m_movie(movie)
        , m_version(m_player.m_rootMovieVersion)
        , m_urlConverted(m_player.m_rootURLConverted)
        , m_url(m_player.m_rootURL->text())
    {
        ScriptPlayer* root = m_player.m_rootMovie.get();
        m_preloads.m_preloadClassRegistry
            = m_player.classRegistries().classRegistryOf(root ? root->securityContext() : nullptr, true);
        std::swap(m_player.m_rootMovie, m_movie);
    }
    ~PreloadRootScope()
    {
        std::swap(m_player.m_rootMovie, m_movie);
        m_preloads.m_preloadClassRegistry = nullptr;
        m_player.m_rootMovieVersion = m_version;
        if (m_player.m_rootURLConverted != m_urlConverted) {
            m_player.m_rootURL->set(m_url.c_str());
            m_player.m_rootURLConverted = m_urlConverted;
        }
    }
    PreloadRootScope(const PreloadRootScope&) = delete;
    PreloadRootScope& operator=(const PreloadRootScope&) = delete;

private:
    PlayerPreloads& m_preloads;
    CorePlayer& m_player;
    std::unique_ptr<ScriptPlayer>& m_movie;
    int m_version;
    bool m_urlConverted;
    std::string m_url;
};

PlayerPreloads::PlayerPreloads(CorePlayer& player)
    : m_player(player)
{
}

PlayerPreloads::~PlayerPreloads() = default;

void PlayerPreloads::preloadMovies()
{
    // The list is read once for the player's life.
    if (m_preloadsDone)
        return;
    m_preloadsDone = true;
    CTGlobals* globals = m_player.globals();
    CTFileManager* files = m_player.getFileManager();
    if (!globals || !files)
        return;
    const bool wasPreloading = m_preloading;
    m_preloading = true;
    for (const VexaString& entry : globals->config().preloadMovies) {
        const char* text = entry.c_str() ? entry.c_str() : "";
        const std::string path = preloadFilePath(text);
        if (globals->isLocalPathTrusted(*files, path.c_str()) != kLocalTrusted) {
            traceOutput(*globals, m_player.currentSecurityContext(),
                "PreloadQmv paths must be local trusted: %s\n", text);
            continue;
        }
        size_t length = 0;
        char* bytes = readWholeFile(*files, VexaFileString(path.c_str()), &length);
        if (!bytes) {
            traceOutput(
                *globals, m_player.currentSecurityContext(), "PreloadQmv paths did not exist: %s\n", text);
            continue;
        }
        // Each movie takes its whole file in at once, on a display list of
        // its own; a file the 32-bit counts cannot hold is not read.
        if (length > size_t(INT32_MAX)) {
            VHgc::systemFree(bytes);
            continue;
        }
        auto movie = std::make_unique<ScriptPlayer>(&m_player);
        movie->setLoadFlags(ScriptPlayer::kLoadPreloadMovie);
        movie->setURL(text);
        SObject* top = SObject::create(m_player.gc(), nullptr);
        top->setFlag(SObject::kVisible, true);
        SObject* root = SObject::create(m_player.gc(), nullptr);
        root->setFlag(SObject::kVisible, true);
        top->appendChild(movie->setRootNode(root));
        // The list's root movie is the preload movie, not the player's.
        m_player.displayListManager()
            .addDisplayList(std::make_unique<DisplayList>(&m_player, top))
            ->setRootMovie(movie.get());
        const auto* data = reinterpret_cast<const uint8_t*>(bytes);
        {
            // The movie stands in as the root while it takes its bytes
            // in, and its context shares the previous root's classes.
            ScriptPlayer* loading = movie.get();
            PreloadRootScope asRoot(*this, movie);
            loading->streamReceived(data, int32_t(length), false);
            loading->streamSecurityReady();
            loading->streamComplete(true, m_player.currentQMVVersion());
        }
        m_preloadedMovies.push_back({ text, std::vector<char>(bytes, bytes + length), std::move(movie) });
        VHgc::systemFree(bytes);
        m_player.setMovieReady(false);
    }
    m_preloading = wasPreloading;
}

void PlayerPreloads::addExtensionLibrary(const std::string& id, std::vector<uint8_t> bytes)
{
    m_extensionLibraries.emplace_back(id, std::move(bytes));
}

void PlayerPreloads::loadExtensionLibraries()
{
    if (m_extensionLibraries.empty())
        return;
    ScriptPlayer* root = m_player.rootMovie();
    SecurityContext* context = root ? root->securityContext() : nullptr;
    const auto libraries = std::move(m_extensionLibraries);
    m_extensionLibraries.clear();
    if (!context)
        return;
    for (const auto& [id, bytes] : libraries) {
        SObject* top = SObject::create(m_player.gc(), nullptr);
        top->setFlag(SObject::kVisible, true);
        DisplayList* list = m_player.addDisplayList(top);
        list->createRootPlayer();
        ScriptPlayer* movie = list->rootMovie();
        if (!movie)
            continue;
        const bool wasReady = m_player.movieReady();
        movie->setLoadFlags(ScriptPlayer::kLoadExtensionLibrary);
        movie->setURL("app:/" + id);
        movie->setSecurityContext(context);
        movie->streamReceived(bytes.data(), int32_t(bytes.size()), false);
        movie->streamSecurityReady();
        movie->streamComplete(true, m_player.currentQMVVersion());
        // The library's start is no start of the root's.
        m_player.setMovieReady(wasReady);
    }
}
