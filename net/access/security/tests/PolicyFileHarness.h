// net/access/security/tests/PolicyFileHarness.h
//
// A policy-file manager over a host of the test's own: the log lines it
// wrote ("level number arg|arg"), the HTTP loads it started, a clock the
// test moves, and the fallback's answer.
#pragma once

#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/security/PolicyFileManager.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

class PolicyTestHost : public PolicyFileHost {
public:
    bool policyShuttingDown() const override { return shuttingDown; }
    uint32_t policyClock() const override { return clock; }
    void policyLog(int level, int number, const std::vector<std::string>& args) override
    {
        std::string line = std::to_string(level) + " " + std::to_string(number);
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "|" : " ") + args[i];
        lines.push_back(line);
    }
    void startPolicyLoad(const std::string& url, bool) override { loads.push_back(url); }
    bool policyURLAllowed(const std::string&, SecurityContext*) override { return true; }
    bool resolveWithoutPolicy(UrlStreamSecurity&) override { return fallbackGrants; }

    // Whether a line with this level and number was written.
    bool logged(int level, int number) const
    {
        const std::string head = std::to_string(level) + " " + std::to_string(number);
        return std::any_of(lines.begin(), lines.end(),
            [&](const std::string& line) { return line == head || line.rfind(head + " ", 0) == 0; });
    }

    bool shuttingDown = false;
    uint32_t clock = 1000;
    bool fallbackGrants = false;
    std::vector<std::string> lines;
    std::vector<std::string> loads;
};

// A check whose verdict lands in *verdict (0 while pending).
inline std::unique_ptr<UrlStreamSecurity> recordedCheck(
    SecurityContext* requester, const std::string& target, int32_t* verdict)
{
    auto check = std::make_unique<UrlStreamSecurity>(requester, requester ? requester->getUrl() : "", target);
    *verdict = 0;
    check->setCompletion([verdict](UrlStreamSecurity&, int32_t answer) { *verdict = answer; });
    return check;
}
