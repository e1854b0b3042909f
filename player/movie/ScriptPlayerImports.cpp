// player/movie/ScriptPlayerImports.cpp: ImportAssets and ImportAssets2, the
// wait of an importing movie for its source, and the resolution of the
// imported characters into alias entries.
//
// Invariants:
//  1. A movie waits for at most one source (m_import.source, a level
//     number); its timeline does not go past the import tag until the wait
//     ends, and the legacy actions it had queued are held meanwhile. A
//     reset or the movie's end forgets the wait, the held actions and the
//     import sources with the content.
//  2. Resolution reads the import tag again from the movie's own buffer,
//     within the tag's stored bounds, and defines only ids that are not
//     defined yet.
//  3. Content of version 6 and later imports only with the request
//     policy's leave (the importer's context reaching the source's URL);
//     while the answer is out the movie is not ready.
#include "legacy/objects/ActionList.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"
#include "player/movie/TagCodes.h"
#include "runtime/gc/GCRoot.h"

#include <memory>

namespace {

constexpr int32_t kMaxNestedImports = 32;
constexpr int32_t kLastImportAssetsVersion = 7;
constexpr uint16_t kTagImportAssets2 = 71;
// The verdict on a URL that lets the load go on.
constexpr int32_t kURLAllowed = 1;
constexpr int32_t kLoadRequest = 1;
constexpr int32_t kMixedGenerationImport = 2125;
// The first content version whose imports ask the request policy.
constexpr int kFirstCheckedVersion = 6;
// The queues an importing thread's actions are held from.
constexpr int kQueueCount = 4;

} // namespace

// --- The movie's wait -----------------------------------------------------------------

void ScriptPlayer::beginImport(int32_t source, int32_t tagPosition, int32_t tagEnd, uint16_t code)
{
    m_import = { source, tagPosition, tagEnd, code };
}

std::vector<ScriptPlayer*> ScriptPlayer::importSources() const
{
    std::vector<ScriptPlayer*> sources;
    for (const auto& handle : m_importSources)
        if (ScriptPlayer* source = handle->movie())
            sources.push_back(source);
    return sources;
}

bool ScriptPlayer::importsReady()
{
    if (m_import.source == -1)
        return true;
    if (m_import.checking)
        return false;
    CorePlayer* owner = player();
    ScriptPlayer* source = owner ? owner->levelMovie(m_import.source) : nullptr;
    if (!source || !source->completelyLoaded())
        return false;
    // A movie importing from itself needs only to be complete; another
    // source must have resolved its own imports first.
    if (source != this && !source->importsReady())
        return false;
    // A level movie's own thread parses its definitions on from here at its
    // next advance; the level-movie split of definitions and control tags
    // waits for the Loader.
    checkImportSource(source);
    return m_import.source == -1;
}

void ScriptPlayer::checkImportSource(ScriptPlayer* source)
{
    SecurityContext* importer = securityContext();
    SecurityContext* exporter = source ? source->securityContext() : nullptr;
    CorePlayer* owner = player();
    if (!importer || !exporter || importer->qmvVersion() < kFirstCheckedVersion || !owner) {
        // Old content: allowed only between old movies.
        resolveImports(source, !exporter || exporter->qmvVersion() < kFirstCheckedVersion);
        return;
    }
    // The request policy decides, perhaps only once policy files are in:
    // the importer waits meanwhile. The answer holds both movies by
    // handle, so one gone by then is not read, and a reset between (which
    // ends the wait) makes it moot.
    auto check = std::make_unique<UrlStreamSecurity>(importer, importer->getUrl(), exporter->getUrl());
    check->requesterUrl = importer->getUrl();
    check->setCompletion(
        [waiting = std::make_shared<ScriptPlayerHandle>(this),
            exporting = std::make_shared<ScriptPlayerHandle>(source)](UrlStreamSecurity&, int32_t verdict) {
            ScriptPlayer* movie = waiting->movie();
            if (!movie || !movie->m_import.checking)
                return;
            movie->m_import.checking = false;
            movie->resolveImports(exporting->movie(), verdict == kURLAllowed);
        });
    m_import.checking = true;
    owner->policyFiles().checkRequestPolicy(std::move(check));
}

namespace {

// Queues the actions of every DoInitAction tag the exporter has received
// on the initialization queue, for the importer. Legacy code is never
// interpreted: the action run discards the entries or hands them to a
// debugger session.
void queueExporterInitActions(CorePlayer* player, ScriptPlayer* importer, ScriptPlayer* exporter)
{
    ActionList* queue = player->actionList(CorePlayer::kInitQueue);
    if (!queue || !exporter->reader().buffer())
        return;
    BitReader scan;
    scan.attach(exporter->reader().buffer(), exporter->startPosition(), exporter->reader().end());
    for (;;) {
        const int32_t code = scan.readTagHeader(exporter->limit());
        if (code == StreamReader::kTagCorrupt) {
            player->abortExecution();
            return;
        }
        if (code <= 0)
            return;
        const int32_t end = scan.end();
        // A DoInitAction tag: the sprite's id, then its actions.
        if (code == kTagDoInitAction && end - scan.position() > 2
            && scan.buffer()->covers(scan.position(), end)) {
            const int32_t start = scan.position() + 2;
            queue->queueAction(player, scan.buffer()->data() + start,
                uint32_t(int64_t(start) + exporter->fileOffset()), importer, -1, exporter->securityContext(),
                nullptr, end - start, nullptr);
        }
        scan.setPosition(end);
    }
}

} // namespace

void ScriptPlayer::resolveImports(ScriptPlayer* exporter, bool allowed)
{
    // Content of one script generation takes no characters from the other;
    // the importer's LoaderInfo hears why.
    if (exporter && exporter != this && exporter->isTX3() != isTX3()) {
        if (m_loader)
            m_loader->importsRefused(kMixedGenerationImport, m_url, exporter->url());
        allowed = false;
    }
    if (allowed && exporter && m_import.tagEnd > m_import.tagPosition && reader().buffer()) {
        BitReader r;
        r.attach(reader().buffer(), m_import.tagPosition, m_import.tagEnd);
        r.setEnd(m_import.tagEnd);
        r.skipString(); // the source URL
        if (m_import.code == kTagImportAssets2)
            r.skip(2);
        const uint16_t count = r.readU16();
        for (uint32_t i = 0; i < count && !r.error(); ++i) {
            const uint16_t id = r.readU16();
            const char* name = r.readString();
            if (!name || r.error() || r.position() > m_import.tagEnd) {
                if (CorePlayer* owner = player())
                    owner->abortExecution();
                break;
            }
            if (character(id))
                continue;
            CharacterDefinition* exported = exporter->lookupExport(name);
            if (!exported)
                continue;
            CharacterDefinition* alias = defineCharacter(id, CharacterDefinition::kAlias);
            if (alias)
                alias->aliasTarget = exported;
        }
        bool known = exporter == this;
        for (ScriptPlayer* source : importSources())
            known = known || source == exporter;
        if (!known) {
            m_importSources.push_back(std::make_unique<ScriptPlayerHandle>(exporter));
            // Once per exporter, from version 6 on.
            if (CorePlayer* owner = player(); owner && version() > 5)
                queueExporterInitActions(owner, this, exporter);
        }
    }
    if (m_import.source != -1)
        if (CorePlayer* owner = player())
            owner->setNestedImportCount(owner->nestedImportCount() > 0 ? owner->nestedImportCount() - 1 : 0);
    m_import = {};
    // The held actions run in their queues' order once more.
    CorePlayer* owner = player();
    if (!owner || !m_heldActions.holding)
        return;
    for (int i = 0; i < kQueueCount; ++i)
        if (ActionList* held = m_heldActions.lists[i])
            held->removeThreadActions(this, owner->actionList(i), false);
    m_heldActions.holding = false;
}

void ScriptPlayer::holdActions()
{
    CorePlayer* owner = player();
    if (!owner)
        return;
    if (!m_heldActionsRoot) {
        for (ActionList*& list : m_heldActions.lists)
            list = ActionList::create(owner->gc());
        m_heldActionsRoot = std::make_unique<VHgc::GCRoot>(owner->gc(), &m_heldActions, sizeof m_heldActions);
    }
    m_heldActions.holding = true;
    for (int i = 0; i < kQueueCount; ++i)
        if (ActionList* queue = owner->actionList(i))
            queue->removeThreadActions(this, m_heldActions.lists[i], false);
}

void ScriptPlayer::forgetImports()
{
    CorePlayer* owner = player();
    if (m_import.source != -1 && owner && owner->nestedImportCount() > 0)
        owner->setNestedImportCount(owner->nestedImportCount() - 1);
    m_import = {};
    m_importSources.clear();
    m_heldActions.holding = false;
    for (ActionList* held : m_heldActions.lists)
        if (held)
            held->clear();
}

// --- The tags -----------------------------------------------------------------------

void ThreadTagHandlers::importAssets(ScriptThread& thread, uint16_t code)
{
    CorePlayer* player = thread.player();
    ScriptPlayer* owner = thread.movie();
    if (!player || !owner)
        return;
    if (code != kTagImportAssets2 && owner->version() > kLastImportAssetsVersion)
        return;
    // 1. Imports nest only so deep.
    if (player->nestedImportCount() >= kMaxNestedImports)
        return;
    // 2. Read the URL, which must be one the movie may load from.
    BitReader& r = thread.reader();
    const int32_t tagPosition = r.position();
    const int32_t tagEnd = r.end();
    const char* url = r.readString();
    if (!url || !*url || r.error())
        return;
    SecurityContext* context = owner->securityContext();
    if (player->checkURLScheme(url, context, kLoadRequest, false) != kURLAllowed)
        return;
    bool loadMissing = true;
    if (code == kTagImportAssets2) {
        loadMissing = r.readU8() != 0;
        r.readU8();
    }
    // 4. The source is a level already showing the URL, else one loaded for it.
    int32_t source = -1;
    ScriptPlayer* found = player->findLevelByURL(url, context);
    if (found) {
        source = found->levelNumber();
    } else if (loadMissing) {
        ScriptThread* loadOwner = owner->isTX3() ? &thread : nullptr;
        source = player->loadIntoNewLevel(url, loadOwner, context);
    }
    if (source == -1)
        return;
    // 3. Start the import, ready at once when its source is already in.
    owner->beginImport(source, tagPosition, tagEnd, code);
    player->setNestedImportCount(player->nestedImportCount() + 1);
    if (found && found->completelyLoaded() && (found == owner || found->importsReady()))
        owner->importsReady();
    // 5. Only the movie's own timeline holds its actions: the held lists
    // live as long as the movie, a sprite's timeline may not.
    if (owner->pendingImport() != -1 && &thread == owner)
        owner->holdActions();
}
