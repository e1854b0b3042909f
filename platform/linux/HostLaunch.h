// platform/linux/HostLaunch.h
//
// The host's side of the application's launch: the native extensions the
// descriptor lists, located in the bundle (the movie's folder) and each
// chosen one reported on standard output ("parlour: extension ID PLATFORM
// DIRECTORY"); and the launch events, reported as they are dispatched (the
// session keeps a plain launch quiet), one
// line each ("status CODE LEVEL", "invoke REASON [ARGUMENTS]" with the
// arguments as script literals and "-" for the default reason).
#pragma once

#include "platform/ios/app/CTLaunchEvents.h"

#include <string>

class CTAppDescriptor;

namespace hostlaunch {

// Locates the extensions of descriptor in bundle and hands each chosen one
// to the extension host.
void registerBundleExtensions(const CTAppDescriptor& descriptor, const std::string& bundle);

// One line for an invoke event, as the trace shows it.
std::string describeInvoke(const InvokeRequest& request);

// The launch events on standard output.
class LaunchTrace : public LaunchEventSink {
public:
    void status(const std::string& code, const std::string& level) override;
    bool invoke(const InvokeRequest& request) override;
};

} // namespace hostlaunch
