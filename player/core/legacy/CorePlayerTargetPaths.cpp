// player/core/legacy/CorePlayerTargetPaths.cpp: target paths of the older
// script generation ("_root.menu.button", "/menu/button", "_level2",
// '../clip', "_global.settings"), the canonical path text of a clip, the
// level chain and the clip objects.
//
// A path walks display nodes while it names clips (clip mode) and legacy
// objects once a segment names a property (object mode). Every failure
// yields null; the one message is the notice for a step onto a primitive.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A longer run of characters is cut at this length, and what follows is read as the next segment.
constexpr size_t kMaxSegment = 127;
// Bounds the climb in buildTargetPathOfNode; the nodes nearest the clip are the ones collected.
constexpr size_t kMaxPathNodes = 256;

const char kPrimitiveStepNotice[]
    = "Parameters of primitive types are no longer coerced into the required type - Object.\n";

// Reads length bytes from both texts, so callers compare the lengths first. Bytes outside A to Z
// must match exactly, which leaves accented letters in UTF-8 case-sensitive.
bool asciiEqualNoCase(const char* a, const char* b, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        char ca = a[i];
        char cb = b[i];
        if (ca >= 'A' && ca <= 'Z')
            ca = char(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = char(cb - 'A' + 'a');
        if (ca != cb)
            return false;
    }
    return true;
}

// Child kinds a path segment may name.
bool isPathChildKind(int kind)
{
    // A child of another kind is passed over even when its name matches, and resolveTargetPath
    // then tries the segment as a property name.
    return kind == CharacterDefinition::kButton || kind == CharacterDefinition::kSprite
        || kind == CharacterDefinition::kEditText || kind == CharacterDefinition::kLoadedMovieRoot;
}

} // namespace

// --- Running-code attributes ----------------------------------------------------------------

int CorePlayer::runningVersion() const
{
    // Without an action context the newest rules apply: every threshold passes.
    if (m_currentContextRecord && m_currentContextRecord->version)
        return m_currentContextRecord->version;
    // A context record whose version is 0 ends here too, so callers never see 0.
    return 255;
}

// False without a running context, in line with runningVersion. When true, resolveTargetPath takes
// dots as plain characters and gives _root and _parent no special meaning; ".." still names the
// parent.
bool CorePlayer::oldestRules() const
{
    return m_currentContextRecord && (m_currentContextRecord->flags & ActionContext::kOldestRules);
}

bool CorePlayer::isVersion8Context()
{
    return runningVersion() >= 8 || ScriptPlayer::hasVersion8Ancestor(m_rootMovie.get());
}

bool CorePlayer::nameIs(const char* segment, size_t length, const char* name) const
{
    // The length test comes first because both comparisons read length bytes of name.
    if (std::strlen(name) != length)
        return false;
    return isCaseSensitive() ? std::memcmp(segment, name, length) == 0
                             : asciiEqualNoCase(segment, name, length);
}

// A node without a text name matches nothing. The comparison is made on UTF-8 bytes, the form in
// which path segments arrive.
bool CorePlayer::nodeNameEquals(const SObject* node, const char* text, size_t length) const
{
    if (!node->hasTextName())
        return false;
    const std::string_view name = node->name().stringValue()->utf8();
    if (name.size() != length)
        return false;
    return isCaseSensitive() ? std::memcmp(name.data(), text, length) == 0
                             : asciiEqualNoCase(name.data(), text, length);
}

// --- The clip virtuals' own forms -----------------------------------------------------------

LegacyScriptObject* CorePlayer::clipScriptObject(ScriptThread* thread)
{
    return thread ? thread->scriptObject() : nullptr;
}

void CorePlayer::setClipScriptObject(ScriptThread* thread, LegacyScriptObject* object)
{
    if (thread)
        thread->setScriptObject(object);
}

// Reads the movie's script object without creating one. The running context stands in when there
// is no movie or no object yet; an object that has no context gives null instead.
SecurityContext* CorePlayer::clipRootSecurityContext(ScriptThread* thread)
{
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    LegacyScriptObject* root = movie ? clipScriptObject(movie) : nullptr;
    return root ? root->getSecurityContextPtr() : m_currentContext;
}

int CorePlayer::clipMovieVersion(ScriptThread* thread)
{
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return movie ? movie->version() : 0;
}

int32_t CorePlayer::clipLevel(ScriptThread* thread)
{
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return movie ? movie->levelNumber() : 0;
}

int CorePlayer::clipCharacterType(ScriptThread* thread)
{
    // A root without a character (a level's) counts as a loaded movie's.
    SObject* node = thread ? thread->rootObject() : nullptr;
    return node && node->character() ? node->characterType() : CharacterDefinition::kLoadedMovieRoot;
}

std::string CorePlayer::getTargetPath(ScriptThread* thread, char separator)
{
    VexaString path;
    // Failure gives the empty string, which a path that was built never is.
    if (!buildTargetPath(path, thread, separator, 0))
        return std::string();
    return std::string(path.c_str());
}

LegacyScriptObject* CorePlayer::resolveTargetPath(const std::string& path)
{
    LegacyScriptObject* root = clipObject(m_rootMovie.get());
    return root ? resolveTargetPath(root, path.c_str(), 0) : nullptr;
}

// --- Clip objects ---------------------------------------------------------------------------

LegacyScriptObject* CorePlayer::clipObject(SObject* node)
{
    return node && node->thread() ? clipObject(node->thread()) : nullptr;
}

// Makes the clip's object on first use and hands out the same one afterwards, so asking for a
// clip's object can allocate.
LegacyScriptObject* CorePlayer::clipObject(ScriptThread* thread)
{
    if (!thread)
        return nullptr;
    LegacyScriptObject* object = clipScriptObject(thread);
    if (!object) {
        object = LegacyScriptObject::create(this, 4);
        object->initAsClipObject(thread, this);
        // A movie's own root takes the movie's sandbox: made while no
        // code runs, it would otherwise have none, and nothing of its
        // movie could reach it.
        ScriptPlayer* movie = thread->movie();
        SecurityContext* own = movie == thread ? movie->securityContext() : nullptr;
        // Stored before the context is chosen: for a movie's own root without a sandbox,
        // clipRootSecurityContext looks up this very object and returns the context it already
        // carries, not the running one.
        setClipScriptObject(thread, object);
        object->setSecurityContext(own ? own : clipRootSecurityContext(thread));
    }
    return object;
}

// --- Code root and levels -------------------------------------------------------------------

SObject* CorePlayer::getCodeRoot(SObject** top, SecurityContext* context)
{
    // The context is the one given, else the running one, else that of level 0's object if it has
    // been made. With none of them there may be no code root, and callers have to cope with null.
    if (!context)
        context = m_currentContext;
    if (!context) {
        LegacyScriptObject* root = m_rootMovie ? clipScriptObject(m_rootMovie.get()) : nullptr;
        context = root ? root->getSecurityContextPtr() : nullptr;
    }
    SObject* codeRoot = securityContextRoot(context);
    // The code root's parent is the node under which ascendToLevelRoot stops climbing.
    if (top)
        *top = codeRoot ? codeRoot->parent() : nullptr;
    return codeRoot;
}

SObject* CorePlayer::getCodeRootNode(bool fallback, SecurityContext* context)
{
    SObject* codeRoot = getCodeRoot(nullptr, context);
    if (!codeRoot && fallback && m_rootMovie)
        codeRoot = m_rootMovie->rootObject();
    return codeRoot;
}

bool CorePlayer::isLevelRoot(const SObject* node) const
{
    ScriptThread* thread = node ? node->thread() : nullptr;
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    // The thread has to be the movie itself and the node its root. The last test looks the number
    // up in the chain, so a movie that has a level number but is not linked there does not count.
    return movie && movie == thread && movie->rootObject() == node
        && levelMovie(movie->levelNumber()) == movie;
}

ScriptPlayer* CorePlayer::levelMovie(int32_t level) const
{
    // The chain is not sorted by number, because new levels go in right behind level 0, so the
    // walk cannot stop early at a greater number.
    for (ScriptPlayer* movie = m_rootMovie.get(); movie; movie = movie->nextLevel())
        if (movie->levelNumber() == level)
            return movie;
    return nullptr;
}

ScriptPlayer* CorePlayer::getOrCreateLevel(int32_t level, bool force, bool keep)
{
    // Levels above kProtectedLevels are refused unless the caller forces them.
    if (level < 0 || (level > kProtectedLevels && !force))
        return nullptr;
    // New content for level 0 replaces the whole player state, so every level is cleared first.
    // The m_resetting test keeps a call made during a reset from starting another one.
    if (level == 0 && !keep && !m_resetting && m_rootMovie->hasContent())
        resetPlayer(false);
    if (ScriptPlayer* existing = levelMovie(level)) {
        // A load into a level replaces its content: the movie is unloaded and
        // its root keeps only what the new content places.
        if (!keep && (level != 0 || existing->hasContent())) {
            existing->reset();
            if (SObject* root = existing->rootObject()) {
                // The first child is read again on each turn because removing it changes the list.
                while (SObject* child = root->firstChild())
                    root->removeChild(child);
                root->invalidate();
            }
        }
        return existing;
    }
    auto movie = std::make_unique<ScriptPlayer>(this);
    movie->setLevelNumber(level);
    movie->setDisplayList(mainDisplayList());
    SObject* root = SObject::create(m_gc, nullptr);
    root->setFlag(SObject::kVisible, true);
    root->depth = level;
    m_displayTop->appendChild(movie->setRootNode(root));
    // New levels go directly after level 0.
    movie->setNextLevel(m_rootMovie->takeNextLevel());
    // Kept as a plain pointer because the move below leaves the unique_ptr empty.
    ScriptPlayer* made = movie.get();
    // Each level owns the one after it. The rest of the chain was handed to the new movie just
    // above, so replacing level 0's link destroys nothing: adding 5 to 0, 3 gives 0, 5, 3.
    m_rootMovie->setNextLevel(std::move(movie));
    // clipObject makes the object and picks a context for it; that choice is then replaced, so the
    // new level belongs to the code that asked for it.
    clipObject(made)->setSecurityContext(m_currentContext);
    return made;
}

// Has a side effect: when the clip is a level's root, the level is unloaded here and null tells
// the caller that no node is left to handle. For other clips the node is returned untouched.
SObject* CorePlayer::nodeUnlessLevelUnloads(LegacyScriptObject* clip)
{
    ScriptThread* thread = clip ? clip->getScriptThread() : nullptr;
    SObject* node = thread ? thread->rootObject() : nullptr;
    if (node && isLevelRoot(node)) {
        unloadLevel(thread->movie()->levelNumber());
        return nullptr;
    }
    return node;
}

void CorePlayer::removeClip(LegacyScriptObject* clip)
{
    SObject* node = nodeUnlessLevelUnloads(clip);
    // Null covers a level already unloaded, a clip without a node and a node without a parent;
    // nothing is removed then.
    if (SObject* parent = node ? node->parent() : nullptr)
        parent->removeChild(node);
}

void CorePlayer::unloadLevel(int32_t level)
{
    // Level 0 heads the chain and owns the levels behind it, so it is reset in place and not
    // unlinked.
    if (level == 0) {
        resetPlayer(false);
        return;
    }
    // Looks one movie ahead because unlinking needs the predecessor, whose link owns the movie to
    // remove.
    for (ScriptPlayer* movie = m_rootMovie.get(); movie && movie->nextLevel(); movie = movie->nextLevel()) {
        if (movie->nextLevel()->levelNumber() != level)
            continue;
        std::unique_ptr<ScriptPlayer> doomed = movie->takeNextLevel();
        // The levels behind the removed one are taken from it before it is destroyed at the
        // return; otherwise they would go with it. Unloading 5 from 0, 5, 3 leaves 0, 3.
        movie->setNextLevel(doomed->takeNextLevel());
        return;
    }
}

void CorePlayer::nameNewInstance(SObject* node)
{
    // Counting up before naming gives a fresh number each time. Once it passes the greatest such
    // name in the string table, internInstanceName can add the name without comparing texts.
    ++m_instanceCounter;
    node->setName(internInstanceName(m_instanceCounter));
    node->autoNamed = true;
}

// Climbs to the node just below top, or to the node without a parent when top is null or not an
// ancestor. A clip with kLockRoot ends the climb early if its own movie or its parent's is version
// 7 or later; between two version 6 movies the flag is ignored.
SObject* CorePlayer::ascendToLevelRoot(SObject* node, const SObject* top)
{
    while (node && node->parent() && node->parent() != top) {
        if (node->hasFlag(SObject::kLockRoot)
            && (clipMovieVersion(node->thread()) >= 7 || clipMovieVersion(node->parent()->thread()) >= 7))
            break;
        node = node->parent();
    }
    return node;
}

// --- Resolving a path -----------------------------------------------------------------------

LegacyScriptObject* CorePlayer::resolveTargetPath(
    LegacyScriptObject* start, const char* path, uint32_t flags, SecurityContext* context)
{
    // Start at the given object's clip, or the object itself.
    if (!start || !path || !*path)
        return nullptr;
    ScriptThread* startThread = start->getScriptThread();
    SObject* clip = startThread ? startThread->rootObject() : nullptr;
    // From here on exactly one of clip and object is set, and which one it is tells the mode. Each
    // step below that sets one clears the other.
    LegacyScriptObject* object = clip ? nullptr : start;
    SObject* top = nullptr;
    SObject* codeRoot = getCodeRoot(&top, context);
    // Without a code root the clip's own top bounds the climb to the level's root.
    if (!codeRoot && clip)
        top = clip->top();
    const bool oldest = oldestRules();
    // Normally a colon separates like a dot: "menu:x" is menu, then x. With this flag it stays
    // part of the name.
    const bool colonIsCharacter = flags & kPathColonIsCharacter;

    // A leading slash starts at the level's root and rules out dots and level names.
    const char* p = path;
    bool dotsSeparate = !oldest;
    bool levelNameAllowed = true;
    if (*p == '/') {
        if (clip)
            clip = ascendToLevelRoot(clip, top);
        ++p;
        dotsSeparate = false;
        // After a leading slash, "/_level2" looks for a child or property of that name and not for
        // the level.
        levelNameAllowed = false;
    }

    // Walk the path a segment at a time.
    bool firstSegment = true;
    std::string segment;
    while (*p) {
        segment.clear();
        // Drops colons in front of a segment one at a time, so "a::b" reads as a, then b.
        if (!colonIsCharacter && *p == ':' && p[1] != '/') {
            ++p;
            continue;
        }
        while (*p && segment.size() < kMaxSegment) {
            const char c = *p;
            if (c == '/')
                break;
            if (c == ':' && !colonIsCharacter) {
                // A colon right before a slash belongs to the name: "a:/b" gives "a:" and then
                // "b".
                if (p[1] != '/')
                    break;
                segment += c;
                ++p;
                continue;
            }
            if (c == '.' && dotsSeparate) {
                if (p[1] != '.')
                    break;
                // ".." is kept as two characters; from here dots are literal.
                segment += "..";
                p += 2;
                dotsSeparate = false;
                continue;
            }
            // Once dots are literal, a later ".." arrives here as two plain characters and still
            // reads as the parent, as in "../../clip".
            segment += c;
            ++p;
        }
        // A segment cut at the length limit ended on no separator, so nothing is skipped;
        // otherwise a character of the name would be lost.
        if (segment.size() < kMaxSegment && *p) {
            // The separator that ended the segment.
            if (*p == '/')
                dotsSeparate = false;
            ++p;
        }
        // Doubled separators leave empty segments: "a//b" equals "a/b". They are skipped before
        // firstSegment is cleared, so a level name may still follow them.
        if (segment.empty())
            continue;
        const char* s = segment.c_str();
        const size_t n = segment.size();
        const bool first = firstSegment;
        firstSegment = false;

        if (first && levelNameAllowed) {
            const int32_t level = parseLevelName(s, true);
            if (level >= 0) {
                // High levels need a grant, and a context may be denied levels altogether. Both
                // tests come before the lookup, so a refused level and one that is not loaded give
                // the same null.
                if ((level > kProtectedLevels && !grantsProtectedLevels(context ? context : m_currentContext))
                    || deniesLevelAccess(context ? context : m_currentContext))
                    return nullptr;
                ScriptPlayer* movie = levelMovie(level);
                if (!movie || !movie->rootObject())
                    return nullptr;
                clip = movie->rootObject();
                object = nullptr;
                continue;
            }
        }
        if (clip) {
            // The special names are tested before the children, so a child called _root cannot
            // hide the real one. In object mode they are ordinary property names.
            if (!oldest && nameIs(s, n, "_root")) {
                clip = codeRoot ? codeRoot : ascendToLevelRoot(clip, top);
                continue;
            }
            if ((n == 2 && s[0] == '.' && s[1] == '.') || (!oldest && nameIs(s, n, "_parent"))) {
                SObject* parent = clip->parent();
                // Code cannot climb above its own root this way, nor onto a node that has no
                // thread and so no clip object.
                if (clip == codeRoot || !parent || !parent->thread())
                    return nullptr;
                clip = parent;
                continue;
            }
        }
        // Accepted in either mode and at any segment; what the path had reached before is dropped.
        if (runningVersion() >= 6 && nameIs(s, n, "_global")) {
            object = getGlobalObject(true);
            if (!object)
                return nullptr;
            clip = nullptr;
            continue;
        }
        if (clip) {
            SObject* found = nullptr;
            // The first match in sibling order wins, and a child comes before a property of the
            // same name.
            for (SObject* child = clip->firstChild(); child && !found; child = child->nextSibling())
                if (isPathChildKind(child->characterType()) && nodeNameEquals(child, s, n))
                    found = child;
            if (found) {
                clip = found;
                continue;
            }
            // No child matched: the walk moves to the clip's own object, and this same segment is
            // looked up there as a property.
            object = clipObject(clip);
            if (!object)
                return nullptr;
            clip = nullptr;
        }
        // Object mode: the segment is a property name.
        if (flags & kPathNoPropertyLookup)
            return nullptr;
        ScriptAtom value;
        const ScriptAtom name = internStringForVersion(s, currentQMVVersion());
        const bool found = isCaseSensitive() ? getPropertyExact(object, name, &value, 0, nullptr)
                                             : getProperty(object, name, &value, 0, nullptr);
        if (!found)
            return nullptr;
        value = value.resolved();
        switch (value.typeCode()) {
        case kAtomTypeInteger:
        case kAtomTypeNumber:
        case kAtomTypeString:
        case kAtomTypeName:
        case kAtomTypeBoolean:
            // This holds for the last segment too: a path ending at a property that holds 5 gives
            // null, since a target has to be an object.
            traceNotice(kPrimitiveStepNotice);
            return nullptr;
        case kAtomTypeObject:
        case kAtomTypeClip: {
            LegacyScriptObject* next = toLegacyObject(value);
            if (!next)
                return nullptr;
            ScriptThread* thread = next->getScriptThread();
            // A property that holds a clip returns the walk to clip mode, so the next segment can
            // name its children. The global object is kept in object mode even if it has a thread.
            if (thread && thread->rootObject() && next != getGlobalObject(false)) {
                clip = thread->rootObject();
                object = nullptr;
            } else {
                object = next;
            }
            break;
        }
        default:
            return nullptr;
        }
    }

    // Answer the object found, if the caller may reach it.
    LegacyScriptObject* result = clip ? clipObject(clip) : object;
    // A path of separators alone, such as "/", reaches this with the starting clip or its level's
    // root.
    if (!result || !canAccessObject(result, true))
        return nullptr;
    return result;
}

LegacyScriptObject* CorePlayer::findTarget(SObject* base, const char* path, SecurityContext* context)
{
    if (!base)
        base = getCodeRootNode(true, context);
    if (!base || !path || !*path)
        return nullptr;
    // The walk may read properties; if the base's thread is gone afterwards, the result is
    // dropped.
    ThreadHandleRef hold(base->thread());
    LegacyScriptObject* start = clipObject(base);
    if (!start)
        return nullptr;
    LegacyScriptObject* result = resolveTargetPath(start, path, 0, context);
    return hold.died() ? nullptr : result;
}

LegacyScriptObject* CorePlayer::findAccessibleTarget(
    ScriptThread* movie, const char* path, bool flag, SecurityContext* context)
{
    // The search starts at the root of the thread's movie, even when the thread given belongs to a
    // clip inside it.
    SObject* base = movie && movie->movie() ? movie->movie()->rootObject() : nullptr;
    LegacyScriptObject* result = findTarget(base, path, context);
    // resolveTargetPath has already checked access with true; this repeats the check with the
    // caller's flag.
    return result && canAccessObject(result, flag) ? result : nullptr;
}

// --- Level properties -----------------------------------------------------------------------

ScriptAtom CorePlayer::getParentProperty(LegacyScriptObject* clip)
{
    ScriptThread* thread = clip ? clip->getScriptThread() : nullptr;
    SObject* node = thread ? thread->rootObject() : nullptr;
    // The code root reports no parent, which matches how _parent stops there in a path.
    if (!node || node == getCodeRootNode(false) || !node->parent())
        return ScriptAtom::undefined();
    LegacyScriptObject* parent = clipObject(node->parent());
    return parent ? ScriptAtom::object(parent) : ScriptAtom::undefined();
}

ScriptAtom CorePlayer::getRootProperty(LegacyScriptObject* clip, SObject* top)
{
    ScriptThread* thread = clip ? clip->getScriptThread() : nullptr;
    SObject* node = thread ? thread->rootObject() : nullptr;
    if (!node)
        return ScriptAtom::undefined();
    // The bound is the caller's top, else the code root's parent, else the top of the clip's own
    // tree.
    if (!top)
        getCodeRoot(&top);
    if (!top)
        top = node->top();
    LegacyScriptObject* root = clipObject(ascendToLevelRoot(node, top));
    return root ? ScriptAtom::object(root) : ScriptAtom::undefined();
}

// Returns -1 when the name is no level name, 0 when it is one but the level is refused or absent,
// and 1 with out set. out is left alone in the first two cases.
int CorePlayer::getLevelProperty(ScriptAtom name, ScriptAtom* out)
{
    const int32_t level = parseLevelName16(name, true);
    if (level < 0)
        return -1;
    if ((level > kProtectedLevels && !grantsProtectedLevels(m_currentContext))
        || deniesLevelAccess(m_currentContext))
        return 0;
    ScriptPlayer* movie = levelMovie(level);
    LegacyScriptObject* object = movie ? clipObject(movie) : nullptr;
    if (!object)
        return 0;
    *out = ScriptAtom::object(object);
    return 1;
}

// --- Building a path ------------------------------------------------------------------------

void CorePlayer::appendLevelName(VexaString& out, int32_t level)
{
    if (level == ScriptPlayer::kGlobalLevel) {
        out.append("_global");
        return;
    }
    out.append("_level");
    out.appendInteger(level, 10);
}

bool CorePlayer::buildTargetPath(VexaString& out, LegacyScriptObject* clip, char separator, uint32_t flags)
{
    return clip && buildTargetPath(out, clip->getScriptThread(), separator, flags);
}

bool CorePlayer::buildTargetPath(VexaString& out, ScriptThread* thread, char separator, uint32_t flags)
{
    if (!thread)
        return false;
    SObject* node = thread->rootObject();
    if (!node) {
        // 1. A level movie's own object.
        ScriptPlayer* movie = thread->movie();
        if (movie != thread)
            return false;
        // Only slash paths shorten level 0 to "/"; a dot path spells it "_level0".
        if (separator == '/' && movie->levelNumber() == 0)
            out.append("/");
        else
            appendLevelName(out, movie->levelNumber());
        return true;
    }
    return buildTargetPathOfNode(out, node, separator, flags);
}

bool CorePlayer::buildTargetPathOfNode(VexaString& out, SObject* node, char separator, uint32_t flags)
{
    const bool stopAtLockRoots = flags & 1;
    // 2. Use the path cached on the node.
    std::string cached;
    // A path that stops at lock roots can differ from the full one, so it neither reads nor fills
    // the cache.
    if (!stopAtLockRoots && node->cachedPath(separator, &cached)) {
        out.append(cached.c_str());
        return !cached.empty();
    }
    // 3. Collect the named nodes up to the code root.
    SObject* codeRoot = getCodeRootNode(false);
    std::vector<SObject*> nodes;
    SObject* stop = node;
    while (stop && nodes.size() < kMaxPathNodes) {
        // The node that ends the climb is not collected: the path's beginning stands for it.
        if (stop == codeRoot || !stop->character() || stop->characterType() == CharacterDefinition::kMovieRoot
            || (stopAtLockRoots && stop->hasFlag(SObject::kLockRoot)))
            break;
        nodes.push_back(stop);
        stop = stop->parent();
    }
    VexaString path;
    // 4. Begin with the level's name where one is needed.
    if (stop && isLevelRoot(stop)) {
        // For button inside menu on level 2 this gives "_level2.menu.button" or
        // "_level2/menu/button". On level 0 the slash form is "/menu/button" and the dot form
        // "_level0.menu.button".
        const int32_t level = stop->thread()->movie()->levelNumber();
        if (separator != '/' || level != 0)
            appendLevelName(path, level);
    }
    // 5. Dot paths start at _root.
    if (separator == '.' && path.length() == 0 && !nodes.empty())
        path.append("_root");
    // 6. Append each node's name, top first.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        // The separator goes before each name, so a slash path without a level name gets its
        // leading slash from the first node.
        path.appendChar(separator);
        // An unnamed node still takes up a segment, which keeps the depth of the path readable.
        if ((*it)->hasTextName()) {
            const std::string_view name = (*it)->name().stringValue()->utf8();
            path.appendN(name.data(), int32_t(name.size()));
        } else
            path.append("?");
    }
    // 7. An empty path is the root; cache the result.
    if (path.length() == 0)
        path.append(separator == '/' ? "/" : "_root");
    const char* text = path.c_str();
    if (!stopAtLockRoots)
        node->storeCachedPath(separator, text);
    out.append(text);
    return true;
}
