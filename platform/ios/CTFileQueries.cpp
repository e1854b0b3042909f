// platform/ios/CTFileQueries.cpp: the file API's queries of the host's file
// layer: item times, directory walks, hidden items and links, the
// container's directories, paths and URLs, and the backup mark.
#include "platform/ios/CTFileManager.h"
#include "player/core/base/NumberText.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The extended attribute that marks an item the device's backup leaves out.
constexpr const char* kExcludedFromBackupAttribute = "user.excludedFromBackup";
// Longest link target readSymbolicLink gives.
constexpr size_t kLinkTargetBytes = 1024;

// The URL characters a path's text never keeps as they are when it becomes
// a URL: those that would end or split the path (the reserved ones) and
// those no URL may hold. Bytes outside printable ASCII are escaped too.
constexpr std::string_view kPathToUrlEscaped = " %<>\\^`\"{}|[];?:@&=+$,#";
// What a file URL's path escapes: the reserved characters that may stand
// in a path part stay.
constexpr std::string_view kFileUrlEscaped = " %<>\\^`\"{}|[]?#";

// Gives text with each unsafe byte written as '%' and two upper-case hex digits: "a b" becomes
// "a%20b". Both escape sets leave out '/', so the separators of a path survive, and both hold '%',
// so unescaped can restore the exact text.
std::string escaped(std::string_view text, std::string_view escapedSet)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The bytes are taken as unsigned: a signed one from 0x80 up would be negative, pass for a
    // control character and give kHex a negative index. The byte 0xC3 has to come out as "%C3".
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F || escapedSet.find(char(c)) != std::string_view::npos) {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

// Every "%XY" as its byte; a '%' not followed by two hex digits stays.
std::string unescaped(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two more characters must follow the '%', so a text that ends in "%4" keeps it as it
        // stands and nothing past the end is read.
        const int high = text[i] == '%' && i + 2 < text.size()
            ? hexDigitValue(static_cast<unsigned char>(text[i + 1]))
            : -1;
        const int low = high >= 0 ? hexDigitValue(static_cast<unsigned char>(text[i + 2])) : -1;
        if (low >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, 'A'. The index then moves past both digits, so a
            // decoded byte is not looked at again: "%2541" becomes "%41", not "A".
            out.push_back(char(high * 16 + low));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// Milliseconds since the epoch. The integer division drops what is below a millisecond: 1 s and
// 1999999 ns give 1001.
double millisOf(const struct statx_timestamp& time)
{
    return double(time.tv_sec) * 1000.0 + double(time.tv_nsec / 1000000);
}

} // namespace

// Both results are written only on success, and neither pointer may be null. The flags of 0 make
// statx follow a link, so the times are those of its target.
bool CTFileManager::getTimes(const VexaFileString& path, double* created, double* modified)
{
    struct statx info;
    // The mask tells which fields the file system really filled in, so a successful call alone
    // does not prove that a time is there. A missing birth time is replaced by the modification
    // time; a missing modification time is a failure.
    if (path.isEmpty() || statx(AT_FDCWD, path.getUtf8(), 0, STATX_BTIME | STATX_MTIME, &info) != 0
        || !(info.stx_mask & STATX_MTIME))
        return fail(kFileDoesNotExist);
    *modified = millisOf(info.stx_mtime);
    *created = (info.stx_mask & STATX_BTIME) ? millisOf(info.stx_btime) : *modified;
    return true;
}

// Opens a walk and puts its first item in entry; findNext goes on from there. A null result has
// two meanings: a failure, for which fail was called with the reason, or a directory without
// items, for which it was not.
std::unique_ptr<IOSDirectoryEnumerator> CTFileManager::findFirst(
    const VexaFileString& directory, DirectoryEntry& entry)
{
    if (!isDirectory(directory))
        return fail(exists(directory) ? kNotADirectory : kFileDoesNotExist), nullptr;
    auto enumerator = std::make_unique<IOSDirectoryEnumerator>(directory.utf8());
    // A directory that exists can still refuse to open, for example when the process may not read
    // it, so the enumerator's own error is checked as well.
    if (!enumerator->valid())
        return fail(errnoToFileError(enumerator->openError())), nullptr;
    if (!enumerator->next(entry))
        return nullptr;
    return enumerator;
}

bool CTFileManager::findNext(IOSDirectoryEnumerator& enumerator, DirectoryEntry& entry)
{
    return enumerator.next(entry);
}

// Takes the enumerator over, so the caller has to move it in and cannot use it afterwards. Null is
// accepted.
bool CTFileManager::findClose(std::unique_ptr<IOSDirectoryEnumerator> enumerator)
{
    enumerator.reset();
    return true;
}

// The host has a single root, so "/" is written straight into entry instead of being read by a
// walk.
std::unique_ptr<IOSDirectoryEnumerator> CTFileManager::getRootDirectories(DirectoryEntry& entry)
{
    entry.isDirectory = 1;
    entry.name.set("/");
    return std::make_unique<IOSDirectoryEnumerator>();
}

bool CTFileManager::isHidden(const VexaFileString& path)
{
    struct stat info;
    // lstat looks at the item itself, so a link whose target is gone still counts as existing.
    // False stands both for a visible item and for a failure; only the failure calls fail.
    if (path.isEmpty() || lstat(path.getUtf8(), &info) != 0)
        return fail(kFileDoesNotExist);
    const std::string name = path.lastComponent();
    return !name.empty() && name[0] == '.';
}

bool CTFileManager::isSymbolicLink(const VexaFileString& path)
{
    struct stat info;
    return !path.isEmpty() && lstat(path.getUtf8(), &info) == 0 && S_ISLNK(info.st_mode);
}

// The target's text is stored as given and need not exist. The system resolves a relative target
// from the folder that holds the link, not from the current directory.
bool CTFileManager::createSymbolicLink(const VexaFileString& target, const VexaFileString& link)
{
    if (target.isEmpty() || link.isEmpty())
        return fail(kIllegalPathName);
    if (faults().refuseWriting)
        return fail(kFileAccessDenied);
    return symlink(target.getUtf8(), link.getUtf8()) == 0 || fail(errnoToFileError(errno));
}

bool CTFileManager::readSymbolicLink(const VexaFileString& path, VexaFileString& out)
{
    // Cleared first, so that a failure leaves an empty path and not the caller's old one.
    out.clear();
    if (path.isEmpty())
        return fail(kIllegalPathName);
    char target[kLinkTargetBytes + 1];
    const ssize_t length = readlink(path.getUtf8(), target, kLinkTargetBytes);
    if (length < 0)
        return fail(errnoToFileError(errno));
    // readlink writes no terminator. It is given one byte less than the buffer holds, so even a
    // full 1024-byte result leaves room for this one.
    target[length] = '\0';
    out.set(target);
    return true;
}

bool CTFileManager::getHomeDirectory(VexaFileString& out)
{
    out.set(hostRoot().c_str());
    return true;
}

bool CTFileManager::getDesktopDirectory(VexaFileString& out)
{
    getHomeDirectory(out);
    out.appendComponent("Desktop");
    return true;
}

bool CTFileManager::getCachesDirectory(VexaFileString& out)
{
    getHomeDirectory(out);
    out.appendComponent("Library/Caches");
    return true;
}

// Unlike the desktop and caches queries, which only build a path, this one also creates the
// directory. The path is built in a local and copied out at the end, so out stays empty on
// failure.
bool CTFileManager::getLogDirectory(VexaFileString& out)
{
    VexaFileString logs;
    out.clear();
    if (!getUserDataDirectory(logs))
        return false;
    logs.appendComponent("Logs");
    if (!createDirectory(logs))
        return false;
    out = logs;
    return true;
}

bool CTFileManager::getCurrentDirectory(VexaFileString& out)
{
    char here[PATH_MAX];
    // A process started in "/" is treated like one without a readable current directory: both get
    // the home directory.
    if (!getcwd(here, sizeof here) || std::strcmp(here, "/") == 0)
        return getHomeDirectory(out);
    out.set(here);
    return true;
}

bool CTFileManager::mapAppStoragePath(const VexaFileString& in, VexaFileString& out)
{
    out = in;
    return true;
}

namespace {

// Expands "~" and "~/Docs" to the home directory and what follows it. "~bob/x" names another
// user's home and is returned unchanged.
std::string tildeExpanded(CTFileManager& files, const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    VexaFileString home;
    files.getHomeDirectory(home);
    return home.utf8() + path.substr(1);
}

} // namespace

bool CTFileManager::pathToUrl(const VexaFileString& path, std::string& out)
{
    out = "file://" + escaped(tildeExpanded(*this, path.utf8()), kPathToUrlEscaped);
    return true;
}

bool CTFileManager::pathToFileUrl(const VexaFileString& path, std::string& out)
{
    std::string absolute = tildeExpanded(*this, path.utf8());
    if (absolute.empty() || absolute[0] != '/') {
        VexaFileString here;
        getCurrentDirectory(here);
        absolute = absolute.empty() ? here.utf8() : here.utf8() + "/" + absolute;
    }
    out = "file://" + escaped(absolute, kFileUrlEscaped);
    if (out.size() > 8 && out.back() == '/')
        out.pop_back();
    return true;
}

bool CTFileManager::urlToPath(const std::string& url, VexaFileString& out)
{
    const std::string text = url.find('%') != std::string::npos ? unescaped(url) : url;
    std::string path = text;
    const size_t scheme = text.find("://");
    if (scheme != std::string::npos) {
        const size_t start = text.find('/', scheme + 3);
        path = start == std::string::npos ? std::string() : text.substr(start);
    }
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    out.set(path.c_str());
    return true;
}

bool CTFileManager::urlToPathKeepingQuery(const std::string& url, VexaFileString& out)
{
    // urlToPath already keeps the query in the path.
    return urlToPath(url, out);
}

bool CTFileManager::setExcludedFromBackup(const VexaFileString& path, bool excluded)
{
    if (!exists(path))
        return fail(kFileDoesNotExist);
    if (faults().refuseWriting)
        return fail(kFileAccessDenied);
    // The flags of 0 let setxattr create the mark or replace it, so marking an item twice
    // succeeds.
    const int rc = excluded ? setxattr(path.getUtf8(), kExcludedFromBackupAttribute, "1", 1, 0)
                            : removexattr(path.getUtf8(), kExcludedFromBackupAttribute);
    // ENODATA means that there was no mark to remove, which is the state asked for, so it counts
    // as success.
    return rc == 0 || (!excluded && errno == ENODATA) || fail(errnoToFileError(errno));
}

bool CTFileManager::isExcludedFromBackup(const VexaFileString& path)
{
    if (!exists(path))
        return fail(kFileDoesNotExist);
    char value = 0;
    // Only a value of exactly one byte, '1', counts. A longer value does not fit the buffer and
    // makes getxattr fail, which reads as not excluded, just like a missing mark.
    return getxattr(path.getUtf8(), kExcludedFromBackupAttribute, &value, 1) == 1 && value == '1';
}
