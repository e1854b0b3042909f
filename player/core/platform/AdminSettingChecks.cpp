// player/core/platform/AdminSettingChecks.cpp: whether an administrator
// switch applies to a caller. Every feature that honours one asks here, so
// the exemption of application and trusted content is decided once.
#include "net/access/SecurityContext.h"
#include "net/access/security/SecurityDomainRecord.h"
#include "player/core/platform/PlayerConfiguration.h"

bool PlayerConfiguration::isExempt(const SecurityContext* caller)
{
    if (!caller)
        return false;
    // The exact record for content above version 6 or a trusted exact
    // record; the superdomain record otherwise. The runtime's own code is
    // exempt as the application's is: the switches guard against content.
    if (const SecurityDomainRecord* record = caller->effectiveRecord())
        return record->isApplication() || record->isTrusted() || record->sandboxType() == kSandboxRuntime;
    return caller->isApplicationSandbox() || caller->isTrusted();
}

bool PlayerConfiguration::isAVHardwareDisabledFor(const SecurityContext* caller) const
{
    return avHardwareDisable && !isExempt(caller);
}

bool PlayerConfiguration::isLocalFileReadDisabledFor(const SecurityContext* caller) const
{
    return localFileReadDisable && !isExempt(caller);
}

bool PlayerConfiguration::isFileUploadDisabledFor(const SecurityContext* caller) const
{
    return fileUploadDisable && !isExempt(caller);
}

bool PlayerConfiguration::isFileDownloadDisabledFor(const SecurityContext* caller) const
{
    return fileDownloadDisable && !isExempt(caller);
}

bool PlayerConfiguration::isFullScreenDisabledFor(const SecurityContext* caller) const
{
    return fullScreenDisable && !isExempt(caller);
}

bool PlayerConfiguration::isFullScreenInteractiveDisabledFor(const SecurityContext* caller) const
{
    return fullScreenInteractiveDisable && !isExempt(caller);
}

bool PlayerConfiguration::isDeviceFontEnumerationDisabledFor(const SecurityContext* caller) const
{
    return disableDeviceFontEnumeration && !isExempt(caller);
}
