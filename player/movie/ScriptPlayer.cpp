// player/movie/ScriptPlayer.cpp
#include "player/movie/ScriptPlayer.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/MovieDebugTables.h"
#include "player/movie/Mp3StreamConverter.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "media/sound/SilentSoundMix.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/CharacterRecords.h"
#include "player/movie/ScriptValueTable.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/RCObject.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <iterator>

ScriptPlayer::ScriptPlayer(CorePlayer* player)
    : ScriptThread(player)
{
    setMovie(this);
    // Placed shapes draw from the dictionary's definitions.
    registerDictionaryRecords();
    if (VHgc::GC* gc = player ? player->gc() : nullptr) {
        constexpr uint32_t kLegacyValuesCapacity = 16;
        m_legacyValues = ScriptValueTable::create(gc, kLegacyValuesCapacity);
        m_legacyValuesRoot = std::make_unique<VHgc::GCRoot>(gc, &m_legacyValues, sizeof m_legacyValues);
    }
}

ScriptPlayer::~ScriptPlayer()
{
    // A movie made later at this address opened none of these loads.
    if (CorePlayer* owner = player())
        owner->movieRequests()->forgetMovie(this);
    processSoundMix().stopMovie(this);
    if (m_registeredWith)
        m_registeredWith->unregisterChildMovie(this);
    for (ScriptPlayer* child : m_childMovies)
        child->m_registeredWith = nullptr;
    m_childMovies.clear();
    forgetImports();
    // The chain beyond this level goes first, then the root node leaves
    // the display list; the collector takes it from there.
    m_nextLevel.reset();
    // A root node the timeline made leaves the tree with its movie, and no
    // node keeps naming the movie's timeline; the timelines of its placed
    // sprites end with it.
    unloadPlacedContent();
    removeMadeRoot();
    unlinkNodes();
    setRootNode(nullptr);
    VHgc::RCObject::releaseField(&m_loadTarget.object);
    VHgc::RCObject::releaseField(&m_loadTarget.listener);
    VHgc::RCObject::releaseField(&m_loadTarget.loaderInfo);
    if (player())
        player()->forgetStreamConsumer(this);
}

void ScriptPlayer::registerChildMovie(ScriptPlayer* child)
{
    // A movie never searches itself or a movie it is registered below.
    for (ScriptPlayer* at = this; at; at = at->m_registeredWith)
        if (at == child)
            return;
    if (!child || child->m_registeredWith == this)
        return;
    if (child->m_registeredWith)
        child->m_registeredWith->unregisterChildMovie(child);
    m_childMovies.push_back(child);
    child->m_registeredWith = this;
}

void ScriptPlayer::unregisterChildMovie(ScriptPlayer* child)
{
    const auto found = std::find(m_childMovies.begin(), m_childMovies.end(), child);
    if (found == m_childMovies.end())
        return;
    m_childMovies.erase(found);
    child->m_registeredWith = nullptr;
}

void ScriptPlayer::removeMadeRoot()
{
    SObject* made = hasFlag(kRootCreated) && rootObject() != m_rootNode ? rootObject() : nullptr;
    if (!made)
        return;
    unlinkNodes();
    setFlag(kRootCreated, false);
    if (player())
        player()->removeChildNode(made);
    else if (made->parent())
        made->parent()->removeChild(made);
}

void ScriptPlayer::unloadPlacedContent()
{
    // The characters of a TX3 movie's nodes belong to its script objects.
    SObject* root = rootObject();
    CorePlayer* core = player();
    if (!root || root->isReleased() || !core || m_tx3)
        return;
    // Each legacy clip hears its unload event, children first. Nothing can
    // wait for its actions: they lie in the movie's bytes, which go with
    // it. What the walk keeps is released too, and the timelines that end
    // clear their entries from the player's queues.
    if (!core->isShuttingDown())
        root->unloadChildren(core);
    root->releaseChildren(core, nullptr);
}

SObject* ScriptPlayer::setRootNode(SObject* node)
{
    if (m_rootNode) {
        // The nodes of its content that name this movie as their timeline
        // may outlive it (script holds them): none may read it once freed.
        if (m_rootNode != node && rootObject() == m_rootNode)
            unlinkNodes();
        m_rootNode->setThread(nullptr);
        m_rootNode->invalidateTargetAreas();
        if (SObject* parent = m_rootNode->parent())
            parent->removeChild(m_rootNode);
        // The level's content leaves the list, and with it what was drawn.
        m_rootNode->freeSubtreeEdges();
    }
    m_rootNode = node;
    setRootObject(node);
    if (node) {
        node->setThread(this);
        if (!m_rootNodeRoot)
            m_rootNodeRoot
                = std::make_unique<VHgc::GCRoot>(VHgc::GC::getGC(node), &m_rootNode, sizeof m_rootNode);
    }
    return node;
}

CharacterDefinition* ScriptPlayer::character(uint16_t id) const
{
    // The table is indexed by id: a game's library lists thousands of
    // symbols, each placement and construction looks its record up.
    CharacterDefinition* at = id < m_byId.size() ? m_byId[id] : nullptr;
    return at && at->id == id ? at : nullptr;
}

CharacterDefinition* ScriptPlayer::findCharacter(uint16_t id) const
{
    CharacterDefinition* found = character(id);
    return found ? found->resolved() : nullptr;
}

CharacterDefinition* ScriptPlayer::makeUnlistedCharacter()
{
    m_records.push_back(std::make_unique<CharacterDefinition>());
    CharacterDefinition* made = m_records.back().get();
    made->movie = this;
    return made;
}

std::unique_ptr<CharacterDefinition> ScriptPlayer::takeUnlistedCharacter(CharacterDefinition* record)
{
    // A listed record is the dictionary's, however it is asked for.
    if (!record || character(record->id) == record)
        return nullptr;
    // The latest records first: a placement takes what it has just made.
    for (auto at = m_records.rbegin(); at != m_records.rend(); ++at)
        if (at->get() == record) {
            std::unique_ptr<CharacterDefinition> taken = std::move(*at);
            m_records.erase(std::next(at).base());
            return taken;
        }
    return nullptr;
}

void ScriptPlayer::freeUnlistedCharacter(CharacterDefinition* record)
{
    takeUnlistedCharacter(record);
}

CharacterDefinition* ScriptPlayer::makePrivateCopy(const CharacterDefinition& record)
{
    CharacterDefinition* copy = makeUnlistedCharacter();
    *copy = record;
    copy->flags |= CharacterDefinition::kPrivateCopy;
    return copy;
}

CharacterDefinition* ScriptPlayer::createCharacter(uint16_t id)
{
    if (character(id))
        return nullptr;
    CharacterDefinition* made = makeUnlistedCharacter();
    made->id = id;
    if (id >= m_byId.size())
        m_byId.resize(size_t(id) + 1, nullptr);
    m_byId[id] = made;
    return made;
}

CharacterDefinition* ScriptPlayer::defineCharacter(uint16_t id, int32_t kind)
{
    CharacterDefinition* made = createCharacter(id);
    if (made)
        made->kind = kind;
    return made;
}

void ScriptPlayer::freeCharacter(uint16_t id, bool destroy)
{
    CharacterDefinition* at = character(id);
    if (!at)
        return;
    m_byId[id] = nullptr;
    if (destroy) {
        // No channel may play a sound whose record goes.
        if (at->kind == CharacterDefinition::kSound)
            processSoundMix().stopSound(&at->soundDefinition);
        std::erase_if(m_records, [at](const auto& record) { return record.get() == at; });
        return;
    }
    // Decoded pixels are the bitmap cache's; the bytes stay with the
    // movie's buffer, and the core no longer asks the movie for tables.
    if (at->bitmapCore)
        at->bitmapCore->markOrphaned();
    at->id = CharacterDefinition::kFreedId;
    ++m_freedCount;
}

void ScriptPlayer::clearCharacters()
{
    m_byId.clear();
    // The export table names records that go with the dictionary.
    m_exports.clear();
    // So do the font tables.
    m_fontTables.reset();
    // Nor may one play from records or bytes that go.
    processSoundMix().stopMovie(this);
    m_records.clear();
    m_freedCount = 0;
    m_jpegTables = nullptr;
    m_jpegTablesLength = 0;
    m_jpegTablesSeen = false;
}

void ScriptPlayer::setSecurityContext(SecurityContext* context)
{
    m_securityContext = context;
    // The root's object may be older than the movie's sandbox (the player
    // writes its version text into level 0 before any content is known).
    // Made with none, it takes this one: the movie's code runs under its
    // root's sandbox, and an object of no sandbox is out of that code's
    // reach.
    if (LegacyScriptObject* root = scriptObject(); root && context && !root->getSecurityContextPtr())
        root->setSecurityContext(context);
    if (context && !m_securityContextRoot)
        m_securityContextRoot = std::make_unique<VHgc::GCRoot>(
            VHgc::GC::getGC(context), &m_securityContext, sizeof m_securityContext);
}

void ScriptPlayer::holdCounted(VHgc::RCObject** field, VHgc::RCObject* object)
{
    if (object)
        object->incrementRef();
    VHgc::RCObject::releaseField(field);
    *field = object;
    // One root covers every counted field.
    if (object && !m_loadTargetRoot && player())
        m_loadTargetRoot = std::make_unique<VHgc::GCRoot>(player()->gc(), &m_loadTarget, sizeof m_loadTarget);
}

void ScriptPlayer::setLoadTargetObject(VHgc::RCObject* object)
{
    holdCounted(&m_loadTarget.object, object);
}

void ScriptPlayer::setVariablesTarget(int32_t level, const std::string& path)
{
    m_variablesTarget = { true, level, path };
}

void ScriptPlayer::setLoaderRecord(const std::string& targetPath, VHgc::RCObject* listener)
{
    holdCounted(&m_loadTarget.listener, listener);
    m_loaderTargetPath = targetPath;
    m_hasLoaderRecord = true;
}

ScriptPlayer* ScriptPlayer::parentMovie() const
{
    const SObject* parent = m_rootNode ? m_rootNode->parent() : nullptr;
    const ScriptThread* thread = parent ? parent->thread() : nullptr;
    ScriptPlayer* movie = thread ? thread->movie() : nullptr;
    return movie == this ? nullptr : movie;
}

bool ScriptPlayer::hasVersion8Ancestor(const ScriptPlayer* movie)
{
    for (; movie; movie = movie->parentMovie())
        if (movie->version() >= 8)
            return true;
    return false;
}

int32_t ScriptPlayer::apiVersionForMovieVersion(int version)
{
    constexpr int kFirstVersioned = 10;
    constexpr int kLastVersioned = 42;
    if (version < kFirstVersioned)
        return 0;
    return std::min(version, kLastVersioned + 1) - (kFirstVersioned - 1);
}

int ScriptPlayer::getQMVVersion() const
{
    if (m_versionStored)
        return m_version;
    const SObject* parent = m_rootNode ? m_rootNode->parent() : nullptr;
    if (!parent)
        return kVersionWithoutContent;
    const int version = parent->getContentVersion();
    return version < 6 ? 0 : version;
}

bool ScriptPlayer::responseHeader(const char* name, std::string* value) const
{
    value->clear();
    return m_responseHeaders.getHeaderValue(name, *value);
}

void ScriptPlayer::abortPlayer()
{
    if (player())
        player()->abortExecution();
}

bool ScriptPlayer::playerAborting() const
{
    return player() && player()->abortFlag();
}

void ScriptPlayer::releaseBuffer()
{
    reader().attach(nullptr, 0, -1);
    m_data = nullptr;
}

void ScriptPlayer::setTX3(bool flag)
{
    if (flag == m_tx3)
        return;
    m_tx3 = flag;
    if (CorePlayer* owner = player())
        owner->threadRegistry().clearThreadIdleMarks();
}

void ScriptPlayer::reset()
{
    // The URL loads its code opened end with it (a player that closes ends
    // every load itself).
    if (CorePlayer* owner = player(); owner && !owner->isClosing() && !owner->isShuttingDown())
        owner->closeMovieRequests(this);
    forgetImports();
    m_decompressor.reset();
    m_textCheck.switchOff();
    // The characters of a TX3 movie belong to its script objects. Nodes
    // name their records: the root the timeline made leaves the tree
    // before the records go.
    if (!m_tx3) {
        unloadPlacedContent();
        removeMadeRoot();
        // What was drawn from the records goes before them too: a bitmap
        // fill's edges hold its bitmap locked and unlock it when freed.
        if (m_rootNode)
            m_rootNode->freeSubtreeEdges();
        clearCharacters();
    }
    // The mixer lets go of the movie's sounds before their bytes go.
    processSoundMix().stopMovie(this);
    releaseBuffer();
    ScriptThread::reset();
    reader().clearError();
    m_headerParsed = false;
    m_fileAttributes = 0;
    m_headerProcessed = false;
    m_declaredLength = -1;
    m_headerCount = 0;
    m_framesLoaded = -1;
    m_scanOffset = 0;
    m_responseHeaders = HttpHeaders();
    // A closing or aborting player keeps the set as it is.
    if (!player() || (!player()->isClosing() && !player()->abortFlag()))
        decodedCodeTags().clear();
    m_rawBuffer = {};
    m_mp3Converter.reset();
    m_sideBuffer = {};
    m_pendingCheckMode = 0;
    m_completionDeferred = false;
    m_completeReported = false;
    m_cutShort = false;
    m_loadEventFired = false;
    m_rootAnnounced = false;
    m_refused = false;
    m_bytesTotal = 0;
    m_bytesReceived = 0;
    m_contentKind = kKindNone;
    m_loadFlags = 0;
    setTX3(false);
    m_urlFixed = false;
    m_parameters.clear();
}
