// platform/ios/VexaFileString.h
//
// VexaFileString: a path record of the host's file layer, held as UTF-8.
// Components are joined with exactly one '/'. An empty record names no file:
// every file operation on it fails.
#pragma once

#include <string>

class VexaFileString {
public:
    VexaFileString() = default;
    explicit VexaFileString(const char* utf8)
        : m_utf8(utf8 ? utf8 : "")
    {
    }

    const char* getUtf8() const { return m_utf8.c_str(); }
    const std::string& utf8() const { return m_utf8; }
    bool isEmpty() const { return m_utf8.empty(); }
    void clear() { m_utf8.clear(); }
    void set(const char* utf8) { m_utf8 = utf8 ? utf8 : ""; }

    // Appends component after one '/'; slashes at the component's start and
    // the path's end are not doubled. A null or empty component appends
    // nothing.
    void appendComponent(const char* component);
    // The path without its last component; empty when it has none ("a" or
    // "/").
    VexaFileString parentPath() const;
    // The last component ("" for an empty path).
    std::string lastComponent() const;

    bool operator==(const VexaFileString& other) const { return m_utf8 == other.m_utf8; }

private:
    std::string m_utf8;
};
