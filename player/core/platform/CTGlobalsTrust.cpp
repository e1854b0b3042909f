// The globals' answers about local trust and per-host settings.
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/PlatformCriticalSection.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/HostPattern.h"

#include <cstring>
#include <optional>

namespace {

// path equals entry, or entry is a proper prefix followed by '/' in path.
bool liesInside(const char* path, const char* entry)
{
    // For the entry "/apps/demo", the paths "/apps/demo" and "/apps/demo/a.txt" are inside, while
    // "/apps/demo2" is not, since its next character is '2'. An empty entry holds nothing; without
    // that test it would be a prefix of every path.
    size_t n = std::strlen(entry);
    if (n == 0 || std::strncmp(path, entry, n) != 0)
        return false;
    return path[n] == 0 || path[n] == '/';
}

bool insideAny(const char* path, const ConfigDomainList& entries)
{
    // An entry without text is skipped, because liesInside measures it with strlen.
    for (const VexaString& entry : entries)
        if (entry.c_str() && liesInside(path, entry.c_str()))
            return true;
    return false;
}

bool equalsAnyNoCase(const char* host, const ConfigDomainList& entries)
{
    if (!host)
        return false;
    for (const VexaString& entry : entries)
        if (VexaString::stringsEqualNoCase(host, entry.c_str()))
            return true;
    return false;
}

} // namespace

int CTGlobals::isLocalPathTrusted(CTFileManager& files, const char* path)
{
    // The guard stays empty while no settings lock exists; once filled, it holds the lock until
    // whichever return is taken.
    std::optional<CriticalSectionLocker> hold;
    if (m_settingsLock)
        hold.emplace(m_settingsLock.get());
    m_trustListsLoaded = true;
    VexaFileString canonical;
    // The prefix test compares plain text, so the path is made canonical first; one that cannot be
    // is answered 0.
    if (!path || !files.canonicalPath(VexaFileString(path), canonical))
        return 0;
    if (insideAny(canonical.getUtf8(), m_systemTrustedPaths))
        return 3;
    // The user list counts only while the configuration switch is on, whereas the system list
    // above needs no switch.
    if (m_config.allowUserLocalTrust && insideAny(canonical.getUtf8(), m_userTrustedPaths))
        return 3;
    return 0;
}

bool CTGlobals::trustDialogsEnabled()
{
    std::optional<CriticalSectionLocker> hold;
    if (m_settingsLock)
        hold.emplace(m_settingsLock.get());
    m_trustListsLoaded = true;
    return m_trustDialogs;
}

bool CTGlobals::isUploadDomainEnabled(const char* host) const
{
    return equalsAnyNoCase(host, m_config.fileUploadEnabledDomains);
}

bool CTGlobals::isDownloadDomainEnabled(const char* host) const
{
    return equalsAnyNoCase(host, m_config.fileDownloadEnabledDomains);
}

uint32_t CTGlobals::eventJitter(const char* host) const
{
    // A host on the exemption list gets 0 whatever the configured value; with 0 configured, the
    // patterns are not consulted.
    if (m_config.eventJitter == 0 || hostMatchesPattern(host, m_config.insecureJitterDisabledDomains))
        return 0;
    return m_config.eventJitter;
}

uint32_t CTGlobals::timerJitter(const char* host) const
{
    // This is the same exemption list as for events, so one pattern lifts both jitters.
    if (m_config.timerJitter == 0 || hostMatchesPattern(host, m_config.insecureJitterDisabledDomains))
        return 0;
    return m_config.timerJitter;
}
