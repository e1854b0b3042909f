// platform/ios/VexaFileString.h
//
// VexaFileString: a path of the host's file layer, held in up to three
// forms: UTF-8, the platform's multibyte code page (native) and UTF-16.
// One form is primary (UTF-8 unless the path was given in native form);
// the others are converted from it when first asked for and kept until the
// text changes. Every operation that sets the text drops all three forms.
// An empty path names no file: every file operation on it fails.
#pragma once

#include <string>

class VexaFileString {
public:
    VexaFileString() = default;
    explicit VexaFileString(const char* utf8) { setUtf8(utf8); }

    // Null or "" gives the empty path; the UTF-8 form becomes primary.
    void setUtf8(const char* utf8);
    void set(const char* utf8) { setUtf8(utf8); }
    void setUtf16(const char16_t* text);
    // The text in the current primary form (native text when the native
    // form is primary).
    void setPrimary(const char* text);
    // The path in native form, which becomes primary.
    void setNative(const char* native);
    void reset() { setUtf8(""); }
    void clear() { setUtf8(""); }

    // Never null: a native path that converts to nothing reads as "".
    const char* getUtf8() const;
    const std::string& utf8() const;
    const char* getNative() const;
    const char16_t* getUtf16() const;
    bool isUtf8Primary() const { return m_utf8Primary; }

    bool isEmpty() const { return primary().empty(); }
    bool equals(const VexaFileString& other) const { return utf8() == other.utf8(); }
    bool operator==(const VexaFileString& other) const { return equals(other); }

    // For a character above 0: appends it when the path is empty or does
    // not end with it, and answers whether it did.
    bool ensureTrailing(char character);
    // This path followed (or preceded) by the other, joined in this path's
    // primary form; the primary form stays.
    void append(const VexaFileString& other);
    void prepend(const VexaFileString& other);
    // ensureTrailing('/') and the component ("" gives "/b" for "b"); slashes
    // at the component's start are not doubled. Null or "" appends nothing.
    void appendComponent(const char* component);
    void appendComponent(const VexaFileString& component) { appendComponent(component.getUtf8()); }
    // At the last '/' of the primary form: this path keeps what is before
    // it and last (when given) gets what follows, true. Without a '/',
    // false and nothing changes but last, which gets a copy of this path.
    bool splitLast(VexaFileString* last = nullptr);

    // The path without its last component; empty when it has none ("a" or
    // "/").
    VexaFileString parentPath() const;
    // The last component ("" for an empty path).
    std::string lastComponent() const;

private:
    const std::string& primary() const { return m_utf8Primary ? m_utf8 : m_native; }
    std::string& primaryText() { return m_utf8Primary ? m_utf8 : m_native; }
    void dropConversions();

    bool m_utf8Primary = true;
    // The primary form is always present; the others are caches.
    mutable std::string m_utf8;
    mutable std::string m_native;
    mutable std::u16string m_utf16;
    mutable bool m_hasUtf8 = true;
    mutable bool m_hasNative = false;
    mutable bool m_hasUtf16 = false;
};
