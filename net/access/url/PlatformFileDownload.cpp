// net/access/url/PlatformFileDownload.cpp: downloads answered with an alert.
#include "net/access/url/PlatformFileDownload.h"

#include "net/access/UrlResolution.h"

int32_t PlatformFileDownload::download(const std::string& url, const std::string& identityUrl)
{
    UrlResolution base(identityUrl.c_str());
    UrlResolution target;
    if (!target.resolve(url.c_str(), base) || target.schemeKind() != UrlResolution::kHttp)
        return kBadProtocol;
    if (m_alert)
        m_alert(kAlertTitle, kAlertMessage);
    return kNotStarted;
}
