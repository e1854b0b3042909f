// player/movie/tests/ImportsTest.cpp: ImportAssets and ImportAssets2: the
// importing timeline's wait for its source, the alias entries it gets, the
// loads the tags start, held legacy actions and exports found through the
// import sources.
#include "legacy/objects/ActionList.h"
#include "net/access/security/PolicyFileManager.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/tests/LegacyPlayerFixture.h"
#include "player/movie/tests/TimelineSupport.h"

#include <string>
#include <vector>

namespace {

using namespace timelinetest;
using qmvwriter::TagStream;

constexpr char kRootUrl[] = "http://site.example/root.qmv";
constexpr char kLibraryUrl[] = "http://site.example/library.qmv";

class ImportsTest : public LegacyPlayerFixture {
protected:
    // Makes movie the legacy content of url, with a context of its own
    // site, and gives it the first count of bytes.
    void deliver(ScriptPlayer* movie, const char* url, const Bytes& bytes, size_t count)
    {
        if (!movie->securityContext()) {
            movie->setURL(url);
            auto* context = SecurityContext::create(player()->gc(), &m_site, 7);
            context->setUrl(url);
            movie->setSecurityContext(context);
        }
        movie->streamReceived(bytes.data(), int32_t(count), false);
    }
    void deliverAll(ScriptPlayer* movie, const char* url, const Bytes& bytes)
    {
        deliver(movie, url, bytes, bytes.size());
    }
    size_t queuedActions() { return player()->actionList(CorePlayer::kNormalQueue)->count(); }

    int m_site = 0;
};

// A movie that imports from itself waits at the tag until all of it is in.
TEST_F(ImportsTest, ASelfImportWaitsForCompletion)
{
    TagStream tags;
    defineShape(tags, 1);
    qmvwriter::appendExportAssets(tags, { { 1, "Ball" } });
    qmvwriter::appendImportAssets(tags, 1, kRootUrl, { { 5, "Ball" } });
    tags.showFrame();
    tags.showFrame();
    const Bytes bytes = movieBytes(tags, 7);
    ScriptPlayer* root = player()->rootMovie();
    deliver(root, kRootUrl, bytes, bytes.size() - 4);
    root->advanceFrame();
    EXPECT_EQ(root->pendingImport(), root->levelNumber());
    EXPECT_EQ(root->character(5), nullptr);

    root->streamReceived(bytes.data() + bytes.size() - 4, 4, false);
    root->advanceFrame();
    EXPECT_EQ(root->pendingImport(), -1);
    ASSERT_NE(root->character(5), nullptr);
    EXPECT_EQ(root->findCharacter(5), root->findCharacter(1));
    EXPECT_FALSE(player()->abortFlag());
}

// ImportAssets2 loads a missing source only when its first reserved byte
// asks for it; without a load nothing waits.
TEST_F(ImportsTest, ImportAssets2LoadsOnlyWhenAsked)
{
    const struct {
        bool loadSource;
        bool waits;
    } cases[] = { { false, false }, { true, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loadSource);
        TagStream tags;
        qmvwriter::appendImportAssets(
            tags, 2, "http://site.example/missing.qmv", { { 5, "Ball" } }, c.loadSource);
        tags.showFrame();
        tags.showFrame();
        auto movie = std::make_unique<ScriptPlayer>(player());
        deliverAll(movie.get(), kRootUrl, movieBytes(tags, 8));
        movie->advanceFrame();
        movie->advanceFrame();
        // The load's hidden level is what the movie waits for.
        EXPECT_EQ(movie->pendingImport() != -1, c.waits);
        EXPECT_EQ(movie->currentFrame(), c.waits ? -1 : 1) << "a waiting timeline shows no frame";
    }
}

// Actions the importing timeline queued before the tag are held while its
// source is incomplete and queued again once the source resolves; the
// source's export then answers through the importer too.
TEST_F(ImportsTest, HeldActionsRunOnceTheImportResolves)
{
    TagStream library;
    defineShape(library, 1);
    qmvwriter::appendExportAssets(library, { { 1, "Ball" } });
    library.showFrame();
    const Bytes libraryBytes = movieBytes(library, 7);
    ScriptPlayer* source = player()->getOrCreateLevel(1, true);
    deliver(source, kLibraryUrl, libraryBytes, libraryBytes.size() - 2);

    TagStream tags;
    const uint8_t stop[] = { 0x07, 0x00 };
    qmvwriter::appendDoAction(tags, stop);
    qmvwriter::appendImportAssets(tags, 1, kLibraryUrl, { { 5, "Ball" } });
    tags.showFrame();
    auto movie = std::make_unique<ScriptPlayer>(player());
    movie->setDisplayList(player()->mainDisplayList());
    const size_t before = queuedActions();
    deliverAll(movie.get(), kRootUrl, movieBytes(tags, 7));
    movie->advanceFrame();
    EXPECT_EQ(movie->pendingImport(), source->levelNumber());
    EXPECT_EQ(queuedActions(), before) << "held";

    source->streamReceived(libraryBytes.data() + libraryBytes.size() - 2, 2, false);
    source->advanceFrame();
    movie->advanceFrame();
    EXPECT_EQ(movie->pendingImport(), -1);
    EXPECT_EQ(queuedActions(), before + 1) << "queued again";
    EXPECT_EQ(movie->findCharacter(5), source->findCharacter(1));
    EXPECT_EQ(movie->lookupExport("Ball"), source->findCharacter(1)) << "through the import sources";
    EXPECT_FALSE(player()->abortFlag());
}

// From version 6 the exporter's sprite initialisation code is queued for
// the importer on the initialization queue, once per exporter; the action
// run discards it (legacy code is never interpreted).
TEST_F(ImportsTest, TheExportersInitActionsAreQueuedForTheImporter)
{
    TagStream sprite;
    sprite.showFrame();
    TagStream library;
    qmvwriter::appendDefineSprite(library, 2, sprite);
    const uint8_t init[] = { 0x02, 0x00, 0x07, 0x00 }; // sprite 2: stop
    library.appendRaw(59, init);
    qmvwriter::appendExportAssets(library, { { 2, "Clip" } });
    library.showFrame();
    const Bytes libraryBytes = movieBytes(library, 7);
    ScriptPlayer* source = player()->getOrCreateLevel(1, true);
    deliverAll(source, kLibraryUrl, libraryBytes);
    source->advanceFrame();

    ActionList* queue = player()->actionList(CorePlayer::kInitQueue);
    queue->clear();
    TagStream tags;
    qmvwriter::appendImportAssets(tags, 1, kLibraryUrl, { { 5, "Clip" }, { 6, "Clip" } });
    tags.showFrame();
    auto movie = std::make_unique<ScriptPlayer>(player());
    movie->setDisplayList(player()->mainDisplayList());
    deliverAll(movie.get(), kRootUrl, movieBytes(tags, 7));
    movie->advanceFrame();
    ASSERT_EQ(movie->pendingImport(), -1);
    std::vector<ActionRecord*> mine;
    for (ActionRecord* r = queue->head(); r; r = r->next)
        if (r->thread == movie.get())
            mine.push_back(r);
    ASSERT_EQ(mine.size(), 1u) << "two names, one exporter";
    ASSERT_NE(mine[0]->code, nullptr);
    EXPECT_EQ(mine[0]->code[0], 0x07);
    player()->doActions(0);
    EXPECT_TRUE(queue->isEmpty());
    EXPECT_FALSE(player()->abortFlag());
}

// A movie of one script generation imports nothing from a movie of the
// other: its LoaderInfo hears security error 2125 naming both movies.
TEST_F(ImportsTest, NoImportsAcrossScriptGenerations)
{
    struct RefusalLoader : timelinetest::QuietLoader {
        void importsRefused(int32_t error, const std::string& importer, const std::string& exporter) override
        {
            heard.push_back(std::to_string(error) + " " + importer + " " + exporter);
        }
        std::vector<std::string> heard;
    };
    // The root, newer content, exports a shape.
    TagStream library;
    defineShape(library, 1);
    qmvwriter::appendExportAssets(library, { { 1, "Ball" } });
    library.showFrame();
    ScriptPlayer* root = player()->rootMovie();
    deliverAll(root, kRootUrl, movieBytes(library, 10, true));
    root->advanceFrame();
    ASSERT_TRUE(root->isTX3());

    constexpr char kOldUrl[] = "http://site.example/old.qmv";
    TagStream tags;
    qmvwriter::appendImportAssets(tags, 1, kRootUrl, { { 5, "Ball" } });
    tags.showFrame();
    RefusalLoader loader;
    auto movie = std::make_unique<ScriptPlayer>(player());
    movie->setLoader(&loader);
    deliverAll(movie.get(), kOldUrl, movieBytes(tags, 7));
    movie->advanceFrame();
    EXPECT_EQ(movie->pendingImport(), -1);
    EXPECT_EQ(movie->character(5), nullptr) << "nothing imported";
    EXPECT_EQ(loader.heard, (std::vector<std::string> { std::string("2125 ") + kOldUrl + " " + kRootUrl }));
    EXPECT_EQ(movie->currentFrame(), 0) << "the timeline goes on";
    movie->setLoader(nullptr);
}

// Content of version 6 and later imports with the request policy's leave
// for the importer's context to reach the source's URL; older content
// imports at once, and only from older content. Refused, the wait ends
// with nothing imported and the timeline goes on.
TEST_F(ImportsTest, ThePermissionToImportFollowsTheRequestPolicy)
{
    // The other site publishes no policy files (a master file's "none"), so
    // its check is decided at once rather than after a fetch of its file.
    PolicyHostRecord* other = player()->policyFiles().policyFileManager()->hostRecord("other.example");
    other->httpMeta = kMetaNone;
    other->httpSource = kMetaSourceSiteControl;
    constexpr int32_t kRemote = 0;
    constexpr int32_t kLocalTrusted = 3;
    const struct {
        const char* name;
        const char* importerUrl;
        int importerVersion;
        int32_t importerSandbox;
        const char* sourceUrl;
        int sourceVersion;
        bool imported;
    } cases[] = {
        { "same site", kRootUrl, 7, kRemote, kLibraryUrl, 7, true },
        { "other site", kRootUrl, 7, kRemote, "http://other.example/library.qmv", 7, false },
        { "local trusted", "file:///games/root.qmv", 7, kLocalTrusted, "http://other.example/library.qmv", 7,
            true },
        { "old from old, other site", kRootUrl, 5, kRemote, "http://other.example/library.qmv", 5, true },
        { "old from newer", kRootUrl, 5, kRemote, kLibraryUrl, 7, false },
    };
    int level = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TagStream library;
        defineShape(library, 1);
        qmvwriter::appendExportAssets(library, { { 1, "Ball" } });
        library.showFrame();
        ScriptPlayer* source = player()->getOrCreateLevel(level++, true);
        source->setURL(c.sourceUrl);
        auto* sourceContext = SecurityContext::create(player()->gc(), &m_site, c.sourceVersion);
        sourceContext->setUrl(c.sourceUrl);
        source->setSecurityContext(sourceContext);
        deliverAll(source, c.sourceUrl, movieBytes(library, uint32_t(c.sourceVersion)));
        source->advanceFrame();
        ASSERT_TRUE(source->completelyLoaded());

        TagStream tags;
        qmvwriter::appendImportAssets(tags, 1, c.sourceUrl, { { 5, "Ball" } });
        tags.showFrame();
        auto movie = std::make_unique<ScriptPlayer>(player());
        movie->setURL(c.importerUrl);
        auto* context = SecurityContext::create(player()->gc(), &m_site, c.importerVersion);
        context->setUrl(c.importerUrl);
        context->setSandboxType(c.importerSandbox);
        movie->setSecurityContext(context);
        deliverAll(movie.get(), c.importerUrl, movieBytes(tags, uint32_t(c.importerVersion)));
        movie->advanceFrame();
        EXPECT_EQ(movie->pendingImport(), -1);
        EXPECT_EQ(movie->currentFrame(), 0) << "the timeline goes on";
        EXPECT_EQ(movie->findCharacter(5) != nullptr, c.imported);
        if (c.imported) {
            EXPECT_EQ(movie->findCharacter(5), source->findCharacter(1));
        }
    }
    EXPECT_FALSE(player()->abortFlag());
}

// Unloading forgets the wait with the content: a later load reads no
// stale import tag, and the player's count of imports under way goes down.
TEST_F(ImportsTest, AResetForgetsThePendingImport)
{
    auto movie = std::make_unique<ScriptPlayer>(player());
    const int32_t before = player()->nestedImportCount();
    movie->beginImport(7, 10, 20, 57);
    player()->setNestedImportCount(before + 1);
    EXPECT_FALSE(movie->importsReady()) << "level 7 is not there";
    movie->reset();
    EXPECT_EQ(movie->pendingImport(), -1);
    EXPECT_EQ(player()->nestedImportCount(), before);
    EXPECT_TRUE(movie->importsReady());
}

} // namespace
