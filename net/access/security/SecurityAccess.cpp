// net/access/security/SecurityAccess.cpp
//
// SecurityContext: construction by the table, identity, allow lists, the
// exactSettings switch and the same-origin rules between contexts.
#include "net/access/SecurityContext.h"

#include "net/access/security/SandboxTypes.h"
#include "net/access/security/SecurityContextTable.h"

// Makes security contexts and decides whether one may reach into another. A context is judged
// through its domain records: the exact one, or the superdomain one between old untrusted
// contexts. canAccess runs through its tests in a fixed order and the first that applies decides;
// allow lists are consulted near the end, and refusals may be reported or lead to the local-access
// prompt. The exactSettings switch lives in the context from version 8 on and in a shared record
// below that. accessResult and legacyAwareAccess wrap canAccess for targets still provisional and
// for old content.
SecurityContext* SecurityContext::create(VHgc::GC* gc, SecurityContextTable* table, const void* movie,
    const UrlResolution& url, int version, bool isTX3, bool placeholder, SecurityDomainRecord* exact,
    SecurityDomainRecord* superdomain)
{
    // Finalized allocation makes the collector run the destructor, which is what takes a dead
    // context off the table's list.
    auto* context = new (gc, VHgc::AllocHasPointers | VHgc::AllocFinalized)
        SecurityContext(table, movie, url, version, isTX3, placeholder, exact, superdomain);
    if (table)
        table->listContext(context);
    return context;
}

SecurityContext::SecurityContext(SecurityContextTable* table, const void* movie, const UrlResolution& url,
    int version, bool isTX3, bool placeholder, SecurityDomainRecord* exact, SecurityDomainRecord* superdomain)
    : m_domainRecord(nullptr)
    , m_qmvVersion(0)
    , m_origin(this)
    , m_table(table)
    , m_exactRecord(exact)
    , m_superdomainRecord(superdomain)
    , m_movie(movie)
    , m_url(url.text())
    , m_parsedUrl(url)
    , m_placeholder(placeholder)
    , m_runsTX3(isTX3)
{
    // m_qmvVersion must already be 0 and m_exactRecord set, since the rule reads the record and
    // may leave the version untouched.
    setVersionUnderTrustRule(version);
}

SecurityContext::~SecurityContext()
{
    // The table clears this link through detachFromTable when it dies first, so the two can be
    // destroyed in either order.
    if (m_table)
        m_table->unlistContext(this);
}

void SecurityContext::setVersionUnderTrustRule(int version)
{
    // A trusted exact record blocks versions up to 6: a context built with version 6 on such a
    // record stays at 0, while 7 is taken. The exactSettings default follows the version in the
    // same step, false for 7 and true for 8.
    if (version > 6 || !m_exactRecord || !m_exactRecord->isTrusted()) {
        m_qmvVersion = version;
        m_exactSettings = version > 7;
    }
}

const char* SecurityContext::getIdentityUrl() const
{
    // Climbs from delegating contexts to their parents and stops at the first that does not
    // delegate or has no parent. The alternate URL is that of the context reached, not of the one
    // asked.
    const SecurityContext* reached = this;
    while (reached->m_delegating && reached->m_parent)
        reached = reached->m_parent;
    return reached->m_hasAlternateUrl ? reached->alternateUrl() : reached->getUrl();
}

const char* SecurityContext::getOwnUrlThroughChain() const
{
    // The same climb as in getIdentityUrl, but an alternate URL is ignored.
    const SecurityContext* reached = this;
    while (reached->m_delegating && reached->m_parent)
        reached = reached->m_parent;
    return reached->getUrl();
}

const char* SecurityContext::sandboxTypeName() const
{
    return ::sandboxTypeName(sandboxType());
}

// --- Allow lists and exactSettings ---------------------------------------------------

void SecurityContext::addAllowedDomain(const UrlResolution& url, bool allowsInsecure)
{
    auto* entry = new AllowedDomainEntry;
    entry->url = url;
    entry->urlText = url.text();
    entry->allowsInsecure = allowsInsecure;
    m_allowList.append(entry);
}

void SecurityContext::addAnyDomain(bool allowsInsecure)
{
    auto* entry = new AllowedDomainEntry;
    entry->any = true;
    entry->allowsInsecure = allowsInsecure;
    m_allowList.append(entry);
}

namespace {

// The record that holds the switch of content below version 8: the exact
// record when it is trusted or the version is exactly 7.
SecurityDomainRecord* settingsRecordOf(const SecurityContext& context)
{
    SecurityDomainRecord* exact = context.domainRecord(2);
    if (exact && (exact->isTrusted() || context.qmvVersion() == 7))
        return exact;
    // Version 6 and below on an untrusted record share the switch through the superdomain record,
    // which may be null; the callers test for that.
    return context.domainRecord(1);
}

} // namespace

bool SecurityContext::exactSettings() const
{
    // Contexts without an exact record have nothing to share, so they use their own field whatever
    // their version.
    if (m_qmvVersion >= 8 || !m_exactRecord)
        return m_exactSettings;
    const SecurityDomainRecord* record = settingsRecordOf(*this);
    return record ? record->exactSettings() : m_exactSettings;
}

bool SecurityContext::exactSettingsUsed() const
{
    if (m_qmvVersion >= 8 || !m_exactRecord)
        return m_exactSettingsUsed;
    const SecurityDomainRecord* record = settingsRecordOf(*this);
    return record ? record->exactSettingsUsed() : m_exactSettingsUsed;
}

void SecurityContext::setExactSettings(bool value)
{
    if (m_qmvVersion >= 8 || !m_exactRecord) {
        // Once the switch has been used its value is frozen, so earlier decisions and later ones
        // rest on the same setting.
        if (!m_exactSettingsUsed)
            m_exactSettings = value;
    } else if (SecurityDomainRecord* record = settingsRecordOf(*this)) {
        record->setExactSettings(value);
    }
}

void SecurityContext::markExactSettingsUsed()
{
    if (m_qmvVersion >= 8 || !m_exactRecord)
        m_exactSettingsUsed = true;
    else if (SecurityDomainRecord* record = settingsRecordOf(*this))
        record->markExactSettingsUsed();
}

// --- Access --------------------------------------------------------------------------

namespace {

// The local-access prompt after a refusal: the target's host for remote
// content, its path for local content.
bool refuseWithPrompt(const SecurityContext& accessor, const SecurityContext& target, bool report)
{
    SecurityContextTable* table = accessor.table();
    if (!table)
        return false;
    if (report)
        table->report(7, accessor.getUrl(), target.getUrl());
    const SecurityDomainRecord* record = target.effectiveRecord();
    // A target without an effective record counts as remote, so its host is shown rather than its
    // URL.
    const bool targetIsLocal = record && record->sandboxType() != kSandboxRemote;
    const std::string location = targetIsLocal ? target.getUrl() : target.url().host();
    table->offerLocalAccessPrompt(accessor.getIdentityUrl(), location.c_str(), targetIsLocal,
        accessor.qmvVersion(), target.qmvVersion());
    return false;
}

bool refuse(const SecurityContext& accessor, int32_t kind, const char* first, const char* second, bool report)
{
    if (report && accessor.table())
        accessor.table()->report(kind, first, second);
    return false;
}

} // namespace

bool SecurityContext::canAccess(const SecurityContext* target, bool report) const
{
    if (!m_exactRecord) {
        // A context made alone: one domain key is one domain.
        return !target || target == this || target->m_domainRecord == m_domainRecord;
    }
    if (target == this)
        return true;
    if (!target)
        return false;
    // A verdict stored on the target outranks every record rule below: 1 grants, any other nonzero
    // value refuses.
    if (target->m_cachedVerdict != 0)
        return target->m_cachedVerdict == 1;
    if (!target->m_exactRecord)
        return false;

    // One trusted or newer side is enough to make both sides use exact records. Version 6 against
    // version 7 compares exact with exact; 6 against 6, both untrusted, compares superdomains.
    const bool exact = m_exactRecord->isTrusted() || m_qmvVersion > 6 || target->m_exactRecord->isTrusted()
        || target->m_qmvVersion > 6;
    const SecurityDomainRecord* a = exact ? m_exactRecord : m_superdomainRecord;
    const SecurityDomainRecord* b = exact ? target->m_exactRecord : target->m_superdomainRecord;
    if (!a || !b)
        return false;
    if (a == b) {
        // Sharing a record normally grants, but a placeholder in the local-with-file sandbox is
        // refused even then.
        if (a->sandboxType() == kSandboxLocalWithFile && m_placeholder)
            return refuseWithPrompt(*this, *target, report);
        return true;
    }
    // Tested before the target's trust, so two trusted contexts on different records may reach
    // each other.
    if (m_exactRecord->isTrusted())
        return true;
    if (target->m_exactRecord->isTrusted())
        return refuse(*this, 9, getUrl(), target->getUrl(), report);
    if (target->m_provisional)
        return true;

    auto recordCheck = [&](bool withReport) {
        const AllowedDomainList* lists[2] = { &target->m_allowList, nullptr };
        int count = 1;
        // A target up to version 7 is also opened by the allow list of its record, shared with
        // other contexts on it. From version 8 on, its own list counts alone.
        if (target->m_qmvVersion <= 7)
            lists[count++] = &b->allowList();
        return a->canAccess(b, lists, count, withReport);
    };
    const uint32_t ta = a->sandboxType();
    const uint32_t tb = b->sandboxType();
    if (ta == kSandboxLocalTrusted) {
        if (tb != kSandboxApplication || m_mayAccessApplication)
            return true;
        return refuse(*this, 7, getUrl(), target->getUrl(), report);
    }
    if (ta == kSandboxLocalWithFile && tb == kSandboxRemote)
        return refuseWithPrompt(*this, *target, report);
    if (ta == kSandboxRemote && tb == kSandboxLocalWithFile) {
        // Both outcomes refuse; the check decides whether the prompt is offered. Accessor and
        // target are swapped in the report and the prompt, because the local side is the one the
        // user could trust.
        if (!recordCheck(report))
            return false;
        // Remote content never reaches local-with-file content; the user
        // may trust the local content's folder instead.
        if (m_table) {
            if (report)
                m_table->report(7, target->getUrl(), getUrl());
            m_table->offerLocalAccessPrompt(
                target->getIdentityUrl(), url().host().c_str(), false, target->qmvVersion(), m_qmvVersion);
        }
        return false;
    }
    if ((ta == kSandboxLocalWithFile && tb == kSandboxLocalWithNetwork)
        || (ta == kSandboxLocalWithNetwork && tb == kSandboxLocalWithFile))
        return refuse(*this, 7, getUrl(), target->getUrl(), report);
    return recordCheck(report);
}

uint32_t SecurityContext::accessResult(const SecurityContext* target) const
{
    if (!target)
        return 2;
    if (target->m_cachedVerdict != 0)
        return target->m_cachedVerdict;
    // The answer is 1 for granted and 2 for refused. For a provisional target canAccess could
    // grant merely because it is provisional, so the steps below put the question to the host
    // instead, if either context has a table.
    if (!target->m_provisional)
        return canAccess(target, true) ? 1 : 2;
    if (sandboxType() == kSandboxLocalWithNetwork && target->sandboxType() != kSandboxRemote)
        return 5;
    SecurityContextTable* table = m_table ? m_table : target->m_table;
    if (!table)
        return canAccess(target, true) ? 1 : 2;
    return table->host()->synchronousCrossDomainCheck(this, target->getUrl());
}

bool SecurityContext::legacyAwareAccess(const SecurityContext* target) const
{
    // One side that runs TX3 or is above version 8 brings in the full check. Two version 8
    // contexts without TX3 pass here without it.
    const bool newer
        = m_runsTX3 || m_qmvVersion > 8 || (target && (target->m_runsTX3 || target->m_qmvVersion > 8));
    return newer ? canAccess(target, true) : true;
}
