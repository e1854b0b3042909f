// player/movie/ScriptPlayerSecurity.cpp: the security binding of a movie a
// Loader loads by URL. Once the header's flags are known, the movie takes
// its context from the player's security table (its URL, version, script
// generation and, for a local movie, the sandbox its useNetwork flag asks
// for); the loader's and the content's policies may refuse the load (2140
// between the two local sandboxes, or into application content from
// content that is neither the runtime's nor the application's). A legacy
// movie may be refused before that by the switches that block legacy loads.
// Image and sound content takes its context as soon as its kind is known,
// by the load's security mode, under the same two policies. Either kind,
// loaded by URL from another domain, moves onto its context's toplevel.
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"

namespace {

constexpr int32_t kLocalLoadRefused = 2140;
constexpr int32_t kLegacyLoadBlocked = 2111;

// The loader's and the content's policies on a load: 0 or 1 let it go,
// any other verdict refuses it.
int32_t loadVerdict(SecurityContext* loader, SecurityContext* content)
{
    if (!content)
        return kLocalLoadRefused;
    int32_t verdict = 0;
    if (const SecurityPolicy* policy = loader->getPolicyObject())
        verdict = policy->checkLoadByLoader(loader, content);
    if (verdict == 0 || verdict == 1)
        if (const SecurityPolicy* policy = content->getPolicyObject())
            verdict = policy->checkLoadOfContent(loader, content);
    return verdict;
}

} // namespace

bool ScriptPlayer::bindSecurityContext(uint32_t fileAttributes)
{
    // The root, a worker's movie and content from bytes come with theirs.
    // A movie a Loader loads from bytes runs under the code that handed
    // them over; once its header is read it takes a context of its own that
    // delegates to that code's (the same domain record and identity), so
    // the movie's TX3 bit and its movie are its own. A context of no domain
    // has none to hand on: the movie keeps it. Images stay the Loader's.
    if (m_securityContext) {
        if (m_loader && m_madeFromBytes && m_contentKind == kKindMovie && m_securityContext->movie() != this
            && m_securityContext->domainRecord(2) && player()) {
            const bool tx3 = (fileAttributes & kAttributeTX3) != 0;
            if (SecurityContext* dynamic
                = player()->securityTable().getDynamicContext(m_securityContext, false, tx3, this))
                setSecurityContext(dynamic);
        }
        return true;
    }
    if (!m_loader) {
        if (m_loadFlags & kLoadPreloadMovie)
            bindPreloadedContext(fileAttributes);
        else
            bindLevelContext(fileAttributes);
        return true;
    }
    SecurityContext* loader = m_loader->loaderContext();
    CorePlayer* owner = player();
    if (!loader || !owner)
        return true;
    UrlResolution url;
    if (!url.resolve(m_url.c_str(), loader->url()))
        url.set(m_url.c_str());
    SecurityContextTable& table = owner->securityTable();
    const int localKind = (fileAttributes & kAttributeUseNetwork) ? 2 : 1;
    const bool tx3 = (fileAttributes & kAttributeTX3) != 0;
    SecurityContext* content = table.getContextForMovie(url, m_version, tx3, localKind, this);
    // Into the loader's security domain: under its import path, as image
    // content is, so the movie is of the loader's domain.
    if (m_loader->securityMode() == 1 && content && content->getDomainRecord(2) != loader->getDomainRecord(2))
        if (SecurityContext* imported = table.getImportContext(loader, url, false, this))
            content = imported;
    const int32_t verdict = loadVerdict(loader, content);
    if (verdict != 0 && verdict != 1) {
        m_loader->contentRefused(verdict, loader->getUrl(), url.text());
        return false;
    }
    content->setMovie(this);
    setSecurityContext(content);
    // Content of another domain must not run its code in the loader's
    // toplevel, under the loader's context: it takes its own before its
    // first block runs.
    return m_loader->contentContextSet(content);
}

bool ScriptPlayer::bindContentContext()
{
    CorePlayer* owner = player();
    if (!owner)
        return true;
    // The requester: the code the movie carries the context of (a bytes
    // load's caller), else the Loader's.
    SecurityContext* requester = m_securityContext;
    if (!requester && m_loader)
        requester = m_loader->loaderContext();
    const int version = requester ? requester->qmvVersion() : 0;
    const int32_t mode = m_loader ? m_loader->securityMode() : 0;
    SecurityContext* context = nullptr;
    if (mode == 2) {
        context = m_loader->ownContext();
        if (!context)
            context = m_securityContext;
    } else {
        UrlResolution url;
        if (!requester || !url.resolve(m_url.c_str(), requester->url()))
            url.set(m_url.c_str());
        SecurityContextTable& table = owner->securityTable();
        context = table.getContextForUrl(url, version);
        // Into the loader's security domain: under its own path form, so
        // that the content is the loader's domain without being its URL.
        if (mode == 1 && context && requester && context->getDomainRecord(2) != requester->getDomainRecord(2))
            if (SecurityContext* imported = table.getImportContext(requester, url, false, this))
                context = imported;
    }
    if (!context)
        return true;
    // A URL load's content answers to the same policies as a movie's.
    if (mode != 2 && requester && m_loader) {
        const int32_t verdict = loadVerdict(requester, context);
        if (verdict != 0 && verdict != 1) {
            m_rawBuffer = {};
            m_closed = true;
            m_loader->contentRefused(verdict, requester->getUrl(), context->getUrl());
            return false;
        }
    }
    setSecurityContext(context);
    if (!owner->vmBinding())
        return true;
    if (!m_versionStored && version > 0)
        setVersion(version);
    return !m_loader || m_loader->contentContextSet(context);
}

bool ScriptPlayer::refuseLegacyLoad()
{
    CorePlayer* owner = player();
    if (!m_loader || !owner)
        return false;
    // The content that asked: a URL load's requester, or the code that
    // handed its bytes over (whose context the movie carries meanwhile).
    const SecurityContext* requester = m_loader->loaderContext();
    if (!requester)
        requester = m_securityContext;
    const bool application = requester && requester->isApplicationSandbox();
    const uint8_t configured = owner->tvm1LoadingConfig();
    const bool scriptSwitch = owner->disableTVM1Loading();
    const bool refused = (configured == 0 && scriptSwitch) || (configured == 1 && !application)
        || (application && configured != 0 && scriptSwitch);
    if (!refused)
        return false;
    m_loader->contentRefused(kLegacyLoadBlocked, requester ? requester->getUrl() : "", m_url);
    return true;
}

SecurityContext* ScriptPlayer::contextOfOwnUrl(uint32_t fileAttributes, bool skipSearch)
{
    CorePlayer* owner = player();
    if (!owner)
        return nullptr;
    UrlResolution url(m_url.c_str());
    if (!url.isValid())
        url.set(("file://" + m_url).c_str());
    const int localKind = (fileAttributes & kAttributeUseNetwork) ? 2 : 1;
    return owner->securityTable().getContextForMovie(
        url, m_version, (fileAttributes & kAttributeTX3) != 0, localKind, this, false, nullptr, skipSearch);
}

void ScriptPlayer::bindPreloadedContext(uint32_t fileAttributes)
{
    // A movie preloaded from a trusted path: a record of its own (the
    // table makes it unlisted, without policy) and the preloaded mark.
    SecurityContext* context
        = (m_loadFlags & kLoadPreloadMovie) ? contextOfOwnUrl(fileAttributes, true) : nullptr;
    if (!context)
        return;
    context->setPreloaded(true);
    setSecurityContext(context);
    player()->sharePreloadClassRegistry(context);
}

void ScriptPlayer::bindLevelContext(uint32_t fileAttributes)
{
    // Without one its code would have no toplevel to run in. A movie fed
    // without a URL (bytes handed to the player) has no origin to take one
    // from: the player keeps a toplevel for each context it makes, so it is
    // left without, as before.
    if (m_url.empty())
        return;
    if (SecurityContext* context = contextOfOwnUrl(fileAttributes, false)) {
        context->setMovie(this);
        setSecurityContext(context);
    }
}
