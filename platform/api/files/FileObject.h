// platform/api/files/FileObject.h
//
// FileObject: the native half of vexa.filesystem.File, as far as the
// application's own folders need it. Each File has a record: a path (none
// until one is set), its flags and its redline, the length of the path
// prefix relative resolution may not climb above. A File of the
// application's directory carries kAppResource, one of its storage
// directory kLocalStore; their URLs are "app:" and "app-storage:" URLs
// relative to that directory, any other File's a "file:" URL.
//
// Paths are always absolute and normalised: no empty, "." or ".." steps,
// "/" for the root. Every change of the record is one setFileInfo at the
// end of a successful step, so a refused path leaves the File as it was.
#pragma once

#include "player/events/natives/EventDispatcherObject.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tvmplus {

class FileObject : public EventDispatcherObject {
public:
    // The record's flags. Every record carries kUpload and kProgrammatic.
    static constexpr int32_t kUpload = 1;
    static constexpr int32_t kProgrammatic = 8;
    static constexpr int32_t kLocalStore = 16;
    static constexpr int32_t kTemp = 32;
    static constexpr int32_t kAppResource = 64;

    FileObject(VTable* vtable, ScriptObject* delegate)
        : EventDispatcherObject(vtable, delegate)
    {
    }

    const std::optional<std::string>& path() const { return m_path; }
    int32_t flags() const { return m_flags; }
    int32_t redline() const { return m_redline; }
    // Resets the record for path (flags with 0x0F added).
    void setFileInfo(const std::string& path, int32_t flags, int32_t redline);
    // A new File of toplevel for path (none: a File without path).
    static FileObject* make(Toplevel* toplevel, const std::optional<std::string>& path);
    // A new File of the application's directory (kAppResource) or its
    // storage directory (kLocalStore); null where the binding has none.
    static FileObject* applicationDirectory(Toplevel* toplevel);
    static FileObject* applicationStorageDirectory(Toplevel* toplevel);

    // --- Natives (declaration order) ----------------------------------------------
    // IllegalOperationError 2037 for a File without path.
    String* getNativePath();
    // ArgumentError 2007 for null, 2004 for an empty or relative path; the
    // directory flags and the redline are dropped.
    void setNativePath(String* value);
    String* getUrl();
    // ArgumentError 2004 for a URL without a scheme, with an authority
    // other than "localhost", without a path from "/" or of another scheme
    // than "file", "app" and "app-storage".
    void setUrl(String* value);
    void _setFileInfo(String* path, int32_t flags, int32_t redline);

private:
    std::optional<std::string> m_path;
    int32_t m_flags = 0;
    int32_t m_redline = 0;
};

class FileClass final : public ClassClosure {
public:
    explicit FileClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
    using InstanceType = FileObject;
};

namespace filepaths {

// base's steps, then components', as absolute path: "" and "." skipped,
// ".." taking the last step back; with keepBase components never take a
// step of base back.
std::string normalizePath(
    const std::string& base, const std::vector<std::string>& components = {}, bool keepBase = false);
// Whether text starts with prefix (written in lower case) in any case.
bool startsWithIgnoringCase(const std::string& text, const char* prefix);
// Whether text starts with "file:", "app:" or "app-storage:" (any case).
bool isUrl(const std::string& text);
// Percent-escapes what a URL component may not hold as it stands (its
// UTF-8 bytes); decodes such escapes back, none for a broken escape.
std::string encodeComponent(const std::string& text);
std::optional<std::string> decodeComponent(const std::string& text);

} // namespace filepaths

} // namespace tvmplus
