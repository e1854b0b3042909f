// player/core/CorePlayerAccess.cpp: access of running code to legacy objects.
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "net/access/url/LocalFilePath.h"
#include "platform/ios/CTFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/PlayerSettings.h"
#include "player/movie/ScriptPlayer.h"

#include <algorithm>
#include <filesystem>

#include <strings.h>

bool CorePlayer::canAccessObject(LegacyScriptObject* object, bool flag)
{
    const int mode = flag ? 1 : 0;
    SecurityContext* current = m_currentContext;
    if (!object || !current)
        return canAccessObjectCrossDomain(object, mode);
    SecurityContext* context = object->getSecurityContextPtr();
    if (context == current || (context && context->getDomainRecord(0) == current->getDomainRecord(0)))
        return true;
    return canAccessObjectCrossDomain(object, mode);
}

bool CorePlayer::canAccessObjectCrossDomain(LegacyScriptObject* object, int mode)
{
    if (mode == 2 || !object)
        return true;
    // Content below version 6 had no cross-domain rule for older movies.
    if (currentQMVVersion() < 6) {
        ScriptThread* thread = object->getScriptThread();
        if (thread && clipMovieVersion(thread) < 6)
            return true;
    }
    // Mode 0 lets code reach a clip's own root object (the clip itself).
    if (mode == 0) {
        ScriptThread* thread = object->getScriptThread();
        if (thread && clipScriptObject(thread) == object)
            return true;
    }
    if (!m_currentContext)
        return true;
    return m_currentContext->canAccess(object->getSecurityContextPtr());
}

bool CorePlayer::allowsCrossDomainLocalStorage()
{
    if (SecurityContext* context = m_currentContext) {
        const SecurityDomainRecord* record = context->domainRecord(0);
        const char* url = context->getUrl();
        if (context->sandboxType() == kSandboxApplication || (url && strncasecmp(url, "file:", 5) == 0)
            || (record && (record->isTrusted() || record->sandboxType() == kSandboxLocalTrusted)))
            return true;
    }
    // The device's application object has no answer of its own for local
    // storage here: what the administrator and the user allow decides.
    switch (m_globals ? m_globals->config().thirdPartyStorage : 0) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return settings().getBoolean("allowThirdPartyLSOAccess");
    }
}

bool CorePlayer::runsMovieBytecode(const ScriptPlayer* movie) const
{
    if (!movie || movie->madeFromBytes() || !m_globals || !m_globals->isDebuggingPlayer() || !m_fileManager)
        return false;
    VexaFileString folder;
    if (!m_fileManager->getBundleDirectory(folder) || folder.utf8().empty())
        return false;
    const std::string path = localFilePath(UrlResolution(movie->url().c_str()), folder.utf8(), std::string());
    if (path.empty())
        return false;
    // Both paths resolved, links and ".." segments included, so a file
    // that only names the folder on its way out of it is not the
    // application's.
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(folder.utf8(), error);
    if (error)
        return false;
    const std::filesystem::path file = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    const auto [inRoot, inFile] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    return inRoot == root.end() && inFile != file.end() && !inFile->empty();
}
