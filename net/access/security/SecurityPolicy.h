// net/access/security/SecurityPolicy.h
//
// SecurityPolicy: the sandbox policy a domain record carries, whose answers
// override the general rules for local, runtime and application content.
// Verdict codes: 0 no opinion (the general rules decide), 1 allowed,
// 2 undecided (matchesUrl), 5 denied; any other number is the id of a
// script error to report. The operations keep their order: the third of
// the verdicts (furtherVerdict) has no caller and keeps its values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SecurityContext;
class SecurityDomainRecord;
class UrlStreamSecurity;

// A privacy setting's value: null, a boolean or an integer.
struct PrivacyValue {
    enum class Kind { Null, Boolean, Integer } kind = Kind::Null;
    bool boolean = false;
    int32_t integer = 0;
};

class SecurityPolicy {
public:
    virtual ~SecurityPolicy() = default;
    virtual int32_t checkUrlRequest(
        const char* url, const SecurityContext* context, const void* player, int32_t kind) const = 0;
    virtual int32_t checkPendingRequest(const UrlStreamSecurity& check) const = 0;
    // Asked of the loader's policy.
    virtual int32_t checkLoadByLoader(const SecurityContext* loader, const SecurityContext* loaded) const = 0;
    // Asked of the loaded content's policy.
    virtual int32_t checkLoadOfContent(
        const SecurityContext* loader, const SecurityContext* loaded) const = 0;
    // A referer the request names itself is sent in place of the content's
    // own URL.
    virtual bool passesRefererThrough() const = 0;
    virtual int32_t accessorVerdict(
        const SecurityDomainRecord& accessor, const SecurityDomainRecord& target) const = 0;
    virtual int32_t targetVerdict(
        const SecurityDomainRecord& accessor, const SecurityDomainRecord& target) const = 0;
    virtual int32_t furtherVerdict(
        const SecurityDomainRecord& accessor, const SecurityDomainRecord& target) const = 0;
    virtual int32_t checkContentRead(const SecurityContext* context, const void* owner) const = 0;
    virtual int32_t matchesUrl(const SecurityDomainRecord& record, const char* url, bool exact) const = 0;
    virtual std::optional<std::string> localConnectionDomain(const SecurityContext* context) const = 0;
    virtual std::optional<std::string> sharedObjectBasePath(
        const SecurityContext* context, const char* name) const = 0;
    virtual std::optional<std::string> sharedObjectDomainDir(
        const SecurityContext* context, const char* name) const = 0;
    virtual std::optional<std::string> sharedObjectAppDir(
        const SecurityContext* context, const char* name) const = 0;
    // True when the policy answered (value set); false leaves value alone.
    virtual bool getPrivacySetting(
        const SecurityContext* context, const char* name, PrivacyValue& value) const = 0;
    virtual bool setPrivacySetting(const SecurityContext* context, const char* name,
        const PrivacyValue& value, uint32_t flags) const = 0;
};
