// net/access/security/SecurityDomainRecord.cpp
#include "net/access/security/SecurityDomainRecord.h"

#include "net/access/UrlStreamSecurity.h"
#include "net/access/security/SchemePrefix.h"
#include "net/access/security/SecurityContextTable.h"
#include "net/access/security/SecurityPolicies.h"

#include <vector>

// --- Allow lists ---------------------------------------------------------------------

void AllowedDomainList::append(AllowedDomainEntry* entry)
{
    // The list takes ownership here and clear() deletes the entry later, so it must come from new
    // and sit in one list only. Its old link is dropped because it becomes the tail.
    entry->next = nullptr;
    if (m_tail)
        m_tail->next = entry;
    else
        m_head = entry;
    m_tail = entry;
}

void AllowedDomainList::clear()
{
    for (AllowedDomainEntry* entry = m_head; entry;) {
        // The link is read before the delete because it lives inside the entry.
        AllowedDomainEntry* next = entry->next;
        delete entry;
        entry = next;
    }
    // Resetting both ends lets append() start afresh and makes a second clear(), such as the
    // destructor's, harmless.
    m_head = m_tail = nullptr;
}

// --- The record ----------------------------------------------------------------------

struct SecurityDomainRecord::PendingChecks {
    std::vector<std::unique_ptr<UrlStreamSecurity>> checks;
};

SecurityDomainRecord* SecurityDomainRecord::create(VHgc::GC* gc, SecurityContextTable* table,
    SecurityTableHost* host, uint32_t sandboxType, const UrlResolution& url, bool exact, bool withPolicy)
{
    auto* record = new (gc, VHgc::AllocHasPointers | VHgc::AllocFinalized)
        SecurityDomainRecord(table, host, sandboxType, url, exact);
    // The policy is attached before the record is listed, so the table receives a complete record.
    if (withPolicy)
        record->m_policy = makeSecurityPolicy(sandboxType, host);
    if (table)
        table->listRecord(record);
    return record;
}

// exactSettings starts out equal to the record's exactness and can change only until
// markExactSettingsUsed() freezes it.
SecurityDomainRecord::SecurityDomainRecord(SecurityContextTable* table, SecurityTableHost* host,
    uint32_t sandboxType, const UrlResolution& url, bool exact)
    : m_sandboxType(sandboxType)
    , m_url(url)
    , m_exact(exact)
    , m_host(host)
    , m_table(table)
    , m_exactSettings(exact)
{
}

SecurityDomainRecord::~SecurityDomainRecord()
{
    // The table pointer is null for a record made unlisted or since detached, and then there is
    // nothing to unlink from.
    if (m_table)
        m_table->unlistRecord(this);
    releasePendingChecks();
}

void SecurityDomainRecord::makeRuntimeRecord()
{
    // Type and policy change together, since the policy is chosen by type. The URL, the exactness
    // and the place in the table stay as they were.
    m_sandboxType = kSandboxRuntime;
    m_runtimeContent = true;
    m_policy = makeSecurityPolicy(kSandboxRuntime, m_host);
}

void SecurityDomainRecord::addAllowedDomain(const UrlResolution& url, bool allowsInsecure)
{
    auto* entry = new AllowedDomainEntry;
    entry->url = url;
    entry->urlText = url.text();
    entry->allowsInsecure = allowsInsecure;
    m_allowList.append(entry);
}

void SecurityDomainRecord::addPendingCheck(std::unique_ptr<UrlStreamSecurity> check)
{
    if (!m_pending)
        m_pending = std::make_unique<PendingChecks>();
    m_pending->checks.push_back(std::move(check));
}

bool SecurityDomainRecord::hasPendingChecks() const
{
    // Releasing the checks empties the vector but keeps its holder, so a non-null holder alone
    // doesn't mean checks are waiting.
    return m_pending && !m_pending->checks.empty();
}

void SecurityDomainRecord::releasePendingChecks()
{
    if (m_pending)
        m_pending->checks.clear();
}

// --- Access --------------------------------------------------------------------------

bool SecurityDomainRecord::canAccess(const SecurityDomainRecord* target,
    const AllowedDomainList* const* lists, int listCount, bool report) const
{
    auto refuse = [&](int32_t kind, const char* second) {
        if (report && m_table)
            m_table->report(kind, urlText(), second);
        return false;
    };
    if (target == this)
        return true;
    if (!target)
        return refuse(8, "");
    if (m_trusted)
        return true;
    if (target->m_trusted)
        return refuse(9, target->urlText());

    // The order of these tests sets the precedence: a target verdict of 2 or more refuses first,
    // then the accessor's verdict decides if it isn't 0, then a target verdict of 1 allows. So
    // target 1 with accessor 2 refuses, and target 1 with accessor 0 allows. Two zeros fall
    // through to the URL rules.
    const int32_t c = target->m_policy ? target->m_policy->targetVerdict(*this, *target) : 0;
    const int32_t d = m_policy ? m_policy->accessorVerdict(*this, *target) : 0;
    if (c >= 2)
        return refuse(7, target->urlText());
    if (d == 1)
        return true;
    if (d != 0)
        return refuse(7, target->urlText());
    if (c == 1)
        return true;

    // Both flags are false for a non-exact accessor, so the scheme then plays no part. For an
    // exact one, https content may reach a matching http target, but http content reaches a
    // matching https target only through an allow list.
    const bool accessorSecure = m_exact && isSecureUrlText(urlText());
    const bool targetSecure = m_exact && isSecureUrlText(target->urlText());
    if (m_exact && accessorSecure && matchesUrl(target->urlText(), true))
        return true;
    if (accessorSecure == targetSecure && matchesUrl(target->urlText(), true))
        return true;
    for (int i = 0; i < listCount; ++i) {
        if (!lists[i])
            continue;
        for (const AllowedDomainEntry* entry = lists[i]->head(); entry; entry = entry->next) {
            // This comes before the "any" test, so even "*" doesn't admit an exact http accessor
            // to an https target unless the entry allows insecure access.
            if (m_exact && targetSecure && !accessorSecure && !entry->allowsInsecure)
                continue;
            if (entry->any)
                return true;
            // The entry is matched against this record, the accessor. Accessors of other sandbox
            // types get in only through an "any" entry.
            if (m_sandboxType == kSandboxRemote && matchesUrl(entry->urlText.c_str(), m_exact))
                return true;
        }
    }
    return refuse(7, target->urlText());
}

bool SecurityDomainRecord::matchesUrl(const char* url, bool exact) const
{
    const char* text = url ? url : "";
    const std::string prefix = m_host ? m_host->settingsUrlPrefix() : std::string();
    const bool isPrefix = !prefix.empty() && prefix == text;
    // The settings prefix and trusted records match only each other; neither reaches the policy or
    // the domain comparison. An empty prefix counts as no prefix.
    if (isPrefix || m_trusted)
        return isPrefix && m_trusted;
    if (m_policy) {
        // A verdict other than 0 or 1 leaves the decision to the general rules below.
        const int32_t verdict = m_policy->matchesUrl(*this, text, exact);
        if (verdict == 0)
            return false;
        if (verdict == 1)
            return true;
    }
    // A file record matches every file URL, whatever its path and whatever exact says.
    if (m_url.schemeKind() == UrlResolution::kFile)
        return UrlResolution(text).schemeKind() == UrlResolution::kFile;
    if (!m_host)
        return false;
    return m_host->sameDomain(urlText(), text, exact);
}

bool isSecureUrlText(const char* url)
{
    return hasSchemePrefix(url, "https:") != nullptr;
}
