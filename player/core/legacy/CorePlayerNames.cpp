// player/core/legacy/CorePlayerNames.cpp: the clip property names, level
// names held in strings, and the canonical form of the variable paths that
// text fields bind to.
#include "player/core/CorePlayer.h"
#include "player/core/StringHashTable.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "text/classic/base/BoundVariableLink.h"

#include <array>
#include <string>
#include <vector>

namespace {

// The position is the property's index: "_x" is 0 and "_ymouse" is 21. The index constants in
// CorePlayerProperties.cpp rely on this order. The names must stay lower case, because
// propertyIndexOf lowers only the name it is asked about.
constexpr std::array<const char*, 22> kPropertyNames
    = { "_x", "_y", "_xscale", "_yscale", "_currentframe", "_totalframes", "_alpha", "_visible", "_width",
          "_height", "_rotation", "_target", "_framesloaded", "_name", "_droptarget", "_url", "_highquality",
          "_focusrect", "_soundbuftime", "_quality", "_xmouse", "_ymouse" };

constexpr int32_t kGlobalLevel = 15999;
constexpr size_t kMaxPathNames = 256;
// Longer components are cut to this many characters; the rest is read and dropped.
constexpr size_t kMaxComponent = 127;

// The units after a "_vexa" or "_level" prefix; null when there is none.
const char16_t* afterLevelPrefix16(const char16_t* units, bool caseSensitive)
{
    for (const char* prefix : { "_vexa", "_level" }) {
        const char16_t* rest = caseSensitive ? VexaString::stripPrefix16(units, prefix)
                                             : VexaString::stripPrefixNoCase16(units, prefix);
        if (rest)
            return rest;
    }
    return nullptr;
}

const char* afterLevelPrefix(const char* text, bool caseSensitive)
{
    for (const char* prefix : { "_vexa", "_level" }) {
        const char* rest = caseSensitive ? VexaString::stripPrefix(text, prefix)
                                         : VexaString::stripPrefixNoCase(text, prefix);
        if (rest)
            return rest;
    }
    return nullptr;
}

} // namespace

// Null for an index outside the table. The sign is tested first because a negative index would
// turn into a huge size_t.
const char* CorePlayer::propertyNameByIndex(int32_t index)
{
    return index >= 0 && size_t(index) < kPropertyNames.size() ? kPropertyNames[size_t(index)] : nullptr;
}

// Returns the number after the prefix, or -1 when the value is not a level name. The lenient form
// hands whatever follows the prefix to the integer conversion; the strict form checks its shape
// first.
int32_t CorePlayer::parseLevelName16(ScriptAtom value, bool lenient) const
{
    value = value.resolved();
    // Both tests must pass before stringValue() is followed below.
    if (!value.isText() || value.word < 8)
        return -1;
    const char16_t* rest = afterLevelPrefix16(value.stringValue()->getChars(), isCaseSensitive());
    if (!rest)
        return -1;
    if (lenient)
        return VexaString::toInteger16(rest);
    // Strict: an optional '-', digits with at most one '.', then the end or a
    // '/' that ends the text.
    const char16_t* p = rest;
    if (*p == u'-')
        ++p;
    bool point = false;
    for (; *p; ++p) {
        if (*p >= u'0' && *p <= u'9')
            continue;
        if (*p == u'.') {
            if (point)
                return -1;
            point = true;
            continue;
        }
        break;
    }
    // "_level12" and "_level12/" pass, "_level12/a" gives -1: the scan stops at the slash, and
    // something follows it.
    if (*p && !(*p == u'/' && p[1] == 0))
        return -1;
    return VexaString::toInteger16(rest);
}

// The byte-text twin of parseLevelName16, with the same strict shape; null text gives -1. The two
// must change together, or a name would parse differently depending on how it is stored.
int32_t CorePlayer::parseLevelName(const char* text, bool lenient) const
{
    const char* rest = text ? afterLevelPrefix(text, isCaseSensitive()) : nullptr;
    if (!rest)
        return -1;
    if (lenient)
        return VexaString::toInteger(rest);
    const char* p = rest;
    if (*p == '-')
        ++p;
    bool point = false;
    for (; *p; ++p) {
        if (*p >= '0' && *p <= '9')
            continue;
        if (*p == '.' && !point) {
            point = true;
            continue;
        }
        if (*p == '.')
            return -1;
        break;
    }
    if (*p && !(*p == '/' && p[1] == 0))
        return -1;
    return VexaString::toInteger(rest);
}

// Gives one spelling for each variable, so that fields bound through different paths can share a
// registry key. From clip "/a" on level 0, the paths "b", "/a/b" and "_root.a.b" all give
// "_level0/a:b".
std::string CorePlayer::canonicalVariablePath(ScriptThread* movie, const char* path)
{
    // The start: the movie's level and the chain of clip names from its root.
    int32_t level = movie ? clipLevel(movie) : 0;
    std::vector<std::string> names;
    if (movie) {
        const std::string start = getTargetPath(movie, '/');
        size_t i = 0;
        while (i < start.size() && names.size() < kMaxPathNames) {
            const size_t end = start.find('/', i);
            const std::string name = start.substr(i, end == std::string::npos ? std::string::npos : end - i);
            // A target path outside level 0 starts with its level's name;
            // the level is already taken from the clip.
            const bool levelName = i == 0 && parseLevelName(name.c_str(), true) >= 0;
            // A leading slash yields an empty first name, which is dropped here.
            if (!name.empty() && !levelName)
                names.push_back(name);
            if (end == std::string::npos)
                break;
            i = end + 1;
        }
    }
    const bool dotted = true; // the running context's slash-only mode is the older generation's
    // Below version 6 "_global" is an ordinary name.
    const bool globals = (movie ? clipMovieVersion(movie) : currentQMVVersion()) >= 6;
    const std::string text = path ? path : "";
    size_t i = 0;
    if (!text.empty() && text[0] == '/') {
        // A leading slash goes back to the root of the current level; the level itself stays.
        names.clear();
        ++i;
    }
    bool first = true;
    auto isSeparator = [&](size_t at) {
        const char c = text[at];
        // A colon directly before a slash belongs to the name: "a:/b" splits into "a:" and "b".
        return c == '/' || (c == ':' && (at + 1 >= text.size() || text[at + 1] != '/'))
            || (dotted && c == '.');
    };
    while (i < text.size()) {
        // Tested before the separators, which would otherwise skip both dots. From names a, b the
        // path "../x" drops b and adds x, giving a, x. At the root there is nothing to drop and
        // the step is ignored.
        if (dotted && text.compare(i, 2, "..") == 0) {
            if (!names.empty())
                names.pop_back();
            i += 2;
            first = false;
            continue;
        }
        if (isSeparator(i)) {
            ++i;
            continue;
        }
        std::string component;
        while (i < text.size() && !isSeparator(i)) {
            if (component.size() < kMaxComponent)
                component += text[i];
            ++i;
        }
        if (dotted && component == "_root") {
            names.clear();
        } else if (globals && component == "_global") {
            level = kGlobalLevel;
            names.clear();
        } else if ((dotted && component == "_parent") || component == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (first && parseLevelName(component.c_str(), true) >= 0) {
            // A level name counts only as the first component; further on, "_level3" is taken as a
            // clip or variable name.
            level = parseLevelName(component.c_str(), true);
            names.clear();
        } else if (names.size() < kMaxPathNames) {
            names.push_back(component);
        }
        first = false;
    }
    std::string result = level == kGlobalLevel ? "_global" : "_level" + std::to_string(level);
    // The last name is the variable and follows a colon, those before it follow slashes. A single
    // name b gives "_level0:b", and no names give just "_level0".
    for (size_t k = 0; k < names.size(); ++k)
        result += (k + 1 == names.size() ? ":" : "/") + names[k];
    return result;
}

// The registry maps a path to the head of a chain linked through nextBound, and the new field goes
// in front: after A and then B, the chain is B, A. The field must not be in a chain already, since
// its link is overwritten.
void CorePlayer::bindVariable(StringHashTable& registry, const char* path, BoundVariableLink* field)
{
    void* head = nullptr;
    registry.lookup(path, &head);
    field->nextBound = static_cast<BoundVariableLink*>(head);
    registry.insert(VexaString::duplicateCString(path), field);
}

// A path or field that is not registered leaves everything as it was.
void CorePlayer::unbindVariable(StringHashTable& registry, const char* path, BoundVariableLink* field)
{
    void* head = nullptr;
    if (!registry.lookup(path, &head))
        return;
    if (head == field) {
        // The next field becomes the head; when there is none, the path leaves the registry, so no
        // key is left without a field.
        if (field->nextBound)
            registry.insert(VexaString::duplicateCString(path), field->nextBound);
        else
            registry.remove(path);
        field->nextBound = nullptr;
        return;
    }
    for (auto* each = static_cast<BoundVariableLink*>(head); each; each = each->nextBound) {
        // Looks for the predecessor, as the chain has no back links. Removing A from B, A sets B's
        // link to null.
        if (each->nextBound == field) {
            each->nextBound = field->nextBound;
            field->nextBound = nullptr;
            return;
        }
    }
}
