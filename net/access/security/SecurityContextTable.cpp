// net/access/security/SecurityContextTable.cpp
#include "net/access/security/SecurityContextTable.h"

#include "net/access/DotDotTraversal.h"
#include "net/access/security/SchemePrefix.h"
#include "runtime/gc/GCRoot.h"

#include <cctype>
#include <cstdio>

// Finds or makes the security context and the domain record for a URL, and keeps both kinds in
// doubly linked lists. The getContextFor methods test for the privileged prefix first and then
// search by URL text; createContext picks the sandbox type, then the records, then makes the
// context. The lists do not own their members: a context's destructor takes it off, and the
// table's destructor detaches whatever is still listed. The rest reports refusals, offers the
// local-access prompt under one shared state, clears script state held by records, and makes the
// two start-up contexts.
struct SecurityContextTable::ContextNode {
    SecurityContext* context;
    ContextNode* previous;
    ContextNode* next;
};

// The record's tableLink points back at its node, so unlisting needs no search.
struct SecurityContextTable::RecordNode {
    SecurityDomainRecord* record;
    RecordNode* previous;
    RecordNode* next;
};

const char* const kRuntimeContextUrl = "http://runtime.vexa.invalid/runtime.qmv";

SecurityContextTable::SecurityContextTable(SecurityTableHost* host)
    : m_host(host)
    , m_gc(host->securityGC())
{
    // Registers the memory of m_kept itself with the collector, so contexts stored there later
    // stay alive without further registration.
    m_keptRoot = std::make_unique<VHgc::GCRoot>(m_gc, &m_kept, sizeof m_kept);
}

SecurityContextTable::~SecurityContextTable()
{
    for (ContextNode* node = m_contextHead; node;) {
        ContextNode* next = node->next;
        // Detaching comes before the node is freed: a context finalized later would otherwise call
        // unlistContext on a dead table. The context itself is left to the collector.
        node->context->detachFromTable();
        node->context->tableLink = nullptr;
        delete node;
        node = next;
    }
    for (RecordNode* node = m_recordHead; node;) {
        RecordNode* next = node->next;
        node->record->detachFromTable();
        node->record->tableLink = nullptr;
        delete node;
        node = next;
    }
    m_contextHead = m_contextTail = nullptr;
    m_recordHead = m_recordTail = nullptr;
    m_kept = Kept();
}

// --- Lists ---------------------------------------------------------------------------

void SecurityContextTable::listContext(SecurityContext* context)
{
    // Appending at the tail makes every search from the head meet the oldest context first, so the
    // earliest match wins.
    auto* node = new ContextNode { context, m_contextTail, nullptr };
    if (m_contextTail)
        m_contextTail->next = node;
    else
        m_contextHead = node;
    m_contextTail = node;
    context->tableLink = node;
}

void SecurityContextTable::unlistContext(SecurityContext* context)
{
    auto* node = static_cast<ContextNode*>(context->tableLink);
    // A null link means the context is not listed, which makes a second call harmless.
    if (!node)
        return;
    (node->previous ? node->previous->next : m_contextHead) = node->next;
    (node->next ? node->next->previous : m_contextTail) = node->previous;
    delete node;
    context->tableLink = nullptr;
    // The next getPrivilegedContext call then makes a new context instead of answering a dead one.
    if (m_kept.privileged == context)
        m_kept.privileged = nullptr;
}

void SecurityContextTable::listRecord(SecurityDomainRecord* record)
{
    auto* node = new RecordNode { record, m_recordTail, nullptr };
    if (m_recordTail)
        m_recordTail->next = node;
    else
        m_recordHead = node;
    m_recordTail = node;
    record->tableLink = node;
}

void SecurityContextTable::unlistRecord(SecurityDomainRecord* record)
{
    auto* node = static_cast<RecordNode*>(record->tableLink);
    if (!node)
        return;
    (node->previous ? node->previous->next : m_recordHead) = node->next;
    (node->next ? node->next->previous : m_recordTail) = node->previous;
    delete node;
    record->tableLink = nullptr;
}

std::vector<SecurityContext*> SecurityContextTable::contexts() const
{
    // A copy, so the caller's loop does not depend on nodes that may be unlisted meanwhile.
    std::vector<SecurityContext*> out;
    for (ContextNode* node = m_contextHead; node; node = node->next)
        out.push_back(node->context);
    return out;
}

std::vector<SecurityDomainRecord*> SecurityContextTable::records() const
{
    std::vector<SecurityDomainRecord*> out;
    for (RecordNode* node = m_recordHead; node; node = node->next)
        out.push_back(node->record);
    return out;
}

// --- The privileged context ----------------------------------------------------------

SecurityContext* SecurityContextTable::getPrivilegedContext()
{
    if (!m_kept.privileged) {
        const UrlResolution url(m_host->settingsUrlPrefix().c_str());
        SecurityDomainRecord* record = getDomainRecord(url, kSandboxRemote, true, nullptr);
        // Trust is set before the context is made, because the constructor applies the version
        // rule to it. Version 7 is above that rule's limit of 6 and is therefore taken despite the
        // trusted record.
        record->setTrusted(true);
        m_kept.privileged
            = SecurityContext::create(m_gc, this, nullptr, url, 7, false, false, record, nullptr);
    }
    return m_kept.privileged;
}

bool SecurityContextTable::matchesPrivilegedPrefix(const UrlResolution& url)
{
    // The whole prefix, ending in "/", against the URL with its dot
    // segments removed: "https://<host>/vexaplayer/../x" is not the
    // settings service's, nor is a host that merely begins with its name.
    // An escaped dot segment never names the service.
    std::string prefix = m_host->settingsUrlPrefix();
    if (prefix.empty() || !url.isValid() || !url.hasAuthority())
        return false;
    // The added slash ends the last segment: a prefix ending in "/vexaplayer" must not match a
    // path that begins with "/vexaplayer2".
    if (prefix.back() != '/')
        prefix += '/';
    UrlResolution resolved;
    // Resolving the path against its own URL is what removes the dot segments. A path that does
    // not begin with "/" is compared as it stands.
    if (!url.path().empty() && url.path()[0] == '/')
        resolved.resolve(url.path().c_str(), url);
    else
        resolved = url;
    const std::string& text = resolved.text();
    // Looks for traversal that is still in the text after resolving, before the prefix is
    // compared.
    if (hasDotDotTraversal(text, true))
        return false;
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// --- Contexts ------------------------------------------------------------------------

SecurityContext* SecurityContextTable::getContextForUrl(const UrlResolution& url, int version)
{
    if (matchesPrivilegedPrefix(url))
        return getPrivilegedContext();
    // The version plays no part in this search: any context of the same URL that is not a clone
    // will do, and it keeps its own version.
    for (ContextNode* node = m_contextHead; node; node = node->next)
        if (!node->context->isClone() && url.text() == node->context->getUrl())
            return node->context;
    // Version 0 stands for unknown here and becomes 5. The new context is marked provisional,
    // which canAccess and accessResult treat specially.
    SecurityContext* context
        = createContext(url, version == 0 ? 5 : version, false, false, 1, nullptr, false, nullptr);
    context->setProvisional(true);
    return context;
}

SecurityContext* SecurityContextTable::getContextForPageUrl(const UrlResolution& url)
{
    if (matchesPrivilegedPrefix(url))
        return getPrivilegedContext();
    // Asks for a placeholder of version 5. A real context already listed for the URL is answered
    // instead, and a later request for content can take the placeholder over.
    return findOrCreate(url, 5, false, true, 1, nullptr, false, nullptr, false);
}

SecurityContext* SecurityContextTable::getContextForData(const UrlResolution& url)
{
    if (matchesPrivilegedPrefix(url))
        return getPrivilegedContext();
    // Unlike a page request this does not ask for a placeholder, so it takes over one it finds for
    // the URL.
    return findOrCreate(url, 5, false, false, 1, nullptr, false, nullptr, false);
}

SecurityContext* SecurityContextTable::getContextForMovie(const UrlResolution& url, int version, bool isTX3,
    int localKind, const void* movie, bool matchDisplayList, const void* displayList, bool skipSearch)
{
    if (matchesPrivilegedPrefix(url))
        return getPrivilegedContext();
    // A version or localKind of 0 turns this into a pure lookup that answers null when nothing
    // fits. With skipSearch a new context is made even if one with the same URL is listed.
    return findOrCreate(
        url, version, isTX3, false, localKind, movie, matchDisplayList, displayList, skipSearch);
}

void SecurityContextTable::takeOverPlaceholder(SecurityContext* context, const UrlResolution& url,
    int version, bool isTX3, int localKind, const void* movie)
{
    // The same object is kept, so everyone who already holds the placeholder sees the real
    // content's version, movie and records.
    context->setVersionUnderTrustRule(version);
    context->setPlaceholder(false);
    context->setRunsTX3(isTX3);
    if (movie)
        context->setMovie(movie);
    SecurityDomainRecord* effective = context->effectiveRecord();
    // The placeholder was made with localKind 1, which cannot give the local-with-network sandbox.
    // Content of kind 2 therefore needs new records, with a superdomain one up to version 6, as in
    // createContext.
    if (localKind == 2 && effective && effective->sandboxType() == kSandboxLocalWithFile)
        context->setRecords(getDomainRecord(url, kSandboxLocalWithNetwork, true, movie),
            version <= 6 ? getDomainRecord(url, kSandboxLocalWithNetwork, false, movie) : nullptr);
    // Read again, because setRecords may just have replaced the record.
    effective = context->effectiveRecord();
    if (version > 8 && effective && effective->sandboxType() == kSandboxLocalTrusted) {
        // A placeholder of version 5 can be local-trusted through the legacy file action alone.
        // For version 9 the type is worked out anew, and a file that has no other ground for trust
        // moves to local-with-file.
        const uint32_t type = sandboxTypeForUrl(url, version, localKind);
        if (type != kSandboxLocalTrusted)
            context->setRecords(getDomainRecord(url, type, true, movie), nullptr);
    }
}

SecurityContext* SecurityContextTable::findOrCreate(const UrlResolution& url, int version, bool isTX3,
    bool placeholder, int localKind, const void* movie, bool matchDisplayList, const void* displayList,
    bool skipSearch)
{
    if (!skipSearch) {
        for (ContextNode* node = m_contextHead; node; node = node->next) {
            SecurityContext* context = node->context;
            // Clones carry the URL of their source and must not be found in its place.
            if (context->isClone() || url.text() != context->getUrl())
                continue;
            if (placeholder) {
                // A listed placeholder is not answered at once; it goes through the version, TX3
                // and sandbox tests below like any other context.
                if (!context->isPlaceholder())
                    return context;
            } else if (version != 0 && localKind != 0 && context->isPlaceholder()) {
                takeOverPlaceholder(context, url, version, isTX3, localKind, movie);
                return context;
            }
            // A differing version ends the search with this context. Its version can rise but not
            // fall: asking for 9 raises a 6 to 9, asking for 5 leaves it at 6. The tests below
            // therefore apply to equal versions or to version 0.
            if (version != 0 && version != context->qmvVersion()) {
                if (context->qmvVersion() < version)
                    context->setVersionUnderTrustRule(version);
                return context;
            }
            // A conflict answers null rather than a second context for the same URL, so callers
            // have to expect null even when they gave a version and a localKind.
            if (version != 0 && localKind != 0 && isTX3 != context->isTX3())
                return nullptr;
            const int32_t kind = url.schemeKind();
            if (localKind != 0 && (kind == UrlResolution::kFile || kind == UrlResolution::kAppStorage)) {
                const int32_t type = context->sandboxType();
                // Local content listed in one of the two local sandboxes cannot be asked for as
                // the other: kind 1 conflicts with local-with-network, kind 2 with
                // local-with-file.
                if ((localKind == 1 && type == kSandboxLocalWithNetwork)
                    || (localKind == 2 && type == kSandboxLocalWithFile))
                    return nullptr;
            }
            // A different display list is no conflict; the search goes on and may end in a new
            // context.
            if (!matchDisplayList || context->displayList() == displayList)
                return context;
        }
    }
    if (version == 0 || localKind == 0)
        return nullptr;
    return createContext(url, version, isTX3, placeholder, localKind, movie, matchDisplayList, displayList);
}

SecurityContext* SecurityContextTable::createContext(const UrlResolution& url, int version, bool isTX3,
    bool placeholder, int localKind, const void* movie, bool matchDisplayList, const void* displayList)
{
    // The type has to be known first, since records are kept apart by it. Both records get the
    // same type.
    const uint32_t type = sandboxTypeForUrl(url, version, localKind);
    SecurityDomainRecord* exact = getDomainRecord(url, type, true, movie, matchDisplayList, displayList);
    // From version 7 on no superdomain record is made, matching canAccess, which uses exact
    // records for those versions.
    SecurityDomainRecord* superdomain
        = version < 7 ? getDomainRecord(url, type, false, movie, matchDisplayList, displayList) : nullptr;
    SecurityContext* context
        = SecurityContext::create(m_gc, this, movie, url, version, isTX3, placeholder, exact, superdomain);
    context->setDisplayList(displayList);
    return context;
}

SecurityContext* SecurityContextTable::getImportContext(
    SecurityContext* loader, const UrlResolution& contentUrl, bool provisional, const void* movie)
{
    if (!loader)
        return nullptr;
    // "^ ([A-Za-z0-9]+ : /*) [^/]+ /": a scheme, its colon and slashes, a
    // host and one slash. answers the end of the scheme part and of the
    // match, or false.
    auto match = [](const std::string& text, size_t& schemeEnd, size_t& matchEnd) {
        // For "app:/dir/a" the letters end at 3, the colon and slash put schemeEnd at 5, the host
        // "dir" ends at 8, and matchEnd is 9, just past the slash. A text without a slash after
        // the host fails.
        size_t i = 0;
        while (i < text.size() && std::isalnum(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == 0 || i >= text.size() || text[i] != ':')
            return false;
        ++i;
        while (i < text.size() && text[i] == '/')
            ++i;
        schemeEnd = i;
        const size_t host = i;
        while (i < text.size() && text[i] != '/')
            ++i;
        if (i == host || i >= text.size())
            return false;
        matchEnd = i + 1;
        return true;
    };
    const std::string loaderText = loader->getUrl();
    const std::string& contentText = contentUrl.text();
    size_t loaderScheme = 0, loaderEnd = 0, contentScheme = 0, contentEnd = 0;
    if (!match(loaderText, loaderScheme, loaderEnd) || loaderEnd <= 4)
        return nullptr;
    // A scheme part of at most four characters is turned down, so a drive path such as "c:/dir/f",
    // where it is 3 long, gets no import context.
    if (!match(contentText, contentScheme, contentEnd) || contentScheme <= 4)
        return nullptr;
    // Loader "app:/dir/a" and content "file:/b/c" give "app:/dir/[[IMPORT]]/b/c": the loader's
    // place, then the content's text without its scheme. The marker keeps it apart from the URL of
    // ordinary content.
    const std::string importText
        = loaderText.substr(0, loaderEnd) + "[[IMPORT]]/" + contentText.substr(contentScheme);
    for (ContextNode* node = m_contextHead; node; node = node->next)
        if (!node->context->isClone() && importText == node->context->getUrl())
            return node->context;
    // Passing on the loader's own exact record, instead of looking one up for the content, puts
    // the import into the loader's domain.
    SecurityContext* context = SecurityContext::create(m_gc, this, movie, UrlResolution(importText.c_str()),
        loader->qmvVersion(), true, false, loader->domainRecord(2), nullptr);
    // getIdentityUrl then answers where the content really came from, while getUrl keeps the
    // composed text that the search above compares.
    context->setAlternateUrl(contentText.c_str());
    context->setProvisional(provisional);
    return context;
}

SecurityContext* SecurityContextTable::getDynamicContext(
    SecurityContext* loader, bool provisional, bool isTX3, const void* movie)
{
    if (!loader)
        return nullptr;
    // The counter makes each text new, ending in "/0", "/1" and so on, so no search is needed and
    // two dynamic contexts of one loader stay apart.
    const std::string text
        = std::string(loader->getUrl()) + "/[[DYNAMIC]]/" + std::to_string(m_dynamicCounter++);
    // The loader's exact record is shared, so a dynamic context has the loader's sandbox and
    // domain.
    SecurityContext* context = SecurityContext::create(m_gc, this, movie, UrlResolution(text.c_str()),
        loader->qmvVersion(), isTX3, false, loader->domainRecord(2), nullptr);
    // The URL text is the loader's own with the suffix, even where the
    // parser would not take it as it stands.
    context->setUrl(text.c_str());
    context->setParent(loader);
    context->setProvisional(provisional);
    return context;
}

SecurityContext* SecurityContextTable::cloneContext(SecurityContext* source)
{
    if (!source)
        return nullptr;
    // The clone shares both records with its source but is a context of its own, with its own
    // place in the list.
    SecurityContext* clone = SecurityContext::create(m_gc, this, nullptr, source->url(), source->qmvVersion(),
        source->isTX3(), source->isPlaceholder(), source->domainRecord(2), source->domainRecord(1));
    clone->setUrl(source->getUrl());
    // Until this mark is set, a search by URL could answer the clone.
    clone->markClone(source);
    return clone;
}

// --- Records -------------------------------------------------------------------------

// Strips the wrapping schemes and answers whether what is left is secure
// ("https:", or "https%3a" inside a "blob:").
bool isSecureRecordUrl(const char* url)
{
    const char* p = url ? url : "";
    bool blob = false;
    // Repeats until a whole pass strips nothing, so the wrappers may be nested in any order.
    // "jar:feed:https:" loses "jar:" in the first pass and "feed:" in the second; the third ends
    // the loop.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (const char* wrapper : { "pcast:", "feed:", "jar:", "mhtml:" })
            while (const char* after = hasSchemePrefix(p, wrapper)) {
                p = after;
                stripped = true;
            }
        while (const char* after = hasSchemePrefix(p, "blob:")) {
            p = after;
            blob = true;
            stripped = true;
        }
    }
    // The escaped colon counts once a "blob:" was stripped anywhere on the way, even if other
    // wrappers followed it.
    return hasSchemePrefix(p, "https:") || (blob && hasSchemePrefix(p, "https%3a"));
}

const void* SecurityContextTable::displayListOfRecord(const SecurityDomainRecord* record) const
{
    if (record->displayList())
        return record->displayList();
    // A record without a display list of its own borrows that of the first listed context using
    // it, leaving out clones and TX3 contexts. That context's list may itself be null.
    for (ContextNode* node = m_contextHead; node; node = node->next) {
        const SecurityContext* context = node->context;
        if (!context->isClone() && !context->isTX3() && context->effectiveRecord() == record)
            return context->displayList();
    }
    return nullptr;
}

SecurityDomainRecord* SecurityContextTable::getDomainRecord(const UrlResolution& url, uint32_t sandboxType,
    bool exact, const void* movie, bool matchDisplayList, const void* displayList)
{
    // Returns before the search, so each call for a preloaded movie makes a separate record, and
    // it is made without a table.
    if (movie && m_host->isPreloadedMovie(movie))
        return SecurityDomainRecord::create(m_gc, nullptr, m_host, sandboxType, url, exact, false);
    const char* text = url.text().c_str();
    // Asking for a match on a null display list skips the search and makes a new record, because
    // null would not tell one list from another.
    if (!matchDisplayList || displayList) {
        const bool secure = isSecureRecordUrl(text);
        for (RecordNode* node = m_recordHead; node; node = node->next) {
            const SecurityDomainRecord* record = node->record;
            if (record->sandboxType() != sandboxType || record->isExact() != exact)
                continue;
            if (!record->matchesUrl(text, exact))
                continue;
            // Keeps secure and plain content of one host on separate exact records. Superdomain
            // records are not divided this way.
            if (exact && isSecureUrlText(record->urlText()) != secure)
                continue;
            if (matchDisplayList && displayListOfRecord(record) != displayList)
                continue;
            return node->record;
        }
    }
    SecurityDomainRecord* record
        = SecurityDomainRecord::create(m_gc, this, m_host, sandboxType, url, exact, true);
    // Stored so that a later search with the same display list finds this record through
    // displayListOfRecord.
    if (matchDisplayList && displayList)
        record->setDisplayList(displayList);
    return record;
}

SecurityDomainRecord* SecurityContextTable::getRemoteRecord(const char* urlText)
{
    if (!urlText || !*urlText)
        return nullptr;
    UrlResolution url(urlText);
    if (!url.isValid() || !url.hasAuthority())
        url.set((std::string("http://") + urlText).c_str());
    const std::string& scheme = url.scheme();
    // Other schemes, such as local ones, answer null, so a remote record cannot be made for them
    // here.
    if (!url.isValid() || (scheme != "http" && scheme != "https" && scheme != "ftp"))
        return nullptr;
    return getDomainRecord(url, kSandboxRemote, true, nullptr);
}

uint32_t SecurityContextTable::sandboxTypeForUrl(const UrlResolution& url, int version, int localKind)
{
    const bool enforced = m_host->localSecurityEnforced();
    const int32_t kind = url.schemeKind();
    if (kind == UrlResolution::kFile) {
        // Without enforcement local files are trusted. The trusted-path test is made for file URLs
        // but not for app storage.
        if (!enforced || isTrustedLocalPath(url.text().c_str()))
            return kSandboxLocalTrusted;
    } else if (kind == UrlResolution::kAppStorage) {
        if (!enforced)
            return kSandboxLocalTrusted;
    } else if (kind == UrlResolution::kApp) {
        // The application sandbox does not depend on enforcement, version or localKind.
        return kSandboxApplication;
    } else {
        return kSandboxRemote;
    }
    // What arrives here is enforced local content without trust. Kind 2 decides before the version
    // does, so the legacy file action cannot change it.
    if (localKind == 2)
        return kSandboxLocalWithNetwork;
    if (version > 7)
        return kSandboxLocalWithFile;
    // With legacy action 3, a version 7 file of kind 1 becomes local-trusted, while the same file
    // at version 8 has already been answered local-with-file.
    return m_host->legacyLocalFileAction() == 3 ? kSandboxLocalTrusted : kSandboxLocalWithFile;
}

bool SecurityContextTable::isTrustedLocalPath(const char* urlText)
{
    return m_host->isTrustedLocalPath(urlText);
}

// --- Reports and the local-access prompt ---------------------------------------------

void SecurityContextTable::report(int32_t kind, const char* first, const char* second)
{
    if (!m_reportSwitch || !m_host->traceActive())
        return;
    // Each report is two trace calls, a kind 2 line without text and then the message itself.
    m_host->traceSecurity(2, nullptr, nullptr);
    m_host->traceSecurity(kind, first ? first : "", second ? second : "");
}

namespace {

// The player's escaping of URL text: letters, digits, '-' and '.' kept.
std::string escapedHost(const std::string& text)
{
    std::string out;
    // The unsigned type matters twice: isalnum requires it, and a byte such as 0xE9 prints as
    // "%E9" instead of a sign-extended number.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.') {
            out += char(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero: '_' becomes "%5F".
            char escape[4];
            std::snprintf(escape, sizeof escape, "%%%02X", c);
            out += escape;
        }
    }
    return out;
}

bool targetEqualsNoCase(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    // Both strings must end together, so a mere beginning such as "<unknown" does not count as
    // equal.
    return i == a.size() && !b[i];
}

} // namespace

void SecurityContextTable::offerLocalAccessPrompt(const char* localUrlText, const char* targetText,
    bool targetIsLocal, int accessorVersion, int targetVersion)
{
    // State 0 means not asked yet, 1 a question is open, 2 settled. Refusals can come in large
    // numbers, and this keeps them from asking again.
    if (m_promptState != 0 || !m_promptSwitch)
        return;
    // When both sides are version 7 or below the legacy file action decides, and action 2 settles
    // the matter without a question. With a newer side involved, the prompt is for players with
    // the author flag.
    if (accessorVersion <= 7 && targetVersion < 8) {
        if (m_host->legacyLocalFileAction() == 2) {
            m_promptState = 2;
            return;
        }
    } else if (!m_host->authorFlag()) {
        return;
    }
    // The state stays 0, so a later refusal can still ask once scripts are ready.
    if (!m_host->scriptReady())
        return;
    if (!m_host->isMainPlayer()) {
        m_promptState = 2;
        return;
    }
    std::string path = m_host->localPathOf(localUrlText);
    if (path.empty())
        path = localUrlText ? localUrlText : "";
    std::string target = targetText ? targetText : "";
    // The marker stays as it is; escaping would turn its angle brackets into "%3C" and "%3E".
    if (!targetEqualsNoCase(target, "<unknown>")) {
        if (targetIsLocal) {
            // A local target is shown as a path when the host can give one, and otherwise keeps
            // its URL text.
            const std::string local = m_host->localPathOf(target.c_str());
            if (!local.empty())
                target = local;
        } else {
            target = escapedHost(target);
        }
    }
    // Set before the question, so that a refusal raised while it is still open returns at the top
    // instead of asking a second time.
    m_promptState = 1;
    // Answer 2 is the one that stores the path and opens the help page; any other just settles the
    // state.
    if (m_host->askLocalAccess(path.c_str(), target.c_str(), targetIsLocal) == 2)
        rememberLocalPath(path);
    m_promptState = 2;
}

void SecurityContextTable::rememberLocalPath(const std::string& path)
{
    char time[32];
    // Written as whole milliseconds, without fraction or exponent.
    std::snprintf(time, sizeof time, "%.0f", m_host->currentTimeMs());
    m_host->storeSetting("localSecPath", path);
    m_host->storeSetting("localSecPathTime", time);
    // Language and audience form the last segment, for example "en_user" or "en_author".
    const std::string page = m_host->settingsBaseUrl() + "/vexaplayer/help/local-security/"
        + m_host->languageCode() + (m_host->authorFlag() ? "_author" : "_user");
    m_host->navigate(page, "_blank");
}

// --- Housekeeping --------------------------------------------------------------------

void SecurityContextTable::releasePendingChecks()
{
    for (RecordNode* node = m_recordHead; node; node = node->next)
        node->record->releasePendingChecks();
}

void SecurityContextTable::dropLegacyGlobals()
{
    // Trusted records keep their global.
    for (RecordNode* node = m_recordHead; node; node = node->next)
        if (!node->record->isTrusted())
            node->record->setLegacyGlobal(nullptr);
}

void SecurityContextTable::collectLegacyGlobals(std::vector<void*>& list)
{
    // Appends to what the caller's list already holds and leaves out records without a global.
    for (RecordNode* node = m_recordHead; node; node = node->next)
        if (void* global = node->record->legacyGlobal())
            list.push_back(global);
}

void SecurityContextTable::clearScriptDomains()
{
    for (RecordNode* node = m_recordHead; node; node = node->next) {
        // Domain and environment are cleared together, so no record is left with one of them from
        // the old script state.
        node->record->setScriptDomain(nullptr);
        node->record->setDomainEnv(nullptr);
    }
}

void SecurityContextTable::clearSecurityDomainObjects()
{
    for (RecordNode* node = m_recordHead; node; node = node->next)
        node->record->setSecurityDomainObject(nullptr);
}

void SecurityContextTable::clearContentHandle(const void* handle)
{
    // Goes through the whole list, since several contexts may hold the same handle, and compares
    // the pointer without reading through it.
    for (ContextNode* node = m_contextHead; node; node = node->next)
        if (node->context->contentHandle() == handle)
            node->context->setContentHandle(nullptr);
}

// --- Start-up ------------------------------------------------------------------------

StartupContexts makeStartupContexts(
    SecurityContextTable& table, const std::string& contentPath, int rootVersion)
{
    StartupContexts out;
    out.runtime = table.getContextForMovie(UrlResolution(kRuntimeContextUrl), 32, true, 1, nullptr);
    // The lookup can answer null on a conflict with a listed context. When it does not, the exact
    // record exists, because createContext makes one for every version.
    if (out.runtime)
        out.runtime->domainRecord(2)->makeRuntimeRecord();
    const bool remote = contentPath.compare(0, 7, "http://") == 0;
    // A path such as "main.qmv" becomes "app:/main.qmv", so the sandbox type is chosen from an app
    // URL.
    const std::string rootUrl = remote ? contentPath : "app:/" + contentPath;
    out.root = table.getContextForMovie(UrlResolution(rootUrl.c_str()), rootVersion, true, 1, nullptr);
    if (out.root)
        if (SecurityDomainRecord* record = out.root->effectiveRecord())
            record->setApplicationRoot(true);
    // Being listed does not keep a context alive, so both are handed to the table for keeping;
    // either may be null.
    table.keepStartupContexts(out.runtime, out.root);
    return out;
}
