// player/sharedobjects/SharedObjectPaths.cpp: the store roots
// and the path set of one object.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/ios/CTFileManager.h"
#include "player/sharedobjects/SharedObjectFile.h"
#include "player/sharedobjects/SharedObjectStore.h"

namespace tvmplus {

using SharedObjectStore::startsWithIgnoringCase;

namespace {

VexaFileString pathOf(const std::string& path)
{
    return VexaFileString(path.c_str());
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    // The size test comes first because the subtraction below would wrap for a text shorter than
    // the suffix.
    return text.size() >= suffix.size()
        && SharedObjectFile::sameNameIgnoringCase(
            std::string(text.substr(text.size() - suffix.size())), std::string(suffix));
}

// The URL kinds the store tells apart.
enum class UrlKind { Web, File, MediaServer, Application, ApplicationStorage, Other };

// Prefixes are compared without regard to case, and each runs through the colon, so "http:" cannot
// claim an "https:" URL and the table order does not matter. "file:" needs both slashes: "file:/a"
// falls through to Other.
UrlKind kindOf(std::string_view url)
{
    static const struct {
        const char* prefix;
        UrlKind kind;
    } kKinds[] = {
        { "http:", UrlKind::Web },
        { "https:", UrlKind::Web },
        { "ftp:", UrlKind::Web },
        { "file://", UrlKind::File },
        { "rtmp:", UrlKind::MediaServer },
        { "rtmpt:", UrlKind::MediaServer },
        { "rtmps:", UrlKind::MediaServer },
        { "rtmfp:", UrlKind::MediaServer },
        { "app:", UrlKind::Application },
        { "app-storage:", UrlKind::ApplicationStorage },
    };
    for (const auto& entry : kKinds)
        if (startsWithIgnoringCase(url, entry.prefix))
            return entry.kind;
    return UrlKind::Other;
}

// The host and the path of "scheme://host/path", or of "scheme:/path"
// (no host).
void splitUrl(std::string_view url, std::string& host, std::string& path)
{
    host.clear();
    path.clear();
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos)
        return;
    std::string_view rest = url.substr(colon + 1);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        host.assign(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    path.assign(rest);
}

// Gives the folder name that groups the objects of one origin. File content gets a fixed name by
// sandbox type; a URL with a host gets that host, less its first label unless exactDomain is set.
std::string domainOf(const SharedObjectRequest& request, std::string_view url, UrlKind kind)
{
    if (kind == UrlKind::File)
        return request.sandboxType == 2 ? "#localWithNet" : "#localhost";
    std::string text(url);
    if (startsWithIgnoringCase(text, "xmlsocket://"))
        text = "http://" + text.substr(12);
    std::string domain;
    if (startsWithIgnoringCase(text, "http://") || startsWithIgnoringCase(text, "https://")
        || startsWithIgnoringCase(text, "ftp://") || startsWithIgnoringCase(text, "rtmp://")) {
        std::string path;
        splitUrl(text, domain, path);
        // A bracketed host is an IPv6 literal, so the label stripping below must not touch it.
        if (!domain.empty() && domain[0] == '[') {
            domain = SharedObjectStore::sanitizeName(domain);
        } else if (!request.exactDomain) {
            std::string_view host = domain;
            // Trailing dots are left out of the count only. "example.com." counts one dot and
            // stays whole; counting both would cut it down to "com.".
            while (host.ends_with("."))
                host.remove_suffix(1);
            size_t dots = 0;
            for (char c : host)
                dots += c == '.';
            if (dots >= 2)
                domain = domain.substr(domain.find('.') + 1);
        }
    } else {
        // "app:/" content and every scheme without a host: the whole URL.
        domain = text;
    }
    // A web host named "localhost" shares its folder with file content whose sandbox type is not
    // 2.
    return domain == "localhost" ? "#localhost" : domain;
}

// Whether a relative path lies in the maker's folder and names its pages.
bool namesMakerPages(std::string_view relativePath, const std::string& makerHost)
{
    // An empty host is a prefix of every path, so without this test any path containing the word
    // below would match.
    if (makerHost.empty())
        return false;
    if (relativePath.starts_with("/"))
        relativePath.remove_prefix(1);
    if (!startsWithIgnoringCase(relativePath, makerHost))
        return false;
    // Tries the word at every offset after the host, so it matches at any depth and also inside a
    // longer component.
    for (std::string_view rest = relativePath.substr(makerHost.size()); !rest.empty(); rest.remove_prefix(1))
        if (startsWithIgnoringCase(rest, "vexaplayer"))
            return true;
    return false;
}

// The movie's part of the relative path, or false when the local path is
// not a prefix of the movie's path.
bool moviePathOf(const SharedObjectRequest& request, std::string_view url, UrlKind kind, std::string& out)
{
    std::string host, path;
    splitUrl(url, host, path);
    if (kind == UrlKind::File || kind == UrlKind::ApplicationStorage) {
        std::string_view rest = path;
        for (int i = 0; i < 2 && rest.starts_with("/"); ++i)
            rest.remove_prefix(1);
        const size_t slash = rest.find('/');
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        out.assign(rest);
        if (!request.hasLocalPath)
            return true;
        if (SharedObjectStore::isPathPrefix(request.localPath, rest)) {
            out = request.localPath;
            return true;
        }
        // A local path may also be given as a prefix of the whole URL. It is then accepted, but
        // out keeps the movie's own path from above rather than the local path.
        return SharedObjectStore::isPathPrefix(request.localPath, url);
    }
    out = path;
    if (!request.hasLocalPath)
        return true;
    if (!SharedObjectStore::isPathPrefix(request.localPath, path))
        return false;
    out = request.localPath;
    return true;
}

// Only the relative part is escaped and split; the root is used as the system gave it. Escaping
// runs first, so the split works on the escaped bytes.
std::string underRoot(const std::string& root, const std::string& relative)
{
    std::string path = root;
    SharedObjectStore::appendPathPiece(
        path, SharedObjectStore::splitLongComponents(SharedObjectStore::escapeHighBytes(relative)));
    return path;
}

// One hash folder: the file whose trailer names longPath, and the
// highest number among the others.
struct HashFolderScan {
    std::string found;
    uint32_t highest = 0;
};

// Leaves scan untouched when the folder cannot be opened. Until a match is found, each candidate
// file is read whole to get its trailer, so the cost grows with the folder.
void scanHashFolder(CTFileManager& files, const std::string& folder, const char* extension,
    const std::string& longPath, HashFolderScan& scan)
{
    auto entries = files.openDirectory(pathOf(folder));
    if (!entries)
        return;
    std::string name;
    int kind = 0;
    while (entries->next(name, kind)) {
        if (kind != CTFileManager::kFile || !endsWithIgnoringCase(name, extension))
            continue;
        const std::string path = folder + "/" + name;
        if (scan.found.empty()
            && SharedObjectFile::sameNameIgnoringCase(
                SharedObjectStore::trailerPathOf(files, path), longPath)) {
            scan.found = path;
            continue;
        }
        // File names are hexadecimal numbers. A name that does not start with one parses as 0 and
        // never raises the highest. 0xFFFFFFFF is passed over because the caller adds 1, which
        // would wrap to 0.
        const unsigned long number = std::strtoul(name.c_str(), nullptr, 16);
        if (number > scan.highest && number < 0xFFFFFFFFul)
            scan.highest = uint32_t(number);
    }
}

// Settles which file to read (existingPath) and which path the object has under the second root.
// An empty existingPath means no file was found. A non-empty longPathName tells that the file has
// a number for a name and is recognised by the path in its trailer.
void findExistingFile(CTFileManager& files, const char* extension, SharedObjectPaths& paths)
{
    auto exists = [&](const std::string& path) { return !path.empty() && files.exists(pathOf(path)); };
    if (paths.secondRootFilePath.size() <= SharedObjectStore::kMaxFilePath) {
        paths.longPathName.clear();
        // When both roots hold the file, the second root wins.
        paths.existingPath = exists(paths.secondRootFilePath) ? paths.secondRootFilePath
            : exists(paths.firstRootFilePath)                 ? paths.firstRootFilePath
                                                              : std::string();
        return;
    }
    paths.longPathName = paths.relativePath;
    // The folder's numbered files are scanned for the object's own: one
    // whose first save is still pending must be there first, or the object
    // would get a second number.
    SharedObjectFile::finishWrites(std::string());
    const std::string hash = SharedObjectStore::hashLongPath(paths.relativePath);
    HashFolderScan second;
    const std::string secondFolder = paths.secondRootDomainDirectory + "/" + hash;
    scanHashFolder(files, secondFolder, extension, paths.longPathName, second);
    // The second root lies below the first and makes longer paths, so a path too long there may
    // still fit under the first root. It is then looked up by its plain name instead of in a hash
    // folder.
    const bool searchFirst = paths.firstRootFilePath.size() > SharedObjectStore::kMaxFilePath;
    HashFolderScan first;
    if (searchFirst)
        scanHashFolder(
            files, paths.firstRootDomainDirectory + "/" + hash, extension, paths.longPathName, first);
    if (!second.found.empty()) {
        paths.secondRootFilePath = second.found;
        paths.existingPath = second.found;
        return;
    }
    if (searchFirst) {
        paths.existingPath = first.found;
        if (first.found.empty())
            paths.firstRootFilePath.clear();
    } else {
        paths.existingPath = exists(paths.firstRootFilePath) ? paths.firstRootFilePath : std::string();
    }
    // The new number is above those seen in either root: with 3 the highest in the second and 5 in
    // the first, the name is "00000006". Two empty folders give "00000001". A file found only in
    // the first root stays existingPath while the second root gets this new name.
    char fileName[16];
    std::snprintf(fileName, sizeof fileName, "%08X", std::max(second.highest, first.highest) + 1);
    paths.secondRootFilePath = secondFolder + "/" + fileName + extension;
    if (paths.existingPath.empty() && exists(paths.secondRootFilePath))
        paths.existingPath = paths.secondRootFilePath;
}

} // namespace

// The documents directory, asked for once. A failure is remembered too and shows as an empty
// string on every later call.
const std::string& SharedObjectRoots::first()
{
    if (!m_haveFirst) {
        VexaFileString documents;
        if (m_files.getDocumentsDirectory(documents))
            m_first = documents.utf8();
        m_haveFirst = true;
    }
    return m_first;
}

const std::string& SharedObjectRoots::second()
{
    if (m_haveSecond)
        return m_second;
    // Set before the work, so a failure at any step below is final for this object and leaves the
    // root empty.
    m_haveSecond = true;
    if (first().empty())
        return m_second;
    std::string store = m_first;
    SharedObjectStore::appendPathPiece(store, "#SharedObjects");
    if (!m_files.createDirectory(pathOf(store)))
        return m_second;
    if (auto entries = m_files.openDirectory(pathOf(store))) {
        std::string name;
        int kind = 0;
        while (entries->next(name, kind)) {
            // Any directory with an eight-character name is taken as the store folder made
            // earlier. The length must match the random array below; otherwise the folder would
            // not be recognised next time, and its objects would not be found.
            if (kind == CTFileManager::kDirectory && name.size() == 8) {
                m_second = store + "/" + name;
                return m_second;
            }
        }
    }
    uint8_t random[8];
    if (!CTFileManager::randomBytes(random, sizeof random))
        return m_second;
    std::string name;
    // The mask keeps the index within 0 to 31, and as 256 is a multiple of 32 each letter is
    // equally likely.
    for (uint8_t byte : random)
        name.push_back(SharedObjectStore::kFolderAlphabet[byte & 31]);
    const std::string folder = store + "/" + name;
    // The root is set only once its folder exists.
    if (m_files.createDirectory(pathOf(folder)))
        m_second = folder;
    return m_second;
}

namespace SharedObjectStore {

// An unreadable file gives an empty path, which cannot match the long path being looked for.
std::string trailerPathOf(CTFileManager& files, const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!SharedObjectFile::readWholeFile(files, path, bytes))
        return std::string();
    return SharedObjectFile::trailerPath(bytes.data(), int64_t(bytes.size()));
}

namespace remoteuri {

// Where the first "rtmp" begins, when a scheme of a media-server URL
// ("rtmp", "rtmps", "rtmpt", then "://") begins there; else npos.
size_t mediaServerUrlAt(std::string_view text)
{
    size_t at = 0;
    for (; at + 4 <= text.size(); ++at)
        if (startsWithIgnoringCase(text.substr(at), "rtmp"))
            break;
    if (at + 4 > text.size())
        return std::string_view::npos;
    size_t end = at + 4;
    if (end < text.size() && (text[end] == 's' || text[end] == 'S' || text[end] == 't' || text[end] == 'T'))
        ++end;
    return text.substr(end).starts_with("://") ? at : std::string_view::npos;
}

} // namespace remoteuri

std::string extractRemoteUri(std::string_view text)
{
    std::string_view uri = text;
    if (const size_t at = remoteuri::mediaServerUrlAt(uri); at != std::string_view::npos)
        uri.remove_prefix(at);
    for (size_t query = uri.find('?'); query != std::string_view::npos; query = uri.find('?')) {
        const std::string_view rest = uri.substr(query + 1);
        const size_t at = remoteuri::mediaServerUrlAt(rest);
        if (at == std::string_view::npos)
            break;
        uri = rest.substr(at);
    }
    return std::string(uri.substr(0, uri.find('?')));
}

bool validateRemotePath(std::string_view remoteUri, std::string_view identityUrl)
{
    if (identityUrl.empty() || kindOf(remoteUri) != UrlKind::MediaServer)
        return false;
    std::string host, path;
    splitUrl(remoteUri, host, path);
    // The empty test must come first, since substr(1) throws on an empty string. A URL with no
    // path after its host is therefore refused.
    return !path.empty() && isValidName(path.substr(1)) && isParentStepFree(path);
}

// Turns a request into the key used to find a live object and, when create is set, into file
// paths. Without create neither the roots nor the disk are touched. out is written only on
// success, so a refused request leaves it as it was.
bool resolvePaths(const SharedObjectRequest& request, SharedObjectRoots& roots, SharedObjectPaths& out)
{
    std::string_view url = request.movieUrl;
    url = url.substr(0, url.find('?'));
    const UrlKind kind = kindOf(url);
    if (request.remote && !validateRemotePath(request.remoteUri, request.movieUrl))
        return false;
    std::string firstRoot, secondRoot;
    if (request.create) {
        firstRoot = roots.first();
        secondRoot = roots.second();
        if (firstRoot.empty() || secondRoot.empty())
            return false;
    }
    SharedObjectPaths paths;
    const std::string domain = domainOf(request, url, kind);
    // The maker's own pages: only trusted code reaches their objects, and
    // they, like requests without content, may name any path.
    std::string host, urlPath;
    splitUrl(url, host, urlPath);
    const bool makersPage = startsWithIgnoringCase(urlPath, "/vexaplayer/");
    if (makersPage && !request.trusted && !request.makerHost.empty()
        && SharedObjectFile::sameNameIgnoringCase(domain, request.makerHost))
        return false;
    const bool mayNameMakerPaths = makersPage || !request.hasContext || request.trusted;
    paths.objectKey = "/" + domain;
    paths.relativePath = paths.objectKey;
    if (!isValidName(request.name))
        return false;
    const std::string name = sanitizeName(request.name);
    paths.objectKey += "/" + name;

    std::string moviePath;
    if (!moviePathOf(request, url, kind, moviePath))
        return false;
    appendPathPiece(paths.relativePath, moviePath);
    if (request.remote) {
        std::string host, remotePath;
        splitUrl(request.remoteUri, host, remotePath);
        appendPathPiece(paths.relativePath, remotePath);
        // The key holds neither the server's host nor the secure flag, so a lookup has to compare
        // the remote URI and the flag as well.
        paths.objectKey += remotePath;
    } else {
        paths.objectKey += request.hasLocalPath ? request.localPath : moviePath;
    }
    appendPathPiece(paths.relativePath, name + extensionFor(request.remote, request.secure));
    // Checked on the joined path, because the movie path, local path and remote path all feed into
    // it, and before any file path is built from it.
    if (!isParentStepFree(paths.relativePath))
        return false;
    if (!mayNameMakerPaths && namesMakerPages(paths.relativePath, request.makerHost))
        return false;

    if (request.create) {
        // Unlike the paths below, this one is neither escaped nor split.
        paths.legacyPath = firstRoot;
        appendPathPiece(paths.legacyPath, paths.relativePath);
        paths.firstRootDomainDirectory = underRoot(firstRoot, "/" + domain);
        paths.secondRootDomainDirectory = underRoot(secondRoot, "/" + domain);
        paths.firstRootFilePath = underRoot(firstRoot, paths.relativePath);
        paths.secondRootFilePath = underRoot(secondRoot, paths.relativePath);
        findExistingFile(roots.files(), extensionFor(request.remote, request.secure), paths);
        // Must follow findExistingFile, which may replace the second root's path with a numbered
        // file in a hash folder.
        roots.files().linkInitialContentDirectory(paths.secondRootFilePath);
    }
    out = std::move(paths);
    return true;
}

} // namespace SharedObjectStore

} // namespace tvmplus
