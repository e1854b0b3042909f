// platform/api/extensions/natives/ExtensionLoader.cpp
#include "platform/api/extensions/natives/ExtensionLoader.h"

#include "platform/api/extensions/host/NativeExtension.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPreloads.h"
#include "player/movie/ContentSniffing.h"

#include <climits>
#include <fstream>
#include <iterator>

namespace extensions {

namespace {

std::string joined(std::string base, const char* component)
{
    if (base.empty() || base.back() != '/')
        base += '/';
    return base + component;
}

// The file a directory's URL text names; the text itself when it is no
// file URL.
std::string pathOfUrl(const std::string& url)
{
    constexpr const char* kFileScheme = "file://";
    return url.rfind(kFileScheme, 0) == 0 ? url.substr(std::char_traits<char>::length(kFileScheme)) : url;
}

} // namespace

std::optional<std::vector<uint8_t>> readExtensionLibrary(const ExtensionPackage& package)
{
    std::string path = package.appDeployed ? package.directoryUrl : package.directory;
    for (const char* component : { "META-INF", "ZNE" })
        path = joined(path, component);
    path = joined(joined(path, package.platformName.c_str()), "library.qmv");
    std::ifstream file(pathOfUrl(path), std::ios::binary | std::ios::ate);
    if (!file)
        return std::nullopt;
    const std::streamoff size = file.tellg();
    if (size <= 0 || size > std::streamoff(INT32_MAX))
        return std::nullopt;
    file.seekg(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return std::nullopt;
    return bytes;
}

NativeExtension* loadExtension(CorePlayer* player, const ExtensionPackage& package)
{
    if (!player || findExtension(package.id))
        return nullptr;
    std::optional<std::vector<uint8_t>> library = readExtensionLibrary(package);
    if (!library || !content::isQMVSignature(library->data(), int32_t(library->size())))
        return nullptr;
    // Loaded as the root movie starts, into the root content's domain.
    player->preloads().addExtensionLibrary(package.id, std::move(*library));
    return registerExtension(package.id, package.appDeployed ? package.directoryUrl : package.directory,
        package.appDeployed, package.nativeLibrary, package.initializerName,
        package.finalizerName.value_or(""));
}

} // namespace extensions
