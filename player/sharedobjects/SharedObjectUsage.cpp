// player/sharedobjects/SharedObjectUsage.cpp: the folder-wide
// operations behind deleteAll and getDiskUsage, and the folders they never
// touch.
#include <algorithm>
#include <vector>

#include "platform/ios/CTFileManager.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/SharedObjectRecord.h"
#include "player/sharedobjects/SharedObjectStore.h"

namespace tvmplus::SharedObjectStore {

namespace {

constexpr int64_t kSmallestFileCharge = 1024;
constexpr int64_t kUsageLimit = INT32_MAX;

VexaFileString pathOf(const std::string& path)
{
    return VexaFileString(path.c_str());
}

std::string parentOf(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// directory lies under root and its rest starts with the maker's host and
// a path beginning "/pub/central".
bool isMakersCentralFolder(std::string_view directory, const std::string& root, const std::string& makerHost)
{
    if (root.empty() || makerHost.empty() || !startsWithIgnoringCase(directory, root + "/"))
        return false;
    const std::string_view rest = directory.substr(root.size() + 1);
    return startsWithIgnoringCase(rest, makerHost)
        && startsWithIgnoringCase(rest.substr(makerHost.size()), "/pub/central");
}

// A domain folder lies strictly below its root: an empty domain, or a "."
// or ".." step in it (a URL such as "http://." is outside input), would
// name the root itself or a folder above it.
bool isDomainFolder(std::string_view directory, const std::string& root)
{
    if (root.empty() || directory.size() <= root.size() + 1 || !directory.starts_with(root)
        || directory[root.size()] != '/')
        return false;
    std::string_view rest = directory.substr(root.size() + 1);
    while (rest.ends_with("/"))
        rest.remove_suffix(1);
    if (rest.empty())
        return false;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        if (step.empty() || step == "." || step == "..")
            return false;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    return true;
}

int64_t usageOf(CTFileManager& files, const std::string& directory, bool recursive, std::string_view skipName)
{
    auto entries = files.openDirectory(pathOf(directory));
    if (!entries)
        return 0;
    int64_t total = 0;
    std::string name;
    int kind = 0;
    while (entries->next(name, kind) && total < kUsageLimit) {
        const std::string path = directory + "/" + name;
        if (kind == CTFileManager::kDirectory) {
            if (recursive)
                total += usageOf(files, path, true, skipName);
        } else if (kind == CTFileManager::kFile
            && !SharedObjectFile::sameNameIgnoringCase(name, std::string(skipName))) {
            total += std::max(files.fileSize(pathOf(path)), kSmallestFileCharge);
        }
    }
    return total;
}

void deleteUnder(CTFileManager& files, const std::string& directory, bool recursive)
{
    std::vector<std::string> doomed;
    if (auto entries = files.openDirectory(pathOf(directory))) {
        std::string name;
        int kind = 0;
        while (entries->next(name, kind)) {
            const std::string path = directory + "/" + name;
            if (kind == CTFileManager::kDirectory) {
                if (recursive)
                    deleteUnder(files, path, true);
            } else {
                doomed.push_back(path);
            }
        }
    }
    for (const std::string& path : doomed)
        files.deleteFile(pathOf(path));
    files.removeDirectory(pathOf(directory));
}

} // namespace

ProtectedFolders protectedFoldersFor(
    SharedObjectRoots& roots, const std::string& settingsUrl, const std::string& makerHost)
{
    ProtectedFolders folders;
    folders.makerHost = makerHost;
    folders.firstRoot = roots.first();
    folders.secondRoot = roots.second();
    SharedObjectRequest request;
    request.movieUrl = settingsUrl;
    request.name = "dummy";
    request.trusted = true;
    request.makerHost = makerHost;
    SharedObjectPaths paths;
    if (!settingsUrl.empty() && resolvePaths(request, roots, paths))
        folders.privilegedDirectory = parentOf(parentOf(paths.firstRootFilePath));
    return folders;
}

bool isProtectedDirectory(std::string_view directory, const ProtectedFolders& folders)
{
    if (!folders.privilegedDirectory.empty()
        && SharedObjectFile::sameNameIgnoringCase(std::string(directory), folders.privilegedDirectory))
        return true;
    return isMakersCentralFolder(directory, folders.firstRoot, folders.makerHost)
        || isMakersCentralFolder(directory, folders.secondRoot, folders.makerHost);
}

int32_t diskUsage(CTFileManager& files, const std::string& directory, bool recursive,
    std::string_view skipName, const ProtectedFolders& folders)
{
    if (isProtectedDirectory(directory, folders))
        return 0;
    return int32_t(std::clamp<int64_t>(usageOf(files, directory, recursive, skipName), 0, kUsageLimit));
}

void deleteTree(
    CTFileManager& files, const std::string& directory, bool recursive, const ProtectedFolders& folders)
{
    if (!isProtectedDirectory(directory, folders))
        deleteUnder(files, directory, recursive);
}

SharedObjectRequest usageRequestFor(std::string_view url, const std::string& makerHost)
{
    SharedObjectRequest request;
    request.name = "dummy";
    request.makerHost = makerHost;
    request.movieUrl = std::string(url);
    if (startsWithIgnoringCase(url, "file:")) {
        request.sandboxType = url == "file:///local" ? 1 : url == "file:///localWithNet" ? 2 : 0;
        request.movieUrl = "file:///";
    }
    return request;
}

void deleteAllForUrl(SharedObjectList& list, std::string_view url, const ProtectedFolders& folders)
{
    if (url == "file:///") {
        deleteAllForUrl(list, "file:///local", folders);
        deleteAllForUrl(list, "file:///localWithNet", folders);
        return;
    }
    SharedObjectPaths paths;
    if (!resolvePaths(usageRequestFor(url, folders.makerHost), list.roots(), paths)
        || !isDomainFolder(paths.firstRootDomainDirectory, list.roots().first())
        || !isDomainFolder(paths.secondRootDomainDirectory, list.roots().second()))
        return;
    // A save still pending would land in the folder after it is deleted.
    SharedObjectFile::finishWrites(std::string());
    deleteTree(list.files(), paths.firstRootDomainDirectory, true, folders);
    deleteTree(list.files(), paths.secondRootDomainDirectory, true, folders);
    list.markDirtyIn(paths.secondRootDomainDirectory);
}

int32_t diskUsageForUrl(SharedObjectList& list, std::string_view url, const ProtectedFolders& folders)
{
    if (url == "file:///") {
        const int64_t sum = int64_t(diskUsageForUrl(list, "file:///local", folders))
            + diskUsageForUrl(list, "file:///localWithNet", folders);
        return int32_t(std::min<int64_t>(sum, kUsageLimit));
    }
    SharedObjectPaths paths;
    if (!resolvePaths(usageRequestFor(url, folders.makerHost), list.roots(), paths)
        || !isDomainFolder(paths.secondRootDomainDirectory, list.roots().second()))
        return 0;
    // The saves still pending count as the files they become.
    SharedObjectFile::finishWrites(std::string());
    return diskUsage(list.files(), paths.secondRootDomainDirectory, true, {}, folders);
}

} // namespace tvmplus::SharedObjectStore
