// platform/api/extensions/natives/ExtensionLoader.h
//
// The registration of one of the bundle's native extensions at launch:
// its script library movie ("META-INF/ZNE/<platform>/library.qmv" below its
// directory) is read and handed to the player, which loads it into the root
// content's domain just before the root movie starts, so that its wrapper
// classes are defined before the root's first frame; the extension enters
// the extension table. An extension whose library cannot be read or is no
// movie is not registered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CorePlayer;

namespace extensions {

class NativeExtension;

struct ExtensionPackage {
    std::string id;
    std::string directory; // the extension directory's path
    std::string directoryUrl; // its file URL text
    std::string platformName;
    bool appDeployed = false;
    std::string nativeLibrary;
    std::string initializerName;
    std::optional<std::string> finalizerName;
};

// The library's bytes; nothing when the file cannot be read. Larger files
// than a 32-bit count holds are not read.
std::optional<std::vector<uint8_t>> readExtensionLibrary(const ExtensionPackage& package);

// The registered record; null when the library is unreadable or no movie,
// or the id is registered already. Runs inside the player (the caller
// enters it).
NativeExtension* loadExtension(CorePlayer* player, const ExtensionPackage& package);

} // namespace extensions
