// net/access/security/SecurityPolicies.cpp
#include "net/access/security/SecurityPolicies.h"

#include <cstring>

namespace {

// A verdict other than 0, 1, 2 and 5 is read as a script error id, so the checkLoadOfContent
// overrides refuse with this number and not with the denied code 5.
constexpr int32_t kLoadRefused = 2140;

// kSandboxLocalTrusted is left out, so trusted local content does not take part in the refusal
// between the two other local kinds.
bool isLocalFileOrNetwork(int32_t type)
{
    return type == kSandboxLocalWithFile || type == kSandboxLocalWithNetwork;
}

// A null context counts as not being application content, so callers may pass their argument on
// unchecked.
bool isApplicationContext(const SecurityContext* context)
{
    return context && context->sandboxType() == kSandboxApplication;
}

} // namespace

int32_t LocalSecurityPolicy::checkLoadOfContent(
    const SecurityContext* loader, const SecurityContext* loaded) const
{
    if (!loader || !loaded)
        return 0;
    const int32_t a = loader->sandboxType();
    const int32_t b = loaded->sandboxType();
    // A with-file loader and with-network content give 2140, as does the reverse; two of the same
    // kind, or a pair with a trusted or remote side, give 0.
    return isLocalFileOrNetwork(a) && isLocalFileOrNetwork(b) && a != b ? kLoadRefused : 0;
}

std::string runtimeDomainText(const std::string& applicationId, const std::string& secondaryId)
{
    // This case must come first, or the next test would return a bare "runtime#".
    if (applicationId.empty() && secondaryId.empty())
        return "runtime##runtime";
    if (secondaryId.empty())
        return "runtime#" + applicationId;
    // The dot is written even when only the first identifier is empty: "" and "B" give
    // "runtime#.B".
    return "runtime#" + applicationId + "." + secondaryId;
}

std::optional<std::string> RuntimeSecurityPolicy::localConnectionDomain(const SecurityContext*) const
{
    // The shared instance from policyForSandbox has no host and takes this branch.
    if (!m_host)
        return runtimeDomainText(std::string(), std::string());
    return runtimeDomainText(m_host->applicationId(), m_host->secondaryId());
}

int32_t ApplicationSecurityPolicy::checkLoadOfContent(
    const SecurityContext* loader, const SecurityContext*) const
{
    // A null loader becomes -1, which matches neither type and is refused, whereas
    // LocalSecurityPolicy answers 0 for it.
    const int32_t type = loader ? loader->sandboxType() : -1;
    return type == kSandboxRuntime || type == kSandboxApplication ? 0 : kLoadRefused;
}

int32_t ApplicationSecurityPolicy::accessorVerdict(
    const SecurityDomainRecord& accessor, const SecurityDomainRecord&) const
{
    return accessor.sandboxType() == kSandboxApplication ? 1 : 0;
}

int32_t ApplicationSecurityPolicy::targetVerdict(
    const SecurityDomainRecord& accessor, const SecurityDomainRecord&) const
{
    const uint32_t type = accessor.sandboxType();
    // An accessor of another type is denied outright here, while accessorVerdict gives it 0 and
    // leaves the choice to the general rules.
    return type == kSandboxRuntime || type == kSandboxApplication ? 1 : 5;
}

int32_t ApplicationSecurityPolicy::matchesUrl(const SecurityDomainRecord& record, const char* url, bool) const
{
    if (record.sandboxType() != kSandboxApplication)
        return 2;
    // Only the first four characters count, and case matters: "app:/a.swf" gives 1, "APP:/a.swf"
    // and null give 0.
    return url && std::strncmp(url, "app:", 4) == 0 ? 1 : 0;
}

std::optional<std::string> ApplicationSecurityPolicy::localConnectionDomain(
    const SecurityContext* context) const
{
    // Without a host there is no answer at all, unlike the runtime policy, which falls back to a
    // fixed text.
    if (!isApplicationContext(context) || !m_host)
        return {};
    return m_host->applicationConnectionDomain();
}

std::optional<std::string> ApplicationSecurityPolicy::sharedObjectBasePath(
    const SecurityContext* context, const char* name) const
{
    if (!isApplicationContext(context) || !m_host)
        return {};
    return m_host->sharedObjectBasePath(name);
}

std::optional<std::string> ApplicationSecurityPolicy::sharedObjectDomainDir(
    const SecurityContext* context, const char*) const
{
    if (!isApplicationContext(context))
        return {};
    return std::string("#SharedObjects");
}

std::optional<std::string> ApplicationSecurityPolicy::sharedObjectAppDir(
    const SecurityContext* context, const char*) const
{
    if (!isApplicationContext(context))
        return {};
    // The text is built on the first accepted call and kept, so a later change of the host's
    // identifier does not show. It starts with "#appid/" and so is not empty again, even without a
    // host.
    if (m_appDir.empty())
        m_appDir = "#appid/" + (m_host ? m_host->applicationId() : std::string());
    return m_appDir;
}

bool ApplicationSecurityPolicy::getPrivacySetting(
    const SecurityContext* context, const char* name, PrivacyValue& value) const
{
    // This return comes before value is touched, which keeps the interface's promise that false
    // leaves it alone.
    if (!isApplicationContext(context) || (m_host && m_host->shuttingDown()))
        return false;
    static const char* const kAllowed[] = { "allow", "always", "defaultalways", "p2pallow", "p2palways" };
    const std::string text = name ? name : "";
    // The reset makes an unknown name return true with a Null value instead of whatever the caller
    // had left there.
    value = PrivacyValue();
    for (const char* allowed : kAllowed)
        if (text == allowed) {
            value.kind = PrivacyValue::Kind::Boolean;
            value.boolean = true;
            return true;
        }
    if (text == "klimit" || text == "defaultklimit") {
        // No storage limit.
        value.kind = PrivacyValue::Kind::Integer;
        value.integer = -2;
    } else if (text == "windowlessDisable") {
        value.kind = PrivacyValue::Kind::Boolean;
        value.boolean = false;
    }
    return true;
}

// The caller owns the policy but the policy only borrows host, which must stay alive as long as
// the policy is asked anything.
std::unique_ptr<SecurityPolicy> makeSecurityPolicy(uint32_t sandboxType, SecurityTableHost* host)
{
    switch (sandboxType) {
    case kSandboxLocalWithFile:
    case kSandboxLocalWithNetwork:
    case kSandboxLocalTrusted:
        return std::make_unique<LocalSecurityPolicy>(host);
    case kSandboxRuntime:
        return std::make_unique<RuntimeSecurityPolicy>(host);
    case kSandboxApplication:
        return std::make_unique<ApplicationSecurityPolicy>(host);
    default:
        return nullptr;
    }
}

const SecurityPolicy* policyForSandbox(int32_t sandboxType)
{
    // These statics are built on the first call and last until the program ends, so callers may
    // keep the returned pointer and must not delete it.
    static const LocalSecurityPolicy kLocal(nullptr);
    static const RuntimeSecurityPolicy kRuntime(nullptr);
    static const ApplicationSecurityPolicy kApplication(nullptr);
    // Indexed by sandbox type: remote, the three local kinds, the runtime,
    // the application.
    static const SecurityPolicy* const kBySandbox[]
        = { nullptr, &kLocal, &kLocal, &kLocal, &kRuntime, &kApplication };
    constexpr int32_t kCount = int32_t(sizeof kBySandbox / sizeof kBySandbox[0]);
    // The type is signed, so both bounds are needed before indexing: -1 and 6 give null here, 0
    // gives the table's own null entry.
    return sandboxType >= 0 && sandboxType < kCount ? kBySandbox[sandboxType] : nullptr;
}

void setSandboxWithPolicy(SecurityContext* context, int32_t sandboxType)
{
    // The context must not be null. Changing to type 0 also replaces an earlier policy with null.
    context->setSandboxType(sandboxType);
    context->setPolicyObject(policyForSandbox(sandboxType));
}
