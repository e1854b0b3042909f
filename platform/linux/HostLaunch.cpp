// platform/linux/HostLaunch.cpp
#include "platform/linux/HostLaunch.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/app/CTExtensionDiscovery.h"

#include <cstdio>

namespace hostlaunch {

namespace {

void printLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void appendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    out += '"';
}

} // namespace

void registerBundleExtensions(const CTAppDescriptor& descriptor, const std::string& bundle)
{
    const std::string root = extensionsRoot(bundle);
    registerExtensions(root, extensionInfosFor(root, descriptor.extensions()),
        [](const ExtensionInfo& info, const std::string& directory, const std::string&) {
            printLine("parlour: extension " + info.extensionId + " " + info.platformName + " " + directory);
        });
}

std::string describeInvoke(const InvokeRequest& request)
{
    std::string line = "invoke " + request.reason.value_or("-") + " [";
    for (size_t i = 0; i < request.arguments.size(); ++i) {
        if (i)
            line += ", ";
        if (request.arguments[i])
            appendQuoted(line, *request.arguments[i]);
        else
            line += "null";
    }
    if (request.notification) {
        line += '{';
        bool first = true;
        for (const auto& [key, value] : *request.notification) {
            line += first ? "" : ", ";
            first = false;
            appendQuoted(line, key);
            line += ": ";
            appendQuoted(line, value);
        }
        line += '}';
    }
    return line + "]";
}

void LaunchTrace::status(const std::string& code, const std::string& level)
{
    printLine("status " + code + " " + level);
}

bool LaunchTrace::invoke(const InvokeRequest& request)
{
    printLine(describeInvoke(request));
    return false;
}

} // namespace hostlaunch
