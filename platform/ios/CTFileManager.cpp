/*
 * Wraps POSIX file calls so that callers get a bool, a null pointer or -1 on failure instead of an
 * exception. Named folders are joined to the current host root and pass through createDirectory,
 * which makes each missing level. The root, the bundle path and the injected faults are
 * process-wide, so a change reaches each CTFileManager at once; a fault is tested before the
 * system call it replaces, except that a reported size or free space is substituted after a
 * successful query. Path helpers work on split components and consult the disk for links and
 * letter case.
 */
#include "platform/ios/CTFileManager.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace {

// Guards g_root and g_bundlePath. It is not recursive, so code holding it must not call hostRoot.
std::mutex g_rootLock;
std::string g_root;
std::string g_bundlePath;
CTFileFaults g_faults;

// A variable that is set but empty counts as unset. Takes no lock, so hostRoot can call it while
// holding g_rootLock.
std::string defaultRoot()
{
    if (const char* root = getenv("VH_HOST_ROOT"); root && *root)
        return root;
    if (const char* home = getenv("HOME"); home && *home)
        return std::string(home) + "/.vh-host";
    return "/tmp/vh-host";
}

bool makeOneDirectory(const std::string& path)
{
    if (mkdir(path.c_str(), 0755) == 0)
        return true;
    struct stat info;
    // errno is tested first because stat may overwrite it. stat follows links, so a link to a
    // directory is accepted while a plain file of that name fails.
    return errno == EEXIST && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". Whether the path was absolute is lost
// here, and callers that need it look at the first character themselves.
std::vector<std::string> splitComponents(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos)
            slash = path.size();
        if (slash > start)
            parts.push_back(path.substr(start, slash - start));
        // After the last piece this steps beyond path.size(), which ends the loop.
        start = slash + 1;
    }
    return parts;
}

} // namespace

CTFileManager::DirectoryScan::DirectoryScan(void* handle, std::string path)
    : m_handle(handle)
    , m_path(std::move(path))
{
}

// The scan owns the directory handle, so closing happens once, when the scan is destroyed.
CTFileManager::DirectoryScan::~DirectoryScan()
{
    closedir(static_cast<DIR*>(m_handle));
}

bool CTFileManager::DirectoryScan::next(std::string& name, int& kind)
{
    while (dirent* entry = readdir(static_cast<DIR*>(m_handle))) {
        name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info;
        std::string full = m_path + "/" + name;
        // lstat keeps a link a link instead of reporting its target. An entry that cannot be
        // queried, such as one deleted since readdir, is still returned, as kOther.
        if (lstat(full.c_str(), &info) != 0)
            kind = kOther;
        else if (S_ISREG(info.st_mode))
            kind = kFile;
        else if (S_ISDIR(info.st_mode))
            kind = kDirectory;
        else if (S_ISLNK(info.st_mode))
            kind = kLink;
        else
            kind = kOther;
        return true;
    }
    return false;
}

CTFileManager::CTFileManager(int brokerMode)
    : m_brokerMode(brokerMode)
{
}

void CTFileManager::setHostRoot(const char* path)
{
    std::lock_guard<std::mutex> hold(g_rootLock);
    g_root = path ? path : "";
}

std::string CTFileManager::hostRoot()
{
    std::lock_guard<std::mutex> hold(g_rootLock);
    return g_root.empty() ? defaultRoot() : g_root;
}

CTFileFaults& CTFileManager::faults()
{
    return g_faults;
}

void CTFileManager::clearFaults()
{
    g_faults = CTFileFaults();
}

// out receives the path only after the directory exists, so it stays empty on every failure.
bool CTFileManager::namedDirectory(const char* relative, bool fault, VexaFileString& out)
{
    out.clear();
    if (fault)
        return false;
    VexaFileString path(hostRoot().c_str());
    path.appendComponent(relative);
    if (!createDirectory(path))
        return false;
    out = path;
    return true;
}

bool CTFileManager::getDocumentsDirectory(VexaFileString& out)
{
    return namedDirectory("Documents", g_faults.failDocumentsDirectory, out);
}

bool CTFileManager::getApplicationSupportDirectory(VexaFileString& out)
{
    return namedDirectory("Library/Application Support", false, out);
}

bool CTFileManager::getTemporaryPlayerDirectory(VexaFileString& out)
{
    return namedDirectory("tmp/player", g_faults.failTemporaryDirectory, out);
}

bool CTFileManager::getBundleDirectory(VexaFileString& out)
{
    std::string bundle;
    {
        // The path is copied in its own scope so that the lock is released before namedDirectory,
        // which reaches hostRoot and locks the same mutex; holding it there would deadlock.
        std::lock_guard<std::mutex> hold(g_rootLock);
        bundle = g_bundlePath;
    }
    if (bundle.empty())
        return namedDirectory("Bundle", false, out);
    // A path that was set is only checked, never created, and out keeps it even when the answer is
    // false.
    out.set(bundle.c_str());
    return isDirectory(out);
}

void CTFileManager::setBundlePath(const char* path)
{
    std::lock_guard<std::mutex> hold(g_rootLock);
    g_bundlePath = path ? path : "";
}

std::string CTFileManager::makeSessionRoot()
{
    CTFileManager files;
    // Starts from defaultRoot, not hostRoot, so a root set with setHostRoot has no influence on
    // where sessions go.
    VexaFileString sessions(defaultRoot().c_str());
    sessions.appendComponent("sessions");
    VexaFileString made;
    return files.createDirectory(sessions) && files.createTempDirectoryIn(sessions, made) ? made.utf8() : "";
}

// Builds the path level by level: "/x/y" tries "/x", then "/x/y", while "x/y" stays relative to
// the current directory. Levels made before a failure are left in place. "/" has no components and
// succeeds without touching the disk.
bool CTFileManager::createDirectory(const VexaFileString& path)
{
    if (path.isEmpty() || g_faults.failCreateDirectory)
        return false;
    const std::string& text = path.utf8();
    std::string prefix = text[0] == '/' ? "/" : "";
    for (const std::string& part : splitComponents(text)) {
        if (!prefix.empty() && prefix.back() != '/')
            prefix.push_back('/');
        prefix += part;
        if (!makeOneDirectory(prefix))
            return false;
    }
    return true;
}

bool CTFileManager::removeDirectory(const VexaFileString& path)
{
    return !path.isEmpty() && rmdir(path.getUtf8()) == 0;
}

bool CTFileManager::exists(const VexaFileString& path)
{
    struct stat info;
    // stat follows links, so a link whose target is missing does not exist by this answer.
    return !path.isEmpty() && stat(path.getUtf8(), &info) == 0;
}

int64_t CTFileManager::fileSize(const VexaFileString& path)
{
    struct stat info;
    if (path.isEmpty() || stat(path.getUtf8(), &info) != 0)
        return -1;
    // Tested after stat, so a missing file still gives -1 when a size is injected.
    if (faults().reportedSize >= 0)
        return faults().reportedSize;
    return int64_t(info.st_size);
}

bool CTFileManager::deleteFile(const VexaFileString& path)
{
    return !path.isEmpty() && !g_faults.failDelete && unlink(path.getUtf8()) == 0;
}

bool CTFileManager::rename(const VexaFileString& from, const VexaFileString& to)
{
    // The leading :: selects the C library's function; the bare name would find this member.
    return !from.isEmpty() && !to.isEmpty() && !g_faults.failRename
        && ::rename(from.getUtf8(), to.getUtf8()) == 0;
}

bool CTFileManager::syncDirectory(const VexaFileString& path)
{
    if (path.isEmpty() || g_faults.failDirectorySync)
        return false;
    const int descriptor = open(path.getUtf8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    int rc;
    // A signal can interrupt fsync, which is then repeated; any other error ends the loop and is
    // reported after the descriptor is closed.
    do
        rc = fsync(descriptor);
    while (rc != 0 && errno == EINTR);
    ::close(descriptor);
    return rc == 0;
}

bool CTFileManager::randomBytes(uint8_t* out, size_t count)
{
    const int descriptor = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    size_t done = 0;
    // read may deliver fewer bytes than asked, so the loop continues at out + done. On false, out
    // may be partly filled.
    while (done < count) {
        const ssize_t n = read(descriptor, out + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    ::close(descriptor);
    return done == count;
}

std::unique_ptr<CTFile> CTFileManager::openForReading(const VexaFileString& path)
{
    if (path.isEmpty() || g_faults.failOpenForReading)
        return nullptr;
    int descriptor = open(path.getUtf8(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;
    return std::unique_ptr<CTFile>(new CTFile(descriptor, path.utf8()));
}

std::unique_ptr<CTFile> CTFileManager::openForWriting(const VexaFileString& path, int mode)
{
    if (path.isEmpty() || g_faults.failOpenForWriting)
        return nullptr;
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // Any mode other than kTruncate and kCreateNew appends. O_EXCL together with O_CREAT makes
    // open fail if the name is already taken, even by a dangling link.
    flags |= mode == kTruncate ? O_TRUNC : mode == kCreateNew ? O_EXCL : O_APPEND;
    int descriptor = open(path.getUtf8(), flags, 0644);
    if (descriptor < 0)
        return nullptr;
    return std::unique_ptr<CTFile>(new CTFile(descriptor, path.utf8()));
}

std::unique_ptr<CTFileManager::DirectoryScan> CTFileManager::openDirectory(const VexaFileString& path)
{
    if (path.isEmpty())
        return nullptr;
    DIR* handle = opendir(path.getUtf8());
    if (!handle)
        return nullptr;
    // The constructor is private and open to this class as a friend, which std::make_unique is
    // not, hence the plain new.
    return std::unique_ptr<DirectoryScan>(new DirectoryScan(handle, path.utf8()));
}

bool CTFileManager::canonicalPath(const VexaFileString& path, VexaFileString& out)
{
    if (path.isEmpty())
        return false;
    std::string text = path.utf8();
    if (text[0] != '/') {
        char here[4096];
        if (!getcwd(here, sizeof here))
            return false;
        text = std::string(here) + "/" + text;
    }
    // Lexical steps first, then the links of the longest existing prefix.
    std::vector<std::string> kept;
    for (const std::string& part : splitComponents(text)) {
        if (part == ".")
            continue;
        if (part == "..") {
            // A ".." at the root has nothing to remove and is dropped, so "/../a" becomes "/a".
            if (!kept.empty())
                kept.pop_back();
            continue;
        }
        kept.push_back(part);
    }
    size_t existing = kept.size();
    std::string resolved;
    // Shortens the prefix until realpath succeeds. For "/t/a/../b/new" the kept parts are t, b and
    // new; if only "/t/b" exists, existing ends at 2, the links in "/t/b" are resolved and "/new"
    // is appended below.
    for (; existing > 0; --existing) {
        std::string prefix;
        for (size_t i = 0; i < existing; ++i)
            prefix += "/" + kept[i];
        if (char* real = realpath(prefix.c_str(), nullptr)) {
            resolved = real;
            free(real);
            break;
        }
    }
    // Cleared so that appending "/" and a part cannot give "//part"; an empty result becomes "/"
    // again at the end.
    if (resolved == "/")
        resolved.clear();
    for (size_t i = existing; i < kept.size(); ++i)
        resolved += "/" + kept[i];
    out.set(resolved.empty() ? "/" : resolved.c_str());
    return true;
}

bool CTFileManager::resolvePathCase(const VexaFileString& path, VexaFileString& out)
{
    if (path.isEmpty())
        return false;
    const std::string& text = path.utf8();
    std::string resolved = text[0] == '/' ? "/" : "";
    for (const std::string& part : splitComponents(text)) {
        std::string directory = resolved.empty() ? "." : resolved;
        std::string candidate
            = resolved.empty() || resolved.back() == '/' ? resolved + part : resolved + "/" + part;
        struct stat info;
        std::string chosen = part;
        // An exact match wins without a scan. Otherwise the first entry equal but for case is
        // taken: for "/Data/x" with only "/data" on disk, later parts are looked up under "/data".
        if (lstat(candidate.c_str(), &info) != 0) {
            if (DIR* handle = opendir(directory.c_str())) {
                while (dirent* entry = readdir(handle)) {
                    if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                        chosen = entry->d_name;
                        break;
                    }
                }
                closedir(handle);
            }
        }
        if (!resolved.empty() && resolved.back() != '/')
            resolved.push_back('/');
        resolved += chosen;
    }
    out.set(resolved.c_str());
    return true;
}

bool CTFileManager::freeSpace(const VexaFileString& path, uint64_t* freeBytes, uint64_t* totalBytes)
{
    struct statvfs info;
    std::string probe = path.isEmpty() ? hostRoot() : path.utf8();
    // The nearest existing ancestor tells the file system.
    while (statvfs(probe.c_str(), &info) != 0) {
        size_t slash = probe.rfind('/');
        if (slash == std::string::npos || probe == "/")
            return false;
        // Drops the last component: "/a/b" becomes "/a", then "/". The root is kept as "/" because
        // substr would give an empty string. A relative path with no slash left fails.
        probe = slash == 0 ? "/" : probe.substr(0, slash);
    }
    *totalBytes = uint64_t(info.f_blocks) * info.f_frsize;
    *freeBytes
        = g_faults.freeBytes >= 0 ? uint64_t(g_faults.freeBytes) : uint64_t(info.f_bavail) * info.f_frsize;
    return true;
}

bool CTFileManager::reopenStandardError(const VexaFileString& path, const char* mode)
{
    // freopen closes the old stream before opening path, so a failed open does not bring the
    // former standard error back.
    return !path.isEmpty() && freopen(path.getUtf8(), mode, stderr) != nullptr;
}
