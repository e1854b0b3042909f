// player/sharedobjects/SharedObjectNames.cpp: the text rules of
// store paths (names, escaping, splitting, the long-path hash).
#include "player/sharedobjects/SharedObjectStore.h"

#include <cstdio>

namespace tvmplus::SharedObjectStore {

namespace {

// Checks names and rewrites text into the forms store paths use. The functions work on their
// arguments alone and touch no disk. Outside a bracketed host a valid name holds no '#', which
// leaves that character free as the mark that sanitizeName, escapeHighBytes, splitComponent and
// hashLongPath put into their results. Case is folded for ASCII letters only, through lowerAscii.
constexpr std::string_view kForbidden = "~&\\;:\"',<>? #";

char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The length of a leading bracketed host ("[...]"), 0 without one.
size_t bracketedHostLength(std::string_view name)
{
    if (name.empty() || name[0] != '[')
        return 0;
    const size_t close = name.find(']');
    return close == std::string_view::npos ? 0 : close + 1;
}

std::string splitComponent(std::string_view component)
{
    if (component.size() <= kMaxComponent)
        return std::string(component);
    // The last kMaxComponent characters stay whole and what precedes them is cut into folders
    // ending in '#'. The odd-sized piece comes first: a head of 70 gives pieces of 10, 30 and 30.
    const size_t headLength = component.size() - kMaxComponent;
    std::string out;
    size_t first = headLength % 30;
    // A head of exactly 60 has remainder 0 and must start with a full 30, or the first folder
    // would be a bare '#'.
    if (first == 0)
        first = 30;
    out.append(component.substr(0, first)).append("#/");
    for (size_t at = first; at < headLength; at += 30)
        out.append(component.substr(at, 30)).append("#/");
    out.append(component.substr(headLength));
    return out;
}

} // namespace

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerAscii(text[i]) != lowerAscii(prefix[i]))
            return false;
    return true;
}

bool isValidName(std::string_view name)
{
    // The host is skipped because its colons are forbidden elsewhere: "[::1]/a" passes, while
    // "[::1]" alone leaves nothing and fails.
    name.remove_prefix(bracketedHostLength(name));
    if (name.empty())
        return false;
    // The cast keeps bytes from 0x80 up, negative where char is signed, from counting as control
    // characters.
    for (char c : name)
        if (uint8_t(c) < 0x20 || kForbidden.find(c) != std::string_view::npos)
            return false;
    if (name.find("//") != std::string_view::npos)
        return false;
    // Only a whole ".." step is refused: "a/../b" fails, "a../b" passes.
    for (size_t at = name.find("../"); at != std::string_view::npos; at = name.find("../", at + 1))
        if (at == 0 || name[at - 1] == '/')
            return false;
    return true;
}

std::string sanitizeName(std::string_view name)
{
    const size_t host = bracketedHostLength(name);
    std::string out(name.substr(0, host));
    for (char& c : out)
        if (c == ':')
            c = '_';
    std::string_view rest = name.substr(host);
    if (host == 0) {
        // Removing one prefix can uncover another, so this repeats until neither fits: "/.//a"
        // becomes "a". After a host the slash stays, since it separates the two.
        for (;;) {
            if (rest.starts_with("/"))
                rest.remove_prefix(1);
            else if (rest.starts_with("./"))
                rest.remove_prefix(2);
            else
                break;
        }
    }
    out.append(rest);
    // The mark depends on the slashes left after trimming: "/a" gives "a", "/a/b" gives "#a/b" and
    // "[::1]/a" gives "#[__1]/a".
    if (out.find('/') != std::string::npos)
        out.insert(out.begin(), '#');
    return out;
}

std::string escapeHighBytes(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const uint8_t byte = uint8_t(c);
        if (byte < 0x80) {
            out.push_back(c);
            continue;
        }
        // Each high byte becomes three ASCII characters, its two hex digits around a '#': 0xC3
        // gives "C#3".
        out.push_back(kHex[byte >> 4]);
        out.push_back('#');
        out.push_back(kHex[byte & 15]);
    }
    return out;
}

std::string splitLongComponents(std::string_view path)
{
    std::string out;
    size_t start = 0;
    for (;;) {
        const size_t slash = path.find('/', start);
        // For the last component slash is npos; the count is then huge and substr stops at the end
        // of the text.
        out.append(splitComponent(path.substr(start, slash - start)));
        if (slash == std::string_view::npos)
            return out;
        out.push_back('/');
        start = slash + 1;
    }
}

std::string hashLongPath(std::string_view text)
{
    uint32_t lane1 = 0;
    uint32_t lane2 = 0;
    for (char c : text) {
        const uint32_t byte = uint8_t(lowerAscii(c));
        // Each lane is rotated left, by 5 and by 6 bits, before the folded byte is added, so order
        // matters but ASCII case does not. "ab" and "AB" both give 0xC82 and 0x18A2, hence
        // "##00000C82000018A2".
        lane1 = ((lane1 << 5) | (lane1 >> 27)) + byte;
        lane2 = ((lane2 << 6) | (lane2 >> 26)) + byte;
    }
    char out[2 + 16 + 1];
    std::snprintf(out, sizeof out, "##%08X%08X", lane1, lane2);
    return out;
}

void appendPathPiece(std::string& text, std::string_view piece)
{
    if (!text.empty() && text.back() != '/')
        text.push_back('/');
    // At most two leading slashes go, so "a" with "//b" gives "a/b" but with "///b" gives "a//b".
    for (int i = 0; i < 2 && piece.starts_with("/"); ++i)
        piece.remove_prefix(1);
    text.append(piece);
}

bool isPathPrefix(std::string_view prefix, std::string_view path)
{
    // Slashes on both ends make the comparison stop at whole components: "/game" is a prefix of
    // "/Game/level" but not of "/games". An empty text becomes "/", a prefix of every path.
    auto framed = [](std::string_view text) {
        std::string out;
        if (!text.starts_with("/"))
            out.push_back('/');
        for (char c : text)
            out.push_back(lowerAscii(c));
        if (out.back() != '/')
            out.push_back('/');
        return out;
    };
    return framed(path).starts_with(framed(prefix));
}

bool isParentStepFree(std::string_view path)
{
    // Every written form of '.' becomes one before the steps are counted.
    static const std::string_view kDotForms[]
        = { "%2e", "%2E", "%u002e", "%U002E", "%u002E", "%c0%ae", "%C0%AE", "%c0%AE", "%C0%ae" };
    std::string plain;
    for (size_t at = 0; at < path.size();) {
        bool matched = false;
        for (std::string_view form : kDotForms) {
            if (path.substr(at).starts_with(form)) {
                plain.push_back('.');
                at += form.size();
                matched = true;
                break;
            }
        }
        if (!matched)
            plain.push_back(path[at++]);
    }
    // Steps that climb back within the path are allowed: "a/../b" goes 1, 0, 1 and passes.
    // "a/../../b" reaches -1 and fails at once, since later folders cannot make up for having left
    // the start.
    int64_t depth = 0;
    size_t start = 0;
    for (;;) {
        const size_t slash = plain.find('/', start);
        const std::string_view step = std::string_view(plain).substr(start, slash - start);
        if (step == "..") {
            if (--depth < 0)
                return false;
        } else if (!step.empty() && step != ".") {
            ++depth;
        }
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

const char* extensionFor(bool remote, bool secure)
{
    static const char* const kExtensions[2][2] = { { ".sol", ".ssl" }, { ".sor", ".ssr" } };
    // The flags serve as indexes, false as 0 and true as 1, so the rows must stay local then
    // remote and the columns plain then secure.
    return kExtensions[remote][secure];
}

} // namespace tvmplus::SharedObjectStore
