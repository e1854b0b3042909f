// platform/ios/app/CTExtensionDiscovery.h
//
// The native extensions the descriptor lists, located in the application
// bundle as the root content starts. Each extension is a directory named by
// its id under the extensions root ("<resources>/META-INF/ZARN/extensions"),
// holding its descriptor "META-INF/ZNE/extension.xml". Of a descriptor's
// platform entries the one named "iPhone-ARM" is chosen at once, else the
// last one named "default". An extension whose directory or descriptor is
// missing or unreadable, or that has no such entry, is skipped; the others
// are still registered.
#pragma once

#include "platform/api/CTExtensionDescriptor.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The chosen platform entry of one extension.
struct ExtensionInfo {
    std::string extensionId;
    std::string nativeLibName;
    std::string initializerName;
    std::optional<std::string> finalizerName;
    std::string platformName;
    bool isAppDeployed = false;
};

// The platform name this system looks for.
inline constexpr const char* kExtensionPlatformName = "iPhone-ARM";

// The extensions root of a bundle's resource directory.
std::string extensionsRoot(const std::string& resourcePath);

// The descriptors of the ids found under root, by id; an id named twice
// keeps the descriptor read last. Empty for no ids.
std::map<std::string, CTExtensionDescriptor> extensionDescriptorsFor(
    const std::string& root, const std::optional<std::vector<std::string>>& ids);

// The chosen entry of each id, in the order of ids; none for no ids.
std::optional<std::vector<ExtensionInfo>> extensionInfosFor(
    const std::string& root, const std::optional<std::vector<std::string>>& ids);

// The extension host's load of one extension: the info, its directory's
// path and its directory's file URL text.
using LoadExtension = std::function<void(
    const ExtensionInfo& info, const std::string& directory, const std::string& directoryUrl)>;

// Hands each extension whose directory (still) exists to load, in order.
void registerExtensions(const std::string& root, const std::optional<std::vector<ExtensionInfo>>& infos,
    const LoadExtension& load);
