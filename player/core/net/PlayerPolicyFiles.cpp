// player/core/net/PlayerPolicyFiles.cpp: the player's side of its
// policy files: the request-policy check that hands cross-domain checks to
// the policy-file manager, and the services the manager asks of the player
// (clock, log, HTTP loads of the policy-file kind, scheme checks).
#include "player/core/net/PlayerPolicyFiles.h"
#include "net/access/SecurityContext.h"
#include "net/access/URLStream.h"
#include "net/access/UrlDomain.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "net/access/UrlText.h"
#include "net/access/security/PolicyFileManager.h"
#include "net/access/security/SecurityPolicy.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/platform/CTGlobals.h"

namespace {

constexpr int32_t kAllowed = UrlStreamSecurity::kGranted;
constexpr int32_t kRefusedVerdict = UrlStreamSecurity::kRefused;

class PlayerPolicyHost : public PolicyFileHost {
public:
    explicit PlayerPolicyHost(CorePlayer* player)
        : m_player(player)
    {
    }
    bool policyShuttingDown() const override { return m_player->isShuttingDown() || m_player->isClosing(); }
    uint32_t policyClock() const override { return uint32_t(m_player->clock()); }
    void policyLog(int level, int number, const std::vector<std::string>& args) override
    {
        const auto arg = [&](size_t i) { return i < args.size() ? args[i].c_str() : nullptr; };
        m_player->logPolicyFileMessage(
            level, number, m_player->policyFiles().policyFileLogOn(), arg(0), arg(1), arg(2), arg(3));
    }
    void startPolicyLoad(const std::string& url, bool /*viaMediaLoader*/) override
    {
        // The media loader's HTTP reader is the player's own transport
        // here, so both kinds of load take the one road. The player asks
        // for the file, not the content whose check needs it.
        PrivilegedActionScope privileged(m_player);
        auto stream = std::make_unique<URLStream>();
        stream->url = url;
        stream->requestKind = URLStream::kPolicyFile;
        stream->version = m_player->currentQMVVersion();
        URLStream* opened = m_player->openURLStream(std::move(stream));
        if (!opened || !m_player->startOwnURLStream(opened, false))
            m_player->policyFiles().policyLoadEnded(opened, url, false);
    }
    bool policyURLAllowed(const std::string& url, SecurityContext* context) override
    {
        return context && m_player->checkURLScheme(url.c_str(), context, 1, false) == 1;
    }
    bool resolveWithoutPolicy(UrlStreamSecurity& /*check*/) override
    {
        // No per-domain answer is stored and nobody is asked on this
        // platform: what no file grants is refused.
        return false;
    }

private:
    CorePlayer* m_player;
};

bool isFileURL(const UrlResolution& url)
{
    return url.schemeKind() == UrlResolution::kFile;
}

} // namespace

PlayerPolicyFiles::PlayerPolicyFiles(CorePlayer& player)
    : m_player(player)
{
}

PlayerPolicyFiles::~PlayerPolicyFiles() = default;

PolicyFileManager* PlayerPolicyFiles::policyFileManager()
{
    if (!m_policyFiles && !m_policyFilesReleased) {
        m_policyHost = std::make_unique<PlayerPolicyHost>(&m_player);
        m_policyFiles = std::make_unique<PolicyFileManager>(m_policyHost.get());
    }
    return m_policyFiles.get();
}

bool PlayerPolicyFiles::policyFileLogOn() const
{
    const CTGlobals* globals = m_player.globals();
    return globals && globals->config().policyFileLog;
}

void PlayerPolicyFiles::policyLoadEnded(URLStream* /*stream*/, const std::string& url, bool success)
{
    if (m_policyFiles)
        m_policyFiles->onPolicyFileLoaded(url, url, success, "", std::string());
}

void PlayerPolicyFiles::releasePolicyFiles()
{
    // Checks still waiting are answered refused as their files go.
    m_policyFilesReleased = true;
    std::unique_ptr<PolicyFileManager> files = std::move(m_policyFiles);
    files.reset();
}

void PlayerPolicyFiles::checkRequestPolicy(std::unique_ptr<UrlStreamSecurity> check)
{
    if (!check)
        return;
    SecurityContext* requester = check->requester();
    if (!requester) {
        check->complete(kRefusedVerdict);
        return;
    }
    if (requester->isApplicationSandbox()) {
        check->complete(kAllowed);
        return;
    }
    if (const SecurityPolicy* policy = requester->getPolicyObject()) {
        const int32_t answer = policy->checkUrlRequest(check->targetUrl().c_str(), requester, &m_player, 1);
        if (answer != 0) {
            check->complete(answer == 1 ? kAllowed : kRefusedVerdict);
            return;
        }
    }
    const int32_t sandbox = requester->sandboxType();
    if (sandbox == kSandboxLocalTrusted || sandbox == kSandboxLocalWithFile) {
        check->complete(kAllowed);
        return;
    }
    const UrlResolution url = m_player.resolveURLForContext(check->targetUrl().c_str(), requester);
    if (!url.isValid()) {
        check->complete(kAllowed);
        return;
    }
    const std::string target = url.text();
    PolicyFileManager* files = policyFileManager();
    // The check travels on with its text made canonical; a refusal still
    // names the URL as it was asked for.
    if (check->reportUrl.empty())
        check->reportUrl = check->targetUrl();
    check->setTargetUrl(target);
    const auto queue = [&] {
        if (files)
            files->checkRequest(std::move(check));
        else
            check->complete(kRefusedVerdict);
    };
    bool granted = false;
    if (!hasNetworkScheme(target.c_str())) {
        granted = files && (files->grantsLocal(*check) || files->grantsByPolicy(*check));
        if (!granted && (sandbox != kSandboxLocalWithNetwork || !isFileURL(url))) {
            check->complete(kRefusedVerdict);
            return;
        }
    }
    if (sandbox == kSandboxLocalWithNetwork) {
        if (!isFileURL(url) || granted)
            queue();
        else
            check->complete(kAllowed);
        return;
    }
    const char* source = requester->getUrl();
    const bool strict = requester->usesExactDomain();
    if (strict && urltext::hasPrefix(target.c_str(), "https:")
        && !(urltext::hasPrefix(source, "https:") && !granted)) {
        queue();
        return;
    }
    if (granted) {
        queue();
        return;
    }
    if (m_player.isSameHost(source, target.c_str(), strict))
        check->complete(kAllowed);
    else
        queue();
}
