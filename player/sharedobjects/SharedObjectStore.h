// player/sharedobjects/SharedObjectStore.h
//
// SharedObjectStore: where a shared object lives on disk. A request (the
// movie's URL and sandbox, the object's name, an optional local path or
// remote URI, the secure flag) maps to a path set: the key that finds the
// open object, the relative path, and the file paths under the two store
// roots. The first root is the documents directory; the second is its
// "#SharedObjects" folder, then a folder of eight characters made once per
// device. Only a trusted context writes under the first root; every other
// file lives under the second, and the first-root path serves to find a
// file left there.
//
// Path components are escaped (bytes from 0x80 as hex digits around '#')
// and split into pieces of at most 31 characters; a second-root file path
// of more than 255 bytes moves into a hash folder ("##" and two hashes of
// the relative path), where files are numbered and told apart by the
// relative path kept in their trailer record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class CTFileManager;

namespace tvmplus {

class SharedObjectList;

// The path set of one object; every field empty until resolved.
struct SharedObjectPaths {
    std::string objectKey;
    std::string relativePath;
    std::string firstRootDomainDirectory;
    std::string secondRootDomainDirectory;
    std::string firstRootFilePath;
    std::string secondRootFilePath;
    std::string existingPath;
    std::string legacyPath;
    std::string longPathName;
};

struct SharedObjectRequest {
    std::string movieUrl;
    int32_t sandboxType
        = 0; // 0 remote, 1 local-with-file, 2 local-with-network, 3 local-trusted, 5 application
    bool exactDomain = true;
    std::string name;
    bool hasLocalPath = false;
    std::string localPath;
    bool remote = false;
    std::string remoteUri; // already resolved against the movie's identity
    bool secure = false;
    bool create = true;
    // The requesting content's security context: whether there is one and
    // whether it is trusted (the player's own settings pages).
    bool hasContext = true;
    bool trusted = false;
    // The runtime maker's web host (a setting; empty: no such host), whose
    // pages' objects other content may not reach.
    std::string makerHost;
};

// The two store roots of one player: the first is cached as found; the
// second is made on first use. Empty text means the root could not be
// had (and objects cannot be created).
class SharedObjectRoots {
public:
    explicit SharedObjectRoots(CTFileManager& files)
        : m_files(files)
    {
    }
    const std::string& first();
    const std::string& second();
    CTFileManager& files() { return m_files; }

private:
    CTFileManager& m_files;
    bool m_haveFirst = false;
    bool m_haveSecond = false;
    std::string m_first;
    std::string m_second;
};

namespace SharedObjectStore {

constexpr size_t kMaxFilePath = 255;
constexpr size_t kMaxComponent = 31;
// The letters of the second root's folder name (no I, O, 0 or 1).
constexpr std::string_view kFolderAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

bool isValidName(std::string_view name);
std::string sanitizeName(std::string_view name);
std::string escapeHighBytes(std::string_view text);
std::string splitLongComponents(std::string_view path);
std::string hashLongPath(std::string_view text);
// Appends '/' unless text is empty or ends with one, then piece with at
// most two leading '/' dropped.
void appendPathPiece(std::string& text, std::string_view piece);
// A component-aligned prefix ignoring ASCII case ("/" is one of every path).
bool isPathPrefix(std::string_view prefix, std::string_view path);
// No ".." step, plain or percent-encoded, climbs out of path.
bool isParentStepFree(std::string_view path);
// The extension of an object's file.
const char* extensionFor(bool remote, bool secure);

// The media-server URI a remote object's path names: from "rtmp" on (with
// an "s" or "t" of the scheme) when "://" follows, else the whole text; a
// media-server URL after '?' takes the place of the one before it (again
// and again), and the URI ends before '?'.
std::string extractRemoteUri(std::string_view text);
// A remote object's URI names an application of a media server (a
// media-server scheme, an application path that is a valid object name and
// climbs no parent step) and belongs to content with an identity URL.
bool validateRemotePath(std::string_view remoteUri, std::string_view identityUrl);

// False, with paths untouched, when any step refuses the request.
bool resolvePaths(const SharedObjectRequest& request, SharedObjectRoots& roots, SharedObjectPaths& paths);

// The relative path kept in a file's trailer record, or empty.
std::string trailerPathOf(CTFileManager& files, const std::string& path);

// ASCII letters compared ignoring case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

// --- Folder-wide operations (SharedObjectUsage.cpp) ----------------------------------

// What no content may count or delete: the folder of the player's own
// settings pages, and the maker's "/pub/central" folders under either root.
struct ProtectedFolders {
    std::string privilegedDirectory; // empty: none
    std::string makerHost;
    std::string firstRoot;
    std::string secondRoot;
};
// The settings pages' folder: two levels above the file the privileged
// context (settingsUrl, trusted) gets for the name "dummy".
ProtectedFolders protectedFoldersFor(
    SharedObjectRoots& roots, const std::string& settingsUrl, const std::string& makerHost);
bool isProtectedDirectory(std::string_view directory, const ProtectedFolders& folders);
// The sum of max(size, 1024) over the folder's files (and its subfolders'
// when recursive), skipping the file named skipName (ASCII case ignored),
// clamped to 0 .. 2^31 - 1; 0 for a protected folder.
int32_t diskUsage(CTFileManager& files, const std::string& directory, bool recursive,
    std::string_view skipName, const ProtectedFolders& folders);
// Deletes the folder's files (and its subfolders' when recursive), then the
// folder; nothing for a protected one. Failures are skipped.
void deleteTree(
    CTFileManager& files, const std::string& directory, bool recursive, const ProtectedFolders& folders);
// The request deleteAll and getDiskUsage resolve the name "dummy" with for
// a URL ("file:///local" and "file:///localWithNet" name the two local
// sandboxes, any other "file:" URL the remote one).
SharedObjectRequest usageRequestFor(std::string_view url, const std::string& makerHost);
// Deletes both domain folders of url's content ("file:///": of both local
// sandboxes) and marks every open object stored in the deleted second-root
// folder dirty, so that its next flush writes its file again.
void deleteAllForUrl(SharedObjectList& list, std::string_view url, const ProtectedFolders& folders);
// The bytes url's content keeps in its second-root domain folder.
int32_t diskUsageForUrl(SharedObjectList& list, std::string_view url, const ProtectedFolders& folders);

} // namespace SharedObjectStore

} // namespace tvmplus
