// player/movie/ScriptPlayer.h
//
// ScriptPlayer: a movie: its root timeline thread, the consumer that a URL
// stream feeds (the container header, the one buffer of the uncompressed
// movie, frame rate, stage size, frames loaded), the completion of its
// load and what the player reads of it (QMV version, URL, level).
// A level movie also has its level number, its link to the next level movie
// (the level chain starts at level 0, which the player owns; each level owns
// the next) and its root display node, which it keeps from the collector
// and unlinks from the display list when it goes.
//
// Intake invariants:
//  1. The declared length is negative until the 8 header bytes are in;
//     then the buffer holds declared length + 17 bytes (sized in 64 bits)
//     and is never moved: the thread's limit counts the bytes present.
//  2. A nonzero stream state (the thread's status: -1 invalid header, -2
//     out of memory, -4 decompression failed, -5 refused) ends the intake.
//  3. Frames loaded counts the ShowFrame tags of complete tags; 16000 once
//     the whole movie is in.
#pragma once

#include "net/access/HttpHeaders.h"
#include "net/access/URLStreamConsumer.h"
#include "player/display/DisplayGeometry.h"
#include "player/movie/MovieDecompressor.h"
#include "player/movie/ScriptThread.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class ActionList;
class Mp3StreamConverter;
class SObject;
class ScriptPlayerHandle;
class ScriptValueTable;
class SecurityContext;
struct CharacterDefinition;
struct MovieFontTables;
namespace VHgc {
class GCRoot;
class RCObject;
}

class ScriptPlayer : public ScriptThread, public URLStreamConsumer {
public:
    // Stream states.
    static constexpr int16_t kStreamInvalid = -1;
    static constexpr int16_t kStreamOutOfMemory = -2;
    static constexpr int16_t kStreamDecompressionFailed = -4;
    static constexpr int16_t kStreamRefused = -5;
    // Content kinds; 1 is a movie (or text starting "<?").
    static constexpr int32_t kKindNone = 0;
    static constexpr int32_t kKindMovie = 1;
    // Load-flag bits.
    static constexpr uint32_t kLoadPreloadMovie = 1u << 3;
    // A native extension's library movie: it starts as soon as it is in,
    // as a preloaded movie does, so that its classes are defined before
    // the root movie runs.
    static constexpr uint32_t kLoadExtensionLibrary = 1u << 13;
    static constexpr uint32_t kLoadStreamedSound = 1u << 11;
    static constexpr uint32_t kLoadSound = (1u << 11) | (1u << 12);
    // FileAttributes bits the intake reads or sets.
    static constexpr uint32_t kAttributeUseNetwork = 1u << 0;
    static constexpr uint32_t kAttributeTX3 = 1u << 3;
    static constexpr uint32_t kAttributeProcessed = 1u << 5;
    static constexpr uint32_t kAttributeNoReload = 1u << 24;
    // Frames loaded once the whole movie is in.
    static constexpr int32_t kAllFramesLoaded = 16000;
    // The pending-check mode while a security check holds the data back.
    static constexpr int32_t kSecurityCheckPending = 4;
    // The version a movie reads without content and without a parent.
    static constexpr int kVersionWithoutContent = 43;
    // The response header that vouches for a movie.
    static constexpr const char* kMovieContentType = "application/x-pelmora-vexa";

    // What a load by a Loader tells it (the Loader lives above the VM
    // binding and registers itself on the movie it loads).
    class LoaderHook {
    public:
        virtual ~LoaderHook() = default;
        virtual void loadCompleted() = 0;
        // An "ioError" or error event with the player's message.
        virtual void loadFailed(int32_t error, const char* message) = 0;
        // The load was closed before its end.
        virtual void loadClosed() = 0;
        virtual bool reloadRequested() const { return false; }
        virtual void bytesTotal(int32_t /*count*/) { }
        virtual void progress(int32_t /*count*/) { }
        // A movie served as an attachment was refused (2190 with the URL).
        virtual void attachmentRefused(const std::string& /*url*/) { }
        // The deblocking filter of the load's context, for image content.
        virtual double deblockingFilter() const { return 0; }
        // The security context of the code that asked for the load (null:
        // the content keeps what it was given).
        virtual SecurityContext* loaderContext() const { return nullptr; }
        // The sandbox refused the content (a security error with the
        // loader's and the content's URLs).
        virtual void contentRefused(
            int32_t /*error*/, const std::string& /*first*/, const std::string& /*second*/)
        {
        }
        // The content's imports were refused (a security error on its
        // LoaderInfo with the importer's and the exporter's URLs); the load
        // goes on.
        virtual void importsRefused(
            int32_t /*error*/, const std::string& /*importer*/, const std::string& /*exporter*/)
        {
        }
        // Which context image and sound content receives: 0 its URL's, 1
        // (a security domain was given) the loader's import path when the
        // exact domains differ, 2 (bytes) the Loader's own.
        virtual int32_t securityMode() const { return 0; }
        // The context the Loader itself was made under.
        virtual SecurityContext* ownContext() const { return nullptr; }
        // The content (a movie at its header, image or sound at its
        // kind) has its context: content of another domain gets a code
        // domain of its own. False when making it raised (reported as
        // uncaught): the delivery ends.
        virtual bool contentContextSet(SecurityContext* /*content*/) { return true; }
    };

    // The allocation of a movie's buffer (null: refused); tests and the
    // fuzzer put a refusing one in place.
    using BufferAllocator = void* (*)(size_t size);
    static void setBufferAllocator(BufferAllocator allocator);

    explicit ScriptPlayer(CorePlayer* player);
    ~ScriptPlayer() override;

    ScriptPlayer* movie() const override { return const_cast<ScriptPlayer*>(this); }

    // --- Levels ------------------------------------------------------------------------
    // The reserved level whose name is "_global".
    static constexpr int32_t kGlobalLevel = 15999;
    // The first of the three levels the player keeps for itself.
    static constexpr int32_t kFirstInternalLevel = 2130706429;
    int32_t levelNumber() const { return m_levelNumber; }
    void setLevelNumber(int32_t level) { m_levelNumber = level; }
    ScriptPlayer* nextLevel() const { return m_nextLevel.get(); }
    std::unique_ptr<ScriptPlayer> takeNextLevel() { return std::move(m_nextLevel); }
    void setNextLevel(std::unique_ptr<ScriptPlayer> next) { m_nextLevel = std::move(next); }
    // The movie was made for a numbered-level request.
    bool isLevelMovie() const { return m_levelFlag; }
    void setLevelMovie(bool flag) { m_levelFlag = flag; }
    // The movie whose timeline holds this movie's root (its root node's
    // parent's thread's movie), or null for a root on no timeline.
    ScriptPlayer* parentMovie() const;
    // Whether movie, or a movie up its chain of parent movies, is of
    // version 8 or later (the float matrices and version-8 name rules).
    static bool hasVersion8Ancestor(const ScriptPlayer* movie);
    // The movies registered with this one: the child movies its Loaders
    // loaded, searched for fonts after its own. A movie is registered with
    // at most one other; registering it again moves it, and either movie
    // going away ends the link (no dangling pointer is left).
    void registerChildMovie(ScriptPlayer* child);
    void unregisterChildMovie(ScriptPlayer* child);
    const std::vector<ScriptPlayer*>& childMovies() const { return m_childMovies; }
    ScriptPlayer* registeredWith() const { return m_registeredWith; }
    // Makes node this movie's root display node and the node's thread.
    SObject* setRootNode(SObject* node);
    int32_t framesLoaded() const { return m_framesLoaded; }
    void setFramesLoaded(int32_t frames) { m_framesLoaded = frames; }
    // The movie's dictionary of characters by id, 128 buckets by id & 0x7F,
    // newest first. createCharacter answers null for an id already defined
    // (the first definition of an id wins); else a new record (kind 0,
    // empty bounds, data length unset) at the head of its bucket.
    // character answers the record of an id as it stands (an alias too),
    // findCharacter follows aliases to the real record.
    CharacterDefinition* createCharacter(uint16_t id);
    CharacterDefinition* character(uint16_t id) const;
    CharacterDefinition* findCharacter(uint16_t id) const;
    CharacterDefinition* defineCharacter(uint16_t id, int32_t kind);
    // Takes every record of id out of its bucket. With destroy the records
    // go; without, each gets id 0xFFF3 and stays on the freed list, so
    // instances that show it keep drawing it until the movie dies.
    void freeCharacter(uint16_t id, bool destroy);
    // A record no bucket holds, owned by the movie (bitmap shapes made by
    // placement, private copies).
    CharacterDefinition* makeUnlistedCharacter();
    // An unlisted copy of record marked as a private copy (one instance
    // owns it).
    CharacterDefinition* makePrivateCopy(const CharacterDefinition& record);
    // Hands an unlisted record over to the one that owns it from now on
    // (the instance a private copy was made for); null when the movie
    // holds no such unlisted record. freeUnlistedCharacter drops one that
    // nobody took.
    std::unique_ptr<CharacterDefinition> takeUnlistedCharacter(CharacterDefinition* record);
    void freeUnlistedCharacter(CharacterDefinition* record);
    // The records the movie owns, listed or not.
    size_t recordCount() const { return m_records.size(); }
    // The first JPEGTables tag's bytes (null when none was met).
    const uint8_t* jpegTables() const { return m_jpegTables; }
    int32_t jpegTablesLength() const { return m_jpegTablesLength; }
    bool jpegTablesSeen() const { return m_jpegTablesSeen; }
    void setJpegTables(const uint8_t* bytes, int32_t length)
    {
        m_jpegTablesSeen = true;
        m_jpegTables = bytes;
        m_jpegTablesLength = length;
    }
    // Holds the movie's records back (FreeCharacter) until the movie dies.
    size_t freedCharacterCount() const { return m_freedCount; }

    // --- Header values -------------------------------------------------------------------
    // Frames per second and the frame interval in ms: set from the header
    // (interval 1 ms for a rate of 0), or by setFrameRate (1000 ms for a
    // rate that is not positive).
    double frameRate() const { return m_frameRate; }
    double frameInterval() const { return m_frameInterval; }
    void setFrameRate(double rate)
    {
        m_frameRate = rate;
        m_frameInterval = rate > 0 ? 1000.0 / rate : 1000.0;
    }
    const std::string& url() const { return m_url; }
    void setURL(const std::string& url) { m_url = url; }
    // The movie was made from bytes a script handed over, so its URL is
    // its loader's, not where its bytes came from.
    bool madeFromBytes() const { return m_madeFromBytes; }
    void setMadeFromBytes(bool flag) { m_madeFromBytes = flag; }
    // Its load was sent on elsewhere: url() is where the data came from,
    // which differs from the place asked for. A caller of another site
    // that may not reach the content is not told where that is.
    bool redirected() const { return m_redirected; }
    void setRedirected(bool flag) { m_redirected = flag; }
    int32_t stageWidth() const { return m_stageWidth; }
    int32_t stageHeight() const { return m_stageHeight; }
    void setStageSize(int32_t width, int32_t height)
    {
        m_stageWidth = width;
        m_stageHeight = height;
    }
    // The header's version byte, 10 until content sets one.
    int version() const { return m_version; }
    void setVersion(int version)
    {
        m_version = version;
        m_versionStored = true;
    }
    // The stored version; without one, 43 for a movie whose root node is
    // not placed, else the content version of the node it is placed under
    // (below 6 reads as 0).
    int getQMVVersion() const;
    // The API level a movie's code runs at, from its header's version:
    // 0 below version 10, then one level a version up to level 34 (version
    // 43 on).
    static int32_t apiVersionForMovieVersion(int version);
    int32_t getApiVersion() const { return apiVersionForMovieVersion(m_version); }
    bool caseSensitiveNames() const { return m_caseSensitive; }
    // The security context of the movie's content, set by its loader (null
    // until then); a root keeps it while the movie holds it.
    SecurityContext* securityContext() const { return m_securityContext; }
    // The movie's table of legacy values (capacity 16 at first); null for a
    // movie made without a player's collector.
    ScriptValueTable* legacyValues() const { return m_legacyValues; }
    void setSecurityContext(SecurityContext* context);
    // A loaded movie's context from the player's security table once its
    // header's flags are known, checked by the loader's and the content's
    // policies; false (the load refused and closed) when the sandbox
    // refuses it (ScriptPlayerSecurity.cpp).
    bool bindSecurityContext(uint32_t fileAttributes);
    // Image and sound content's context, once its kind is known: its URL's
    // at the requester's version, or what the load's security mode asks
    // for; false when the delivery ends there.
    bool bindContentContext();
    void bindPreloadedContext(uint32_t fileAttributes);
    // A movie loaded by its URL into a level (a root the device's shell
    // loads over the last one): the context of its own URL.
    void bindLevelContext(uint32_t fileAttributes);
    // The context of the movie's own URL (a file path taken as a file URL).
    SecurityContext* contextOfOwnUrl(uint32_t fileAttributes, bool skipSearch);
    // A legacy movie a Loader loads, refused by the player's two switches
    // (the configuration's and the script's) for the content that asked:
    // true once the refusal (2111) is reported to the Loader.
    bool refuseLegacyLoad();
    // Content of the current script generation (bytecode blocks).
    bool isTX3() const { return m_tx3; }
    // A change clears the player's idle marks, which depend on it.
    void setTX3(bool flag);
    uint32_t fileAttributes() const { return m_fileAttributes; }
    // The frame rectangle's size in pixels once the header is parsed and the
    // stream state is 0.
    bool getStageSize(int32_t* width, int32_t* height) const;
    const SRECT& frameRect() const { return m_frameRect; }

    // --- Intake ------------------------------------------------------------------------
    int32_t declaredLength() const { return m_declaredLength; }
    int32_t loadedLength() const { return limit(); }
    // The movie's bytes as received so far (loadedLength of them), null
    // before the buffer exists.
    const uint8_t* receivedData() const { return m_data; }
    bool headerParsed() const { return m_headerParsed; }
    // The URL of a movie's debug-symbol file: a final ".qmv" of the path
    // (before any query) reads ".qmd", any other path gets ".qmd" inserted
    // before the query; empty for the player's own pages, which have none.
    static std::string symbolURLFor(const std::string& movieURL);
    bool headerProcessed() const { return m_headerProcessed; }
    int32_t contentKind() const { return m_contentKind; }
    void setContentKind(int32_t kind) { m_contentKind = kind; }
    uint32_t loadFlags() const { return m_loadFlags; }
    void setLoadFlags(uint32_t flags) { m_loadFlags = flags; }
    int64_t bytesTotal() const { return m_bytesTotal; }
    void setBytesTotalOnly(int64_t count) { m_bytesTotal = count; }
    int64_t bytesReceived() const { return m_bytesReceived; }
    void setResponseHeaders(const HttpHeaders& headers) { m_responseHeaders = headers; }
    void setResponseHeaders(const std::string& lines)
    {
        m_responseHeaders = HttpHeaders(lines, HttpHeaders::kLines);
    }
    const std::string& responseHeaders() const { return m_responseHeaders.text(); }
    // The value of a response header (names without regard to case; several
    // lines joined with ", "); false when absent.
    bool responseHeader(const char* name, std::string* value) const;
    // Parses the body header once and counts the frames that have arrived.
    void parseHeader();
    // The movie's parameters: the variables of its URL's query string, in
    // the order they came (a name given again takes the later value in its
    // first place). Its LoaderInfo shows them.
    using Parameters = std::vector<std::pair<std::string, std::string>>;
    const Parameters& parameters() const { return m_parameters; }
    // Content that is no movie (ScriptPlayerContent.cpp): the raw buffer is
    // classified; a streamed MP3 is converted as it arrives and reaches
    // the growing movie buffer through the raw-data path; images and MP3
    // files become content movies once the data may be used.
    // False when the delivery ends at the content's security set-up.
    bool classifyRawBuffer();
    // The response's "nosniff" refuses the content as a movie.
    bool refusedByNoSniff() const;
    void fireLoadEvent();
    bool buildContentMovie(const uint8_t* data, int32_t length, int32_t type);
    void buildStreamSoundMovie(const uint8_t* data, int32_t length);
    void intakeStreamSound(const uint8_t* bytes, int32_t count);

    // --- A legacy Sound's URL load ------------------------------------------------------
    // The hidden timeline that loads a URL sound for a legacy Sound object:
    // the object hears the data as it arrives (for its ID3 tags) and
    // "onLoad" at the end. The object is held without a count: its release
    // closes the timeline first (PlayerMovieFactories::closeSoundLoad), so the pointer
    // never outlives it, and no cycle keeps either alive.
    void setLegacySoundTarget(LegacyScriptObject* sound, int32_t loadId);
    LegacyScriptObject* legacySoundTarget() const { return m_legacySoundTarget; }
    int32_t soundLoadId() const { return m_soundLoadId; }
    // The streamed sound's length so far in ms (0 for an event sound).
    double loadedSoundMs() const;
    // Frames a streamed sound's converter wrote (0 for an event sound).
    int64_t streamedSoundFrames() const;
    // The load made a sound: an event sound's definition or a stream head.
    bool holdsLoadedSound() const;
    // The end of the load: the sound is defined, and the Sound hears
    // "onLoad" with whether a sound loaded.
    void completeSoundLoad(bool success);

    // --- The consumer interface ----------------------------------------------------------
    bool deliversToNetStream() override { return false; }
    void streamReceived(const uint8_t* bytes, int32_t count, bool preload) override;
    void streamSecurityReady() override;
    bool deliversToTargetMovie() override { return false; }
    void streamBytesTotal(int32_t count) override;
    // A variables load's legacy object shows the bytes it will receive as
    // "_bytesTotal" (and those it has as "_bytesLoaded").
    void setLegacyBytesTotal(int32_t count);
    bool streamData(const uint8_t* bytes, int32_t count) override;
    void streamComplete(bool success, int32_t version) override;

    // --- The load ------------------------------------------------------------------------
    LoaderHook* loader() const { return m_loader; }
    void setLoader(LoaderHook* loader) { m_loader = loader; }
    void reportProgress(int32_t count);
    void markCutShort();
    bool cutShort() const { return m_cutShort; }
    // Why content that is no movie was not made into one (an image too
    // large to draw, a header that cannot be read); empty otherwise.
    const std::string& contentRefusal() const { return m_contentRefusal; }
    bool completeReported() const { return m_completeReported; }
    bool closed() const { return m_closed; }
    void setClosed(bool flag) { m_closed = flag; }
    bool loadEventFired() const { return m_loadEventFired; }
    // The legacy clip events of a movie's arrival: data (a frame, or the
    // whole movie, arrived) and load.
    static constexpr uint32_t kDataClipEvent = 0x100;
    static constexpr uint32_t kLoadClipEvent = 0x1;
    void beginSecurityWait(int32_t mode);
    // Allowed: the held data is replayed in order and a deferred completion
    // reported; refused: the load completes as failed and the data goes.
    void endSecurityWait(bool allowed);
    bool securityWaitPending() const { return m_pendingCheckMode == kSecurityCheckPending; }
    // The object a load delivers to instead of a timeline (a variables
    // load's legacy object): counted, kept from the collector.
    VHgc::RCObject* loadTargetObject() const { return m_loadTarget.object; }
    void setLoadTargetObject(VHgc::RCObject* object);
    // A variables load into a level (its number) or a clip path (level
    // -1): the text is read into that timeline's variables at completion.
    void setVariablesTarget(int32_t level, const std::string& path);
    bool hasVariablesTarget() const { return m_variablesTarget.set; }
    // A variables load of either kind: its bytes are kept as text, never
    // parsed as a movie.
    bool loadsVariables() const { return m_loadTarget.object || m_variablesTarget.set; }

    // The legacy loader's record of a load: the target path and the
    // listener told "onLoadInit" (counted, kept from the collector); the
    // player sets notified once it has told it, and waits while the
    // second load-state flag is set.
    void setLoaderRecord(const std::string& targetPath, VHgc::RCObject* listener);
    bool hasLoaderRecord() const { return m_hasLoaderRecord; }
    const std::string& loaderTargetPath() const { return m_loaderTargetPath; }
    VHgc::RCObject* loaderListener() const { return m_loadTarget.listener; }
    bool loadNotified() const { return m_loadNotified; }
    // The LoaderInfo of a movie that no Loader loaded (the player's root,
    // a level): made on the first request for it, counted, kept from the
    // collector while the movie lives.
    VHgc::RCObject* loaderInfoObject() const { return m_loadTarget.loaderInfo; }
    void setLoaderInfoObject(VHgc::RCObject* info) { holdCounted(&m_loadTarget.loaderInfo, info); }
    // What that LoaderInfo hears of the movie's stream: its progress and
    // the failure of the root movie's stream. The LoaderInfo's natives,
    // above the movie, register them when they make the first one.
    struct OwnInfoEvents {
        void (*progress)(VHgc::RCObject* info);
        void (*ioError)(VHgc::RCObject* info, int32_t error);
    };
    static void setOwnInfoEvents(const OwnInfoEvents* events);
    // Set once the per-frame step has made and announced the movie's root
    // (its first frame ran); a LoaderInfo made later is ready at once.
    bool rootAnnounced() const { return m_rootAnnounced; }
    void setRootAnnounced(bool flag) { m_rootAnnounced = flag; }
    void setLoadNotified(bool flag) { m_loadNotified = flag; }
    bool loadStateWaiting() const { return m_loadStateWaiting; }
    void setLoadStateWaiting(bool flag) { m_loadStateWaiting = flag; }

    // Unloads the content: the movie is as made, ready for a new load.
    void reset();
    // Some of a load has reached the movie.
    bool hasContent() const { return m_headerCount > 0 || m_bytesReceived > 0 || reader().buffer(); }
    bool refusedAsAttachment() const { return m_refused; }
    // After a delivery has been consumed: a waiting timeline may go on, a
    // movie whose frames are counted has its load event.
    void finishDelivery();

    // The movie's counted handle, made on first use with the movie's own
    // reference (ScriptPlayerHandle holds one for a scope).
    ScriptThread::Handle* getScriptPlayerHandle() { return ScriptThread::getThreadHandle(this); }

    // --- Exports and the debug id (ScriptPlayerExports.cpp) ---------------------------
    // The character exported under name (exact text): this movie's table,
    // then for version 6 and later the import sources' (each searched the
    // same way), then the host movie's; null when none has it.
    CharacterDefinition* lookupExport(const char* name) const;
    // Maps name to record, which takes the name as its export name; a
    // record the name mapped to before loses it. A null record drops the
    // name.
    void exportCharacter(const std::string& name, CharacterDefinition* record);
    // The DebugID tag's 16 bytes; all zero until one is met.
    const uint8_t* debugId() const { return m_debugId; }
    void setDebugId(const uint8_t* id);

    // --- Imports (ScriptPlayerImports.cpp) -----------------------------------------------
    // The level number of the movie whose exports this one waits for; -1
    // when it waits for none.
    int32_t pendingImport() const { return m_import.source; }
    // Waits for source's exports: the ImportAssets tag (code, from
    // tagPosition to tagEnd) is read again when they are resolved.
    void beginImport(int32_t source, int32_t tagPosition, int32_t tagEnd, uint16_t code);
    // Whether the movie waits for no import: a pending source that is
    // loaded, complete and ready itself is checked and resolved here.
    bool importsReady();
    // Resolves the pending import from source: at once for content below
    // version 6, else once the player's request policy answers whether the
    // importer may reach the source's URL.
    void checkImportSource(ScriptPlayer* source);
    // The pending tag's characters become alias entries of exporter's
    // exports (none when refused); the wait ends and the held legacy
    // actions go back to the player's queues.
    void resolveImports(ScriptPlayer* exporter, bool allowed);
    // The stream has delivered the whole movie.
    bool completelyLoaded() const { return m_framesLoaded >= kAllFramesLoaded; }
    // Moves the movie's own timeline's queued legacy actions out of the
    // player's queues until the pending import resolves.
    void holdActions();
    // The movies this one took characters from, while they exist.
    std::vector<ScriptPlayer*> importSources() const;

    // --- Debugger tables of legacy code (ScriptPlayerDebugger.cpp) -------------------
    // A line key is (line << 16) | file index. Offsets are action-code
    // offsets in the movie's file. The tables are made on first use.
    static int32_t lineKey(int32_t file, int32_t line)
    {
        return int32_t((uint32_t(line) << 16) | (uint32_t(file) & 0xFFFF));
    }
    void addLineOffset(int32_t file, int32_t line, int32_t offset);
    // The line key of offset (exactly, or with nearest the entry of the
    // greatest offset not above it); -1 when none.
    int32_t lineForOffset(int32_t offset, bool nearest) const;
    // Every offset of the line becomes a breakpoint; false (nothing set)
    // for a line without offsets. A TX3 movie's breakpoints are the VM
    // debugger's, its file index the number the debugger gave the file:
    // false without a debugger.
    bool setBreakpoint(int32_t lineKey);
    bool clearBreakpoint(int32_t lineKey);
    void clearAllBreakpoints();
    // The breakpoint line keys in ascending order.
    std::vector<int32_t> listBreakpoints() const;
    // 1 step out, 2 step in, 4 back to the previous depth, other modes end
    // stepping.
    void setStepMode(int32_t mode);
    int32_t stepDepth() const;
    // Whether legacy code at offset and frame depth stops for the debugger;
    // a stop takes depth as the step depth. stopReason is 1 at a
    // breakpoint and 5 at the start of a line while stepping.
    bool checkStop(int32_t offset, int32_t depth);
    int32_t stopReason() const;
    // The debug-symbol file's id; the file fits the movie when either id
    // is unset (all zero) or both are equal.
    void setSymbolFileId(const uint8_t* id);
    bool symbolFileMatches() const;

    // The movie's text rendering settings, kept for classic text (which
    // defines them; made there on first use, freed with the movie by the
    // deleter they were made with).
    std::shared_ptr<void>& textRenderState() { return m_textRenderState; }

    // --- Fonts (ScriptPlayerFonts.cpp) ----------------------------------------------------
    // The movie's font tables, made on first use.
    MovieFontTables& fontTables();
    // The font registered under name with style (bit 0 bold, bit 1 italic,
    // bit 6 kept as given) in the DefineFont4 table or the classic one;
    // with tryOtherStyles, in movies of version 9 and later, the other
    // styles in the order of the requested one. Null when none.
    static CharacterDefinition* findFont(
        ScriptPlayer* movie, const char* name, uint32_t style, bool useFont4Table, bool tryOtherStyles);
    // Whether the movie's sounds are muted: StartSound and stream sound
    // play nothing while they are.
    bool soundsMuted() const { return m_soundsMuted; }
    void setSoundsMuted(bool muted) { m_soundsMuted = muted; }

protected:
    // The raw data of a load that is not (yet) a movie.
    std::vector<uint8_t>& rawBuffer() { return m_rawBuffer; }
    const std::vector<uint8_t>& rawBuffer() const { return m_rawBuffer; }
    // The bytes appended so far, and the count.
    const uint8_t* bufferData() const { return m_data; }
    // Appends to the movie buffer, growing it to needed + 2065 bytes when
    // it is full; a refused growth sets status -2 and drops the data.
    void appendToBuffer(const uint8_t* bytes, int32_t count);
    // Sounds whose data lies in [from, from + length) point at the same
    // bytes at to (the buffer grew into a new block).
    void rebaseSoundData(const uint8_t* from, int32_t length, const uint8_t* to);
    bool m_discardMode = false;

private:
    bool takeHeaderBytes(const uint8_t*& bytes, int32_t& count);
    bool acceptHeader();
    void intakeBody(const uint8_t* bytes, int32_t count);
    // Header processing; false while it must wait or the load was closed.
    bool processHeader();
    void parseQueryString();
    // The root movie takes the player's start-up variables as parameters.
    void takeStartupVariables();
    void countFrames();
    // Walks the first frame's tags, as far as they have arrived, for a
    // debug-id or enable-debugger tag; one of the kind the debugger serves
    // asks for the movie's debug symbols (symbolURLFor).
    void scanDebuggerTags();
    void abortPlayer();
    bool playerAborting() const;
    // The root (or a preload) movie's start once frame 0 is in: counted
    // when its frames are counted or all its bytes are in.
    void startWhenReady(bool counted);
    void releaseBuffer();
    void holdCounted(VHgc::RCObject** field, VHgc::RCObject* object);

    double m_frameRate = 24;
    double m_frameInterval = 1000.0 / 24;
    std::string m_url;
    Parameters m_parameters;
    int32_t m_stageWidth = 0;
    int32_t m_stageHeight = 0;
    int m_version = 10;
    bool m_versionStored = false;
    bool m_caseSensitive = false;
    bool m_tx3 = true;
    int32_t m_levelNumber = 0;
    bool m_levelFlag = false;
    int32_t m_framesLoaded = 1;
    CharacterDefinition* findFontInTables(const char* name, size_t length, uint32_t style, bool useFont4Table,
        bool tryOtherStyles, int depth) const;

    std::vector<ScriptPlayer*> m_childMovies;
    ScriptPlayer* m_registeredWith = nullptr;
    SObject* m_rootNode = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_rootNodeRoot;
    SecurityContext* m_securityContext = nullptr;
    bool m_madeFromBytes = false;
    bool m_redirected = false;
    std::unique_ptr<VHgc::GCRoot> m_securityContextRoot;
    ScriptValueTable* m_legacyValues = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_legacyValuesRoot;
    std::unique_ptr<ScriptPlayer> m_nextLevel;
    void clearCharacters();
    // Takes the root node this movie's timeline made out of the tree.
    void removeMadeRoot();
    // Takes down what a legacy movie placed below its root, the clips
    // hearing their unload event first.
    void unloadPlacedContent();
    // The listed records by id (null where none is).
    std::vector<CharacterDefinition*> m_byId;
    // Every record the movie made, listed or not (freed, unlisted copies).
    std::vector<std::unique_ptr<CharacterDefinition>> m_records;
    size_t m_freedCount = 0;
    const uint8_t* m_jpegTables = nullptr;
    int32_t m_jpegTablesLength = 0;
    bool m_jpegTablesSeen = false;
    std::map<std::string, CharacterDefinition*> m_exports;
    uint8_t m_debugId[16] = {};
    CharacterDefinition* lookupExportWithin(const char* name, int depth) const;
    // Ends the wait and drops the held actions and the import sources: the
    // content they belong to is going.
    void forgetImports();
    struct ImportState {
        int32_t source = -1;
        int32_t tagPosition = 0;
        int32_t tagEnd = 0;
        uint16_t code = 0;
        // The request policy has not answered the permission check yet.
        bool checking = false;
    } m_import;
    std::vector<std::unique_ptr<ScriptPlayerHandle>> m_importSources;
    // The four queues' records of the movie's own timeline, kept from the
    // collector while held.
    struct HeldActions {
        bool holding = false;
        ActionList* lists[4] = {};
    } m_heldActions;
    std::unique_ptr<VHgc::GCRoot> m_heldActionsRoot;
    struct DebugTables;
    DebugTables& debugTables();
    std::unique_ptr<DebugTables> m_debugTables;

    // Container.
    int32_t m_declaredLength = -1;
    uint8_t m_header[8] = {};
    int32_t m_headerCount = 0;
    bool m_headerParsed = false;
    bool m_headerProcessed = false;
    uint32_t m_fileAttributes = 0;
    int32_t m_scanOffset = 0;
    // Where the debugger-tag scan goes on; done once it met its tag or the
    // first ShowFrame.
    int32_t m_debugScanOffset = 0;
    bool m_debugScanDone = false;
    SRECT m_frameRect;
    // The buffer's bytes, owned by the reader's block.
    uint8_t* m_data = nullptr;
    bool m_urlFixed = false;
    bool m_refused = false;
    std::unique_ptr<MovieDecompressor> m_decompressor;
    MovieTextCheck m_textCheck;
    bool m_textCheckFirstDelivery = false;

    // The load.
    LoaderHook* m_loader = nullptr;
    int32_t m_contentKind = kKindNone;
    uint32_t m_loadFlags = 0;
    int64_t m_bytesTotal = -1;
    int64_t m_bytesReceived = 0;
    HttpHeaders m_responseHeaders;
    std::vector<uint8_t> m_rawBuffer;
    std::unique_ptr<Mp3StreamConverter> m_mp3Converter;
    int32_t m_pendingCheckMode = 0;
    std::vector<uint8_t> m_sideBuffer;
    bool m_completionDeferred = false;
    bool m_completeReported = false;
    bool m_cutShort = false;
    std::string m_contentRefusal;
    bool m_closed = false;
    bool m_loadEventFired = false;
    struct LoadTarget {
        VHgc::RCObject* object = nullptr; // counted
        VHgc::RCObject* listener = nullptr; // counted
        VHgc::RCObject* loaderInfo = nullptr; // counted
    } m_loadTarget;
    struct VariablesTarget {
        bool set = false;
        int32_t level = -1;
        std::string path;
    } m_variablesTarget;
    // The text of a variables load read into a level or clip's variables.
    void completeVariablesTarget(bool success, int32_t version);
    bool m_hasLoaderRecord = false;
    std::string m_loaderTargetPath;
    bool m_loadNotified = false;
    bool m_rootAnnounced = false;
    bool m_loadStateWaiting = false;
    std::unique_ptr<VHgc::GCRoot> m_loadTargetRoot;
    std::shared_ptr<void> m_textRenderState;
    std::shared_ptr<MovieFontTables> m_fontTables;
    bool m_soundsMuted = false;
    LegacyScriptObject* m_legacySoundTarget = nullptr; // not counted (see setLegacySoundTarget)
    int32_t m_soundLoadId = -1;
    // The stream's last 128 bytes, where a trailing tag would be.
    std::vector<uint8_t> m_soundTail;
};

// Holds a movie's counted handle for a scope: movie() is null once the
// movie is gone.
class ScriptPlayerHandle {
public:
    explicit ScriptPlayerHandle(ScriptPlayer* movie)
        : m_movie(movie)
        , m_ref(movie)
    {
    }
    ScriptPlayer* movie() const { return m_ref.held() && !m_ref.died() ? m_movie : nullptr; }

private:
    ScriptPlayer* m_movie;
    ThreadHandleRef m_ref;
};
