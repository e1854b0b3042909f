// platform/ios/app/CTExtensionDiscovery.cpp
#include "platform/ios/app/CTExtensionDiscovery.h"

#include <filesystem>
#include <system_error>

namespace ctextensiondiscovery {

bool isDirectory(const std::string& path)
{
    std::error_code failure;
    return std::filesystem::is_directory(path, failure);
}

// Exists and is not a directory.
bool isFile(const std::string& path)
{
    std::error_code failure;
    return std::filesystem::exists(path, failure) && !std::filesystem::is_directory(path, failure);
}

} // namespace ctextensiondiscovery

std::string extensionsRoot(const std::string& resourcePath)
{
    return resourcePath + "/META-INF/ZARN/extensions";
}

std::map<std::string, CTExtensionDescriptor> extensionDescriptorsFor(
    const std::string& root, const std::optional<std::vector<std::string>>& ids)
{
    using namespace ctextensiondiscovery;
    std::map<std::string, CTExtensionDescriptor> descriptors;
    if (!ids)
        return descriptors;
    for (const std::string& id : *ids) {
        const std::string directory = root + "/" + id;
        if (!isDirectory(directory))
            continue;
        const std::string file = directory + "/META-INF/ZNE/extension.xml";
        if (!isFile(file))
            continue;
        if (auto descriptor = CTExtensionDescriptor::initWithContentsOfFile(file))
            descriptors.insert_or_assign(id, std::move(*descriptor));
    }
    return descriptors;
}

std::optional<std::vector<ExtensionInfo>> extensionInfosFor(
    const std::string& root, const std::optional<std::vector<std::string>>& ids)
{
    if (!ids || ids->empty())
        return std::nullopt;
    const std::map<std::string, CTExtensionDescriptor> descriptors = extensionDescriptorsFor(root, ids);
    std::vector<ExtensionInfo> infos;
    for (const std::string& id : *ids) {
        const auto found = descriptors.find(id);
        if (found == descriptors.end())
            continue;
        const CTExtensionPlatform* chosen = nullptr;
        for (const CTExtensionPlatform& platform : found->second.platformInfoArray()) {
            if (platform.platformName == kExtensionPlatformName) {
                chosen = &platform;
                break;
            }
            if (platform.platformName == "default")
                chosen = &platform;
        }
        if (!chosen)
            continue;
        infos.push_back({ id, chosen->nativeLibrary.value_or(""), chosen->initializerName.value_or(""),
            chosen->finalizerName, chosen->platformName, chosen->extIsAppDeployed });
    }
    return infos;
}

void registerExtensions(const std::string& root, const std::optional<std::vector<ExtensionInfo>>& infos,
    const LoadExtension& load)
{
    if (!infos)
        return;
    for (const ExtensionInfo& info : *infos) {
        const std::string directory = root + "/" + info.extensionId;
        // The directory may have gone since its descriptor was read.
        if (ctextensiondiscovery::isDirectory(directory))
            load(info, directory, "file://" + directory + "/");
    }
}
