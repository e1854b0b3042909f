// runtime/builtins/sharedobjects/SharedObjectStore.h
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

// False, with paths untouched, when any step refuses the request.
bool resolvePaths(const SharedObjectRequest& request, SharedObjectRoots& roots, SharedObjectPaths& paths);

// The relative path kept in a file's trailer record, or empty.
std::string trailerPathOf(CTFileManager& files, const std::string& path);

} // namespace SharedObjectStore

} // namespace tvmplus
