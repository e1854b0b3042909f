// net/access/security/fuzz/SecurityTableFuzz.cpp
//
// libFuzzer target of the security-context table and the access rules: the
// input is a list of lines; each line's first byte picks an operation and
// its parameters (version, local kind, TX3, provisional), the rest of the
// line is a URL text. Contexts made so far are kept in a list, and each
// line also checks access between two of them (canAccess, accessResult,
// legacyAwareAccess), so that every mix of sandbox types, versions,
// allow lists, import and dynamic contexts meets the rules. Settings (the
// local-file action, enforcement, the prompt's answer) come from the first
// line. A crash, a sanitizer report or a hang is a fault.
//
// Fuzz build (scripts/fuzz.sh): target SecurityTableFuzz.
// Seeds: net/access/security/fuzz/SecurityTable/seeds.
#include "net/access/security/SandboxTypes.h"
#include "net/access/security/tests/SecurityTableHarness.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += char(data[i]);
        }
    }
    lines.push_back(line);
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x4000)
        return 0;
    SecurityTableHarness harness;
    SecurityContextTable& table = *harness.table;
    const std::vector<std::string> lines = linesOf(data, size);
    if (!lines.empty() && !lines[0].empty()) {
        const uint8_t settings = uint8_t(lines[0][0]);
        harness.host->legacyAction = (settings & 1) ? 3 : (settings & 2) ? 2 : 0;
        harness.host->enforced = !(settings & 4);
        harness.host->author = settings & 8;
        harness.host->promptAnswer = (settings & 16) ? 2 : 0;
        harness.host->tracing = settings & 32;
        if (settings & 64)
            harness.host->prefix.clear();
    }
    // The contexts live on this frame's stack, which the collector scans.
    std::vector<SecurityContext*> made;
    for (size_t n = 1; n < lines.size() && made.size() < 64; ++n) {
        const std::string& line = lines[n];
        if (line.size() < 2)
            continue;
        const uint8_t op = uint8_t(line[0]);
        const uint8_t parameters = uint8_t(line[1]);
        const std::string text = line.substr(2);
        const UrlResolution url(text.c_str());
        const int version = parameters % 34;
        const int localKind = (parameters >> 4) % 3;
        const bool flag = op & 0x80;
        SecurityContext* last = made.empty() ? nullptr : made[parameters % made.size()];
        SecurityContext* context = nullptr;
        switch (op % 10) {
        case 0:
            context = table.getContextForMovie(url, version, flag, localKind, nullptr);
            break;
        case 1:
            context = table.getContextForUrl(url, version);
            break;
        case 2:
            context = table.getContextForPageUrl(url);
            break;
        case 3:
            context = table.getContextForData(url);
            break;
        case 4:
            context = table.getImportContext(last, url, flag, nullptr);
            break;
        case 5:
            context = table.getDynamicContext(last, flag, parameters & 1, nullptr);
            break;
        case 6:
            context = table.cloneContext(last);
            break;
        case 7:
            if (last) {
                if (text == "*")
                    last->addAnyDomain(flag);
                else if (url.isValid())
                    last->addAllowedDomain(url, flag);
                last->setExactSettings(parameters & 1);
                last->markExactSettingsUsed();
            }
            break;
        case 8:
            table.getRemoteRecord(text.c_str());
            (void)table.isTrustedLocalPath(text.c_str());
            break;
        default:
            context = makeStartupContexts(table, text, version).root;
            break;
        }
        if (context)
            made.push_back(context);
        if (!made.empty()) {
            SecurityContext* a = made[op % made.size()];
            SecurityContext* b = made[parameters % made.size()];
            (void)a->canAccess(b, true);
            (void)a->accessResult(b);
            (void)b->legacyAwareAccess(a);
            (void)sandboxTypeName(a->sandboxType());
            (void)a->getIdentityUrl();
            if (const SecurityPolicy* policy = a->getPolicyObject()) {
                PrivacyValue value;
                (void)policy->getPrivacySetting(a, text.c_str(), value);
                (void)policy->checkLoadOfContent(b, a);
                (void)policy->localConnectionDomain(a);
            }
        }
    }
    table.releasePendingChecks();
    table.clearScriptDomains();
    return 0;
}
