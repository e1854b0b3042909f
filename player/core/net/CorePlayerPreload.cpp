// player/core/net/CorePlayerPreload.cpp: the movies the configuration
// names for reading before the root movie ("PreloadQmv").
#include "net/access/UrlResolution.h"
#include "platform/ios/VexaFileString.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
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

void CorePlayer::preloadMovies()
{
    // The list is read once for the player's life.
    if (m_preloadsDone)
        return;
    m_preloadsDone = true;
    if (!m_globals || !m_fileManager)
        return;
    const bool wasPreloading = m_preloading;
    m_preloading = true;
    for (const VexaString& entry : m_globals->config().preloadMovies) {
        const char* text = entry.c_str() ? entry.c_str() : "";
        const std::string path = preloadFilePath(text);
        if (m_globals->isLocalPathTrusted(*m_fileManager, path.c_str()) != kLocalTrusted) {
            traceOutput(*m_globals, m_currentContext, "PreloadQmv paths must be local trusted: %s\n", text);
            continue;
        }
        size_t length = 0;
        char* bytes = readWholeFile(*m_fileManager, VexaFileString(path.c_str()), &length);
        if (!bytes) {
            traceOutput(*m_globals, m_currentContext, "PreloadQmv paths did not exist: %s\n", text);
            continue;
        }
        // Each movie takes its whole file in at once, on a display list of
        // its own; a file the 32-bit counts cannot hold is not read.
        if (length > size_t(INT32_MAX)) {
            VHgc::systemFree(bytes);
            continue;
        }
        auto movie = std::make_unique<ScriptPlayer>(this);
        movie->setLoadFlags(ScriptPlayer::kLoadPreloadMovie);
        movie->setURL(text);
        SObject* top = SObject::create(m_gc, nullptr);
        top->setFlag(SObject::kVisible, true);
        SObject* root = SObject::create(m_gc, nullptr);
        root->setFlag(SObject::kVisible, true);
        top->appendChild(movie->setRootNode(root));
        m_displayLists->addDisplayList(std::make_unique<DisplayList>(this, top));
        const auto* data = reinterpret_cast<const uint8_t*>(bytes);
        movie->streamReceived(data, int32_t(length), false);
        movie->streamSecurityReady();
        movie->streamComplete(true, currentQMVVersion());
        m_preloadedMovies.push_back({ text, std::vector<char>(bytes, bytes + length), std::move(movie) });
        VHgc::systemFree(bytes);
        m_movieReady = false;
    }
    m_preloading = wasPreloading;
}
