// platform/api/files/FileObject.cpp
#include "platform/api/files/FileObject.h"

#include "gen/platform/File.h"
#include "platform/api/ApplicationObject.h"
#include "platform/api/files/AsyncFileOperation.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/CharacterSets.h"
#include "platform/ios/LegacyText.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/RuntimeServices.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

#include <cctype>

namespace tvmplus {

namespace filepaths {

namespace {

constexpr int32_t kInvalidParameter = 2004;
constexpr int32_t kNullParameter = 2007;
constexpr int32_t kNoPath = 2037;
// Platform directories that cannot be named.
constexpr int32_t kNotAvailable = 2014;
constexpr int32_t kFileBadPathName = 3000;
constexpr int32_t kFileAccessDenied = 3001;
constexpr int32_t kFileDoesNotExist = 3003;

void walk(std::vector<std::string>& steps, const std::string& step, size_t floor)
{
    if (step.empty() || step == ".")
        return;
    if (step == "..") {
        if (steps.size() > floor)
            steps.pop_back();
        return;
    }
    steps.push_back(step);
}

} // namespace

std::string pathText(String* value)
{
    return value ? std::string(StringUtf8Copy(value).c_str()) : std::string();
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('/', start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

bool hasPrefix(const std::string& path, const std::string& prefix)
{
    if (!path.starts_with(prefix))
        return false;
    return path.size() == prefix.size() || prefix.ends_with("/") || path[prefix.size()] == '/';
}

bool isSameOrAncestorPath(CTFileManager* files, const std::string& destination, const std::string& source)
{
    auto canonical = [&](const std::string& path) {
        VexaFileString in(path.c_str()), out;
        return files && files->canonicalPath(in, out) ? out.utf8() : path;
    };
    const std::string to = canonical(destination);
    std::string from = canonical(source);
    // Drop the source's last steps until it is no longer than the
    // destination: equal then means the destination contains the source.
    while (from.size() > to.size()) {
        const size_t slash = from.find_last_of('/');
        const std::string shorter
            = slash == std::string::npos || slash == 0 ? std::string("/") : from.substr(0, slash);
        if (shorter.size() >= from.size())
            break;
        from = shorter;
    }
    return from == to;
}

bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (i >= text.size()
            || std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i]))
            return false;
    return true;
}

std::string normalizePath(const std::string& base, const std::vector<std::string>& components, bool keepBase)
{
    std::vector<std::string> steps;
    for (const std::string& step : split(base))
        walk(steps, step, 0);
    const size_t floor = keepBase ? steps.size() : 0;
    for (const std::string& step : components)
        walk(steps, step, floor);
    std::string out;
    for (const std::string& step : steps)
        out += "/" + step;
    return out.empty() ? "/" : out;
}

bool isUrl(const std::string& text)
{
    return startsWithIgnoringCase(text, "file:") || startsWithIgnoringCase(text, "app:")
        || startsWithIgnoringCase(text, "app-storage:");
}

std::string encodeComponent(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        }
    }
    return out;
}

std::optional<std::string> decodeComponent(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
            return std::nullopt;
        out += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
    }
    return out;
}

} // namespace filepaths

using namespace filepaths;
using Privilege = FileReferenceClass::Privilege;

void FileObject::setFileInfo(const std::string& path, int32_t flags, int32_t redline)
{
    m_path = path;
    m_flags = flags | 0x0F;
    m_redline = redline;
    if (engineIfAny())
        setEngineFile(path, m_flags);
}

void FileObject::fillEngine(FileReferenceEngine&)
{
    if (m_path)
        setEngineFile(*m_path, m_flags);
}

void FileObject::adoptChosenFile(FileReferenceEngine& engine)
{
    if (!engine.path())
        return;
    m_path = normalizePath(*engine.path());
    m_flags = engine.fileFlags();
    m_redline = 0;
}

FileObject* FileObject::make(Toplevel* toplevel, const std::optional<std::string>& path)
{
    Atom argv[2] = { kNullObjectAtom,
        path ? toplevel->core()->newStringUTF8OrEmpty(path->c_str())->toAtom() : kNullObjectAtom };
    return atomPointer<FileObject>(platformlib::File_new(toplevel, 1, argv));
}

namespace {

// A File of a directory of the application: its path, the directory's
// flag, and the path as its redline.
FileObject* directoryFile(Toplevel* toplevel, const std::string& path, int32_t flag)
{
    FileObject* file = FileObject::make(toplevel, std::nullopt);
    const std::string normal = normalizePath(path);
    file->setFileInfo(normal, flag | FileObject::kProgrammatic, int32_t(normal.size()));
    return file;
}

ApplicationObject* applicationOf(Toplevel* toplevel)
{
    return ApplicationObject::of(static_cast<PlayerToplevel*>(toplevel));
}

} // namespace

FileObject* FileObject::applicationDirectory(Toplevel* toplevel)
{
    ApplicationObject* application = applicationOf(toplevel);
    if (!application)
        return nullptr;
    // Content that runs as it loads asks before the runtime has handed the
    // application object its directory: the runtime's "app:/" names it.
    if (!application->applicationDirectory()) {
        PlayerTvmCore* core = PlayerTvmCore::of(toplevel->core());
        RuntimeServices* services = core ? core->runtimeServices() : nullptr;
        if (String* folder = services ? services->mapUrl(core->newStringLatin1("app:/")) : nullptr)
            application->setApplicationDirectory(make(toplevel, normalizePath(pathText(folder))));
    }
    auto* directory = static_cast<FileObject*>(application->applicationDirectory());
    if (!directory || !directory->path())
        return nullptr;
    return directoryFile(toplevel, *directory->path(), kAppResource);
}

FileObject* FileObject::applicationStorageDirectory(Toplevel* toplevel)
{
    ApplicationObject* application = applicationOf(toplevel);
    String* path = application ? application->applicationStorageDirectory() : nullptr;
    return path ? directoryFile(toplevel, pathText(path), kLocalStore) : nullptr;
}

String* FileObject::getNativePath()
{
    if (!m_path)
        toplevel()->throwIllegalOperationError(kNoPath);
    return core()->newStringUTF8OrEmpty(m_path->c_str());
}

void FileObject::setNativePath(String* value)
{
    if (!value)
        toplevel()->throwArgumentErrorName(kNullParameter, "nativePath");
    const std::string path = pathText(value);
    if (!path.starts_with("/"))
        toplevel()->throwArgumentError(kInvalidParameter);
    setFileInfo(normalizePath(path), kProgrammatic, 0);
}

String* FileObject::getUrl()
{
    if (!m_path)
        toplevel()->throwIllegalOperationError(kNoPath);
    // A File of a directory of the application names its path from there.
    std::string url;
    if (m_flags & (kLocalStore | kAppResource)) {
        const char* scheme = (m_flags & kLocalStore) ? "app-storage:" : "app:";
        FileObject* directory = (m_flags & kLocalStore) ? applicationStorageDirectory(toplevel())
                                                        : applicationDirectory(toplevel());
        if (directory && hasPrefix(*m_path, *directory->path())) {
            url = scheme;
            for (const std::string& step : split(m_path->substr(directory->path()->size())))
                if (!step.empty())
                    url += "/" + encodeComponent(step);
            if (url == scheme)
                url += "/";
            return core()->newStringUTF8OrEmpty(url.c_str());
        }
    }
    url = "file://";
    for (const std::string& step : split(*m_path))
        if (!step.empty())
            url += "/" + encodeComponent(step);
    if (url == "file://")
        url += "/";
    return core()->newStringUTF8OrEmpty(url.c_str());
}

void FileObject::setUrl(String* value)
{
    if (!value)
        toplevel()->throwArgumentErrorName(kNullParameter, "url");
    const std::string url = pathText(value);
    // scheme ":" ["//" authority] path, the query and fragment ignored.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || url.find_first_of("/?#") < colon)
        toplevel()->throwArgumentError(kInvalidParameter);
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    std::string rest = url.substr(colon + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        const size_t end = rest.find('/', 2);
        const std::string authority = rest.substr(2, end == std::string::npos ? std::string::npos : end - 2);
        if (!authority.empty() && authority != "localhost")
            toplevel()->throwArgumentError(kInvalidParameter);
        rest = end == std::string::npos ? std::string() : rest.substr(end);
    }
    if (!rest.starts_with("/"))
        toplevel()->throwArgumentError(kInvalidParameter);
    const std::optional<std::string> path = decodeComponent(rest);
    if (!path)
        toplevel()->throwArgumentError(kInvalidParameter);
    if (scheme == "file") {
        setFileInfo(normalizePath(*path), kProgrammatic, 0);
        return;
    }
    if (scheme != "app" && scheme != "app-storage")
        toplevel()->throwArgumentError(kInvalidParameter);
    FileObject* directory
        = scheme == "app" ? applicationDirectory(toplevel()) : applicationStorageDirectory(toplevel());
    if (!directory)
        toplevel()->throwIllegalOperationError(kNotAvailable);
    // Resolved below the directory: ".." never climbs out of it.
    setFileInfo(
        normalizePath(*directory->path(), split(*path), true), directory->flags(), directory->redline());
}

void FileObject::_setFileInfo(String* path, int32_t flags, int32_t redline)
{
    if (!path)
        toplevel()->throwArgumentErrorName(kNullParameter, "path");
    setFileInfo(pathText(path), flags, redline);
}

FileObject::~FileObject()
{
    // A pending operation reports to no one once its File is gone.
    if (m_pending)
        m_pending->unlinkFile();
}

FileObject* FileObject::withRecord(
    Toplevel* toplevel, const std::string& path, int32_t flags, int32_t redline)
{
    FileObject* file = make(toplevel, std::nullopt);
    file->setFileInfo(path, flags, redline);
    return file;
}

// --- Checks -------------------------------------------------------------------

void FileObject::checkHasPath()
{
    if (!m_path)
        toplevel()->throwIllegalOperationError(kNoPath);
}

FileObject* FileObject::checkArgumentHasPath(Toplevel* toplevel, FileObject* file, const char* name)
{
    if (!file)
        toplevel->throwTypeError(kNullParameter, name);
    file->checkHasPath();
    return file;
}

CTFileManager* FileObject::fileSystem()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    return core && core->player() ? core->player()->getFileSystem() : nullptr;
}

void FileObject::throwLastError(CTFileManager* files)
{
    // A failure that recorded no id is still a failure.
    const int32_t id = files ? files->getLastError() : 0;
    toplevel()->throwIOError(id != 0 ? id : int32_t(kFileIOError));
}

// --- Paths --------------------------------------------------------------------

String* FileObject::getName()
{
    checkHasPath();
    if (*m_path == "/")
        return nullptr;
    return core()->newStringUTF8OrEmpty(m_path->substr(m_path->find_last_of('/') + 1).c_str());
}

FileObject* FileObject::resolveComponents(const std::vector<std::string>& components)
{
    checkHasPath();
    std::string path = normalizePath(*m_path, components);
    int32_t flags = m_flags;
    int32_t redline = m_redline;
    if (redline != 0) {
        const std::string prefix = m_path->substr(0, size_t(redline));
        if (!hasPrefix(path, prefix)) {
            // A protected directory's File stays in it (clamped to the
            // directory itself); any other loses its protection.
            if (flags & (kLocalStore | kAppResource)) {
                path = prefix;
            } else {
                flags = kProgrammatic;
                redline = 0;
            }
        }
    }
    return withRecord(toplevel(), path, flags | kProgrammatic, redline);
}

FileObject* FileObject::getParent()
{
    FileObject* parent = resolveComponents({ ".." });
    return *parent->path() == *m_path ? nullptr : parent;
}

FileObject* FileObject::resolvePath(String* value)
{
    if (!value)
        toplevel()->throwArgumentErrorName(kNullParameter, "path");
    const std::string relative = pathText(value);
    if (relative.starts_with("/"))
        return make(toplevel(), relative);
    return resolveComponents(split(relative));
}

FileObject* FileObject::clone()
{
    return m_path ? withRecord(toplevel(), *m_path, m_flags, m_redline) : make(toplevel(), std::nullopt);
}

// --- Statics ------------------------------------------------------------------

String* FileClass::getSeparator()
{
    return core()->newStringLatin1("/");
}

ArrayObject* FileClass::getRootDirectories()
{
    FileObject::demand(toplevel(), Privilege::Read);
    ArrayObject* roots = arrayClassOf(toplevel())->newArray();
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CTFileManager* files = core && core->player() ? core->player()->getFileSystem() : nullptr;
    if (!files)
        return roots;
    DirectoryEntry entry;
    std::unique_ptr<IOSDirectoryEnumerator> enumerator = files->getRootDirectories(entry);
    if (!enumerator)
        return roots;
    do
        roots->push(FileObject::make(toplevel(), std::string(entry.name.utf8()))->toAtom());
    while (files->findNext(*enumerator, entry));
    files->findClose(std::move(enumerator));
    return roots;
}

namespace {

FileObject* tempItem(ClassClosure* cls, bool directory)
{
    FileObject::demand(cls->toplevel(), Privilege::Write);
    PlayerTvmCore* core = PlayerTvmCore::of(cls->core());
    CTFileManager* files = core && core->player() ? core->player()->getFileSystem() : nullptr;
    VexaFileString path;
    if (!files || !(directory ? files->createTempDirectory(path) : files->createTempFile(path)))
        cls->toplevel()->throwIllegalOperationError(kNotAvailable);
    return FileObject::make(cls->toplevel(), normalizePath(path.utf8()));
}

} // namespace

FileObject* FileClass::createTempFile()
{
    return tempItem(this, false);
}

FileObject* FileClass::createTempDirectory()
{
    return tempItem(this, true);
}

FileObject* FileClass::platformDirectory(bool (CTFileManager::*which)(VexaFileString&))
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    CTFileManager* files = core && core->player() ? core->player()->getFileSystem() : nullptr;
    VexaFileString path;
    if (!files || !(files->*which)(path))
        toplevel()->throwIllegalOperationError(kNotAvailable);
    return FileObject::withRecord(toplevel(), normalizePath(path.utf8()), FileObject::kProgrammatic, 0);
}

FileObject* FileClass::getUserDirectory()
{
    return platformDirectory(&CTFileManager::getUserDirectory);
}

FileObject* FileClass::getDocumentsDirectory()
{
    return platformDirectory(&CTFileManager::getDocumentsDirectory);
}

FileObject* FileClass::getDesktopDirectory()
{
    return platformDirectory(&CTFileManager::getDesktopDirectory);
}

FileObject* FileClass::getCacheDirectory()
{
    return platformDirectory(&CTFileManager::getCachesDirectory);
}

int32_t FileClass::_getFlagsFor(FileObject* file)
{
    if (!file)
        toplevel()->throwTypeError(kNullParameter, "fileReference");
    return file->flags();
}

int32_t FileClass::_getRedlineFor(FileObject* file)
{
    if (!file)
        toplevel()->throwTypeError(kNullParameter, "fileReference");
    return file->redline();
}

String* FileClass::_getNativePathFor(FileObject* file)
{
    return file && file->path() ? core()->newStringUTF8OrEmpty(file->path()->c_str()) : nullptr;
}

String* FileClass::_getNativePath(FileObject* file)
{
    // The file system keeps paths in their own form here.
    return _getNativePathFor(file);
}

void FileClass::_checkAccessFor(FileObject* file)
{
    if (file)
        file->checkReadAccess();
    else
        FileObject::demand(toplevel(), Privilege::Read);
}

void FileClass::_checkPathAccessFor(FileObject* file)
{
    if (!file)
        toplevel()->throwTypeError(kNullParameter, "fileReference");
    file->checkFileObjectAccess();
}

void FileClass::_checkUpdateFor(FileObject* file)
{
    if (!file)
        toplevel()->throwTypeError(kNullParameter, "fileReference");
    file->checkWriteAccess();
}

String* FileClass::initSystemCharset()
{
    const CharsetTable table;
    int codePage = systemCodePage();
    if (!table.nameForCodePage(codePage))
        codePage = 10000;
    const char* name = table.nameForCodePage(codePage);
    if (!name)
        toplevel()->throwIllegalOperationError(kNotAvailable);
    return core()->newStringUTF8OrEmpty(name);
}

String* FileClass::_getAppId()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    return core ? core->getApplicationId() : nullptr;
}

String* FileClass::_getPubId()
{
    PlayerTvmCore* core = PlayerTvmCore::of(this->core());
    return core ? core->getPublisherId() : nullptr;
}

// --- The script half ----------------------------------------------------------

// public function File(path:String = null)
void File_construct(FileObject* self, String* p_path, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    FileObject::demand(self->toplevel(), Privilege::File);
    if (!p_path)
        return;
    if (isUrl(pathText(p_path)))
        self->setUrl(p_path);
    else
        self->setNativePath(p_path);
}

// public static function get applicationDirectory():File
FileObject* File_get_applicationDirectory(FileClass*, MethodEnv* env)
{
    BodyScope s(env);
    FileObject* file = FileObject::applicationDirectory(s.toplevel());
    if (!file)
        s.toplevel()->throwTypeError(kNullParameter, "fileReference");
    return file;
}

// public static function get applicationStorageDirectory():File
FileObject* File_get_applicationStorageDirectory(FileClass*, MethodEnv* env)
{
    BodyScope s(env);
    FileObject* file = FileObject::applicationStorageDirectory(s.toplevel());
    if (!file)
        s.toplevel()->throwIllegalOperationError(kNotAvailable);
    // The directory is made on the application's first read (a later one
    // leaves a removed directory removed).
    ApplicationObject* application = applicationOf(s.toplevel());
    PlayerTvmCore* core = PlayerTvmCore::of(s.core());
    CTFileManager* files = core && core->player() ? core->player()->getFileSystem() : nullptr;
    if (files && application->takeFirstStorageRead())
        files->createDirectory(VexaFileString(file->path()->c_str()));
    return file;
}

// public static function get lineEnding():String
String* File_get_lineEnding(FileClass* self, MethodEnv*)
{
    return self->core()->internStringLatin1("\n");
}

// public static function get systemCharset():String
String* File_get_systemCharset(FileClass* self, MethodEnv* env)
{
    BodyScope s(env);
    self->_checkAccessFor(nullptr);
    return self->initSystemCharset();
}

namespace {

// A native path's steps; the empty path has none, and the root only its
// leading empty step (else nothing would lie below the root).
std::vector<std::string> stepsOf(const std::string& path)
{
    std::vector<std::string> parts = split(path);
    if (parts.size() == 1 && parts[0].empty())
        parts.clear();
    if (parts.size() == 2 && parts[0].empty() && parts[1].empty())
        parts.pop_back();
    return parts;
}

} // namespace

std::optional<std::string> filepaths::relativePath(
    const std::string& from, int32_t fromFlags, const std::string& to, int32_t toFlags, bool useDotDot)
{
    // A storage or application File and any other have no path between.
    if ((fromFlags ^ toFlags) & (FileObject::kLocalStore | FileObject::kAppResource))
        return std::nullopt;
    const std::vector<std::string> a = stepsOf(from);
    const std::vector<std::string> b = stepsOf(to);
    if (!useDotDot && b.size() < a.size())
        return std::nullopt;
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::string out;
    auto add = [&out](const std::string& step) { out += (out.empty() ? "" : "/") + step; };
    if (useDotDot) {
        // Different mounted volumes share no path either.
        if (i == 0 || (i <= 2 && a.size() > 1 && a[0].empty() && (a[1] == "mnt" || a[1] == "Volumes")))
            return std::nullopt;
        for (size_t k = i; k < a.size(); ++k)
            add("..");
    } else if (i != a.size()) {
        return std::nullopt;
    }
    for (size_t k = i; k < b.size(); ++k)
        add(b[k]);
    return out;
}

// public function getRelativePath(ref:File, useDotDot:Boolean = false):String
String* File_getRelativePath(FileObject* self, FileObject* p_ref, bool p_useDotDot, MethodEnv* env)
{
    BodyScope s(env);
    if (!p_ref)
        s.toplevel()->throwArgumentErrorName(kNullParameter, "ref");
    self->checkReadAccess();
    p_ref->checkReadAccess();
    const std::optional<std::string> path
        = relativePath(*self->path(), self->flags(), *p_ref->path(), p_ref->flags(), p_useDotDot);
    return path ? s.core()->newStringUTF8OrEmpty(path->c_str()) : nullptr;
}

// public function openWithDefaultApplication():void
void File_openWithDefaultApplication(FileObject* self, MethodEnv* env)
{
    BodyScope s(env);
    // A File inside the application's own directory is refused before any
    // other check.
    FileObject* application = FileObject::applicationDirectory(s.toplevel());
    if (self->path() && application && hasPrefix(*self->path(), *application->path()))
        s.toplevel()->throwIllegalOperationError(kFileBadPathName);
    self->checkReadAccess();
    if (self->_isBlackListed())
        s.toplevel()->throwIllegalOperationError(kFileAccessDenied);
    if (!self->getExists())
        s.toplevel()->throwIOError(kFileDoesNotExist);
    self->_openWithDefaultApplication();
}

// public function get downloaded():Boolean
bool File_get_downloaded(FileObject* self, MethodEnv* env)
{
    BodyScope s(env);
    self->checkReadAccess();
    return self->_getDownloadedStatus();
}

// public function set downloaded(value:Boolean):void
void File_set_downloaded(FileObject* self, bool p_value, MethodEnv* env)
{
    BodyScope s(env);
    self->checkReadAccess();
    self->_setDownloadedStatus(p_value);
}

} // namespace tvmplus
