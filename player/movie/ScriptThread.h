// player/movie/ScriptThread.h
//
// ScriptThread: the timeline of one movie or sprite instance. It walks the
// movie's tag stream frame by frame, hands every tag to its handler
// (ScriptThreadDispatch.cpp), counts frames, plays, stops, loops and seeks
// (ScriptThreadTimeline.cpp). A thread made for a player is in that
// player's registry from construction to destruction; one made without a
// player is in none.
//
// A clip's thread also links its display node (rootObject), the movie whose
// characters it uses and the clip's legacy script object (a counted
// reference, made on first need). Callers that may unload the thread hold
// its counted handle (getThreadHandle): the handle outlives the thread and
// then answers null.
//
// Invariants:
//  1. The reader's position is the next tag header; limit is how many bytes
//     of tag data have arrived, startPosition the first tag's offset.
//  2. currentFrame is the 0-based frame last shown, -1 before the first
//     ShowFrame; it never passes the movie's last loaded frame on the
//     movie's own thread.
//  3. A nonzero status (-2 out of memory, -4 unusable data, -5 the player
//     aborts) stops the timeline for good; once the player aborts every
//     timeline operation returns -5.
//  4. Tag handlers never throw: a record that runs past its tag sets the
//     reader's error flag, and the dispatcher aborts the player after it.
#pragma once

#include "legacy/objects/ClipEventList.h"
#include "media/video/SortedIntMap.h"
#include "player/movie/BitReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace VHgc {
class GCRoot;
}

class CorePlayer;
class DisplayList;
class LegacyScriptObject;
class SObject;
class ScriptPlayer;
struct CharacterDefinition;
struct StreamSoundState;
class StreamAudioPlayer;
class StreamAudioFeed;
class CSoundChannel;
class SoundCounter;
struct StreamAudioMessage;
struct SoundXform;

// The scenes and frame labels of a timeline (DefineSceneAndFrameLabelData).
struct SceneData {
    struct Scene {
        int32_t offset = 0;
        std::string name;
        int32_t frameCount = 0;
    };
    struct Label {
        int32_t frame = 0;
        std::string name;
    };
    std::vector<Scene> scenes;
    std::vector<Label> labels;
};

class ScriptThread {
public:
    // Flags word.
    enum Flag : uint16_t {
        kLoop = 0x0001,
        kPlaying = 0x0002,
        kPlayRequested = 0x0004,
        kLoadEventFired = 0x0008,
        kEnded = 0x0010,
        kSkipNextAdvance = 0x0020,
        // Tags run without actions, sounds or frame-script queueing.
        kSilent = 0x0040,
        kStarted = 0x0080,
        kStreamSeekPending = 0x0100,
        kRemovingThread = 0x0200,
        // A video node's record: what it shows comes from a NetStream.
        kShowsStream = 0x0400,
        kRootCreated = 0x0800,
        kRemoveAtOnce = 0x1000,
        kWaitingForData = 0x2000,
    };
    // The flags idleInWalk reads.
    static constexpr uint16_t kWalkFlags = kPlaying | kSkipNextAdvance | kRemovingThread;
    // Results of processTag, runTagsToFrame and seek besides a status.
    static constexpr int kTagDone = 0;
    static constexpr int kWait = 1;
    static constexpr int kTimelineEnded = 2;
    static constexpr int kCorrupt = -1;
    static constexpr int kNoRootObject = -2;
    static constexpr int kNoMovie = -3;
    static constexpr int kAborting = -5;
    // The status a thread gets that must never run tags (buttons, edit
    // text, video).
    static constexpr int16_t kNeverRuns = 2;

    explicit ScriptThread(CorePlayer* player = nullptr);
    virtual ~ScriptThread();
    ScriptThread(const ScriptThread&) = delete;
    ScriptThread& operator=(const ScriptThread&) = delete;

    CorePlayer* player() const { return m_player; }
    // The thread's slot in its player's registry; 0 when not registered.
    uint32_t registryIndex() const { return m_registryIndex; }
    void setRegistryIndex(uint32_t index) { m_registryIndex = index; }
    // Where the player's list of placed timelines keeps this one, so that
    // it is taken out without a lookup; kNotPlaced outside it.
    static constexpr size_t kNotPlaced = ~size_t(0);
    size_t placedSlot() const { return m_placedSlot; }
    void setPlacedSlot(size_t slot) { m_placedSlot = slot; }
    int32_t currentFrame() const { return m_currentFrame; }
    int32_t totalFrames() const { return m_totalFrames; }
    void setTotalFrames(int32_t frames) { m_totalFrames = frames; }
    uint16_t flags() const { return m_flags; }
    bool hasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void setFlag(Flag flag, bool on)
    {
        const uint16_t was = m_flags;
        m_flags = on ? uint16_t(m_flags | flag) : uint16_t(m_flags & ~flag);
        if ((was ^ m_flags) & kWalkFlags)
            noteWalkState();
    }
    // advanceFrame would return at once and change nothing: the thread is
    // being removed, or it is stopped, has no advance to skip and plays
    // newer content (whose enterFrame clip event does nothing). It speaks
    // for this class's advance: a test thread that advances otherwise keeps
    // playing set while it wants the walk.
    bool idleInWalk() const;

    // --- Play control (ScriptThreadTimeline.cpp) ----------------------------------------
    // The frame driver's per-frame entry.
    virtual void advanceFrame() { advanceFrame(1); }
    void advanceFrame(int32_t step);
    bool isPlaying() const { return hasFlag(kPlaying); }
    void stop();
    void play(bool rewindAtEnd = false);
    // Stop, then seek with rebuild to max(frame, 0).
    void seekToFrame(int32_t frame);
    int seek(int32_t frame, bool rebuild);
    int runTagsToFrame(int32_t frame);
    // Processes exactly one tag (ScriptThreadDispatch.cpp).
    int processTag();
    // Stops and releases the thread's stream sound when one plays; the
    // thread leaves its player's list of stream-sound threads
    // (ScriptThreadSound.cpp).
    void stopStreamSound();
    // Tells the video nodes among the root object and its direct children
    // whether the timeline plays, through the hook the video subsystem
    // (above this target) registers; without it nothing changes.
    void notifyVideoPlayState(bool playing)
    {
        if (videoPlayStateHook)
            videoPlayStateHook(m_rootObject, playing);
    }
    static inline void (*videoPlayStateHook)(SObject* root, bool playing) = nullptr;
    // A legacy Sound's start: the sound character as an event sound of
    // this timeline (whose display ancestry sets its transform), looping
    // loops times from offset seconds in; the channel tells soundObject's
    // "onSoundComplete" and counts its samples into counter (offset first).
    // Answers a reference to the listed channel, or null (a muted movie,
    // no sound, a mixer that refuses it).
    CSoundChannel* startSound(CharacterDefinition* sound, int32_t loops, double offsetSeconds,
        LegacyScriptObject* soundObject, SoundCounter* counter);
    // The stream-sound state, made with its defaults on first use; the
    // reading form answers null when none was made.
    StreamSoundState& getSoundStreamState();
    StreamSoundState* soundStreamState() const { return m_streamSound.get(); }
    // The stream channel's data callback: hands the channel the next
    // frame's blocks; false when nothing more is ready or the stream ended.
    bool feedStreamSound();
    // Whether the frame driver advances the thread now: a live stream
    // sound holds it until the sound reaches its current frame.
    bool streamSoundAllowsAdvance() const;
    // The player of the streamed audio that source (a stream, a
    // microphone's loopback) feeds through this thread, made on first use
    // and made anew when the source changes (ScriptThreadSound.cpp).
    StreamAudioPlayer* getStreamPlayer(StreamAudioFeed* source);
    // Plays one of source's audio messages; the ms it decoded.
    int32_t playStreamAudio(
        StreamAudioFeed* source, const StreamAudioMessage& message, const SoundXform* transform);
    // The font named name with style (bit 0 bold, bit 1 italic) in the
    // thread's movie, then in the movie it is placed in, other styles
    // allowed.
    CharacterDefinition* findFont(const char* name, uint32_t style, bool useFont4Table) const;
    // Frame labels: the 0-based frame of the first FrameLabel named name
    // after at least firstFrame frames (case-insensitive unless
    // caseSensitive), -1 when none has arrived; the label of exactly frame,
    // null when it has none or it has not arrived.
    int32_t findLabel(const char* name, int32_t firstFrame, bool caseSensitive);
    const char* labelAtFrame(int32_t frame);
    // Every FrameLabel that has arrived, in tag order, each with the number
    // of frames before it.
    std::vector<SceneData::Label> frameLabels();
    // The text of the last FrameLabel met, null after a reset or rewind.
    const char* currentLabel() const { return m_currentLabel; }
    const SceneData* sceneData() const { return m_sceneData.get(); }
    // Whether the movie's TX3 declaration is ignored (its bytecode and
    // scene data unused): once legacy script has loaded a movie into a
    // numbered level every movie but the root runs as legacy content, as
    // does one in a level of its own or one that no Loader brought in
    // (preload movies excepted).
    bool forcesLegacyMode() const;
    // The legacy clip event of kind; true when one of the clip's actions
    // matched it or a handler call of its legacy object was queued.
    // Events heard once a frame fire once between two enterFrame (2)
    // events; keyCode picks the key-press records. From version 6 a
    // button-like event also seeks the clip to its frame label ("_up",
    // "_over", "_down"; menuForm is the drag-out of a menu, which leaves
    // it up).
    bool fireClipEvent(uint32_t kind, int32_t keyCode = 0, bool menuForm = false);
    // The clip's actions for the construct-kind event 0x40000, gathered in
    // a list of their own and run at once in a new legacy action frame
    // (the player's current frame is back afterwards); then the player
    // runs its pending legacy actions. Whether the event had actions.
    bool fireDataEvent();
    // The length of the tag-structured block at bytes (length bytes) up to
    // its End tag: the offset just after the last complete tag before it,
    // or before the first tag that runs past the block. A corrupt header
    // aborts the player and measures 0.
    int32_t measureTagBlock(const uint8_t* bytes, int32_t length) const;
    // The position just after the first tag header of code 0 in length
    // bytes of tag-structured data, skipping the body of every other tag
    // (2 for clip actions whose reserved word is 0). 0 when the data holds
    // no such header inside its length, a negative length included; a
    // negative 32-bit tag length also aborts the player's script work.
    static int32_t endOfTagRun(CorePlayer* player, const uint8_t* data, int32_t length);
    // The clip actions its placements gave.
    ClipEventList& clipEvents() { return m_clipEvents; }
    const ClipEventList& clipEvents() const { return m_clipEvents; }
    // Tears the timeline down once: it leaves the player's lists.
    void destroy();
    bool isDestroyed() const { return m_destroyed; }

    // The clip's display node, null when it has none.
    SObject* rootObject() const { return m_rootObject; }
    void setRootObject(SObject* node) { m_rootObject = node; }
    // The movie the clip belongs to (a movie belongs to itself).
    virtual ScriptPlayer* movie() const { return m_movie; }
    void setMovie(ScriptPlayer* movie)
    {
        m_movie = movie;
        noteWalkState();
    }
    DisplayList* displayList() const { return m_displayList; }
    void setDisplayList(DisplayList* list) { m_displayList = list; }
    int32_t depth() const { return m_depth; }
    void setDepth(int32_t depth) { m_depth = depth; }
    int32_t fileOffset() const { return m_fileOffset; }
    void setFileOffset(int32_t offset) { m_fileOffset = offset; }
    // The clip's legacy object. The thread holds a counted reference, and a
    // root over the link keeps the object from a sweep while the clip lives.
    LegacyScriptObject* scriptObject() const { return m_scriptObject; }
    void setScriptObject(LegacyScriptObject* object);

    // --- Tag data -----------------------------------------------------------------------
    BitReader& reader() { return m_reader; }
    const BitReader& reader() const { return m_reader; }
    int16_t status() const { return m_status; }
    void setStatus(int16_t status) { m_status = status; }
    int32_t limit() const { return m_limit; }
    void setLimit(int32_t limit) { m_limit = limit; }
    int32_t startPosition() const { return m_startPosition; }
    void setStartPosition(int32_t position) { m_startPosition = position; }
    int32_t wantedFrame() const { return m_wantedFrame; }
    void setWantedFrame(int32_t frame) { m_wantedFrame = frame; }
    int32_t pendingCodePosition() const { return m_pendingCodePosition; }
    // The offsets of the bytecode and SymbolClass tags already handled; made
    // without arrays (most timelines carry no code).
    SortedIntMap& decodedCodeTags() { return m_decodedCodeTags; }
    // The character exported under name by the thread's movie, or null.
    CharacterDefinition* findExportedCharacter(const char* name) const;
    // Sets the reader over a sprite's tag data: data is the movie's
    // buffer, the timeline runs from start over length bytes.
    void attachTagData(
        const StreamReader& source, int32_t start, int32_t length, int32_t frames, int32_t fileOffset);
    // The timeline back at its start with no data: frame -1, no frames,
    // status 0, reader at 0 without a block, playing and looping.
    void reset();

    // A counted handle that tells whether the thread still exists.
    struct Handle {
        ScriptThread* thread;
        int32_t count;
    };
    static Handle* getThreadHandle(ScriptThread* thread);
    static void releaseThreadHandle(Handle* handle);

protected:
    // Every node of the root's subtree that names this thread forgets it;
    // the root link goes too.
    void unlinkNodes();

private:
    // Tells the player's registry whether the frame driver may pass this
    // thread by (idleInWalk).
    void noteWalkState();
    // --- Tag handlers (ScriptThreadDispatch.cpp, ScriptThreadDefinitions.cpp,
    // ScriptThreadPlacement.cpp) -----------------------------------------------------
    friend struct ThreadTagHandlers;
    int waitForData();
    void showFrame();
    bool runsTX3() const;
    // The thread plays a TX3 movie made of an image's content.
    bool playsNonMovieContent() const;
    // --- Bytecode tags (ScriptThreadBytecode.cpp) --------------------------------------
    // The frame's bytecode blocks and symbol classes from the first pending
    // code tag up to the ShowFrame, through the player's VM binding.
    void decodeBytecodeBlocks();
    // Records the code tag at offset as handled; false when it was already.
    bool markCodeTagHandled(int32_t offset);

    CorePlayer* m_player;
    uint32_t m_registryIndex = 0;
    size_t m_placedSlot = kNotPlaced;
    bool m_destroyed = false;
    std::unique_ptr<SceneData> m_sceneData;
    uint16_t m_flags = kStarted;
    int32_t m_currentFrame = -1;
    int32_t m_totalFrames = 0;
    SObject* m_rootObject = nullptr;
    ScriptPlayer* m_movie = nullptr;
    DisplayList* m_displayList = nullptr;
    LegacyScriptObject* m_scriptObject = nullptr;
    std::unique_ptr<VHgc::GCRoot> m_scriptObjectRoot;
    Handle* m_handle = nullptr;
    BitReader m_reader;
    int16_t m_status = 0;
    int32_t m_limit = 0;
    int32_t m_startPosition = 0;
    int32_t m_wantedFrame = 0;
    int32_t m_depth = 0;
    int32_t m_fileOffset = 0;
    int32_t m_pendingCodePosition = -1;
    uint32_t m_firedClipEvents = 0;
    ClipEventList m_clipEvents;
    const char* m_currentLabel = nullptr;
    SortedIntMap m_decodedCodeTags { 0 };
    std::unique_ptr<StreamSoundState> m_streamSound;
    std::unique_ptr<StreamAudioPlayer> m_streamPlayer;
    StreamAudioFeed* m_streamPlayerSource = nullptr;
};

// Holds a thread's counted handle for a scope; thread() is null once the
// thread is gone (or when none was given).
class ThreadHandleRef {
public:
    explicit ThreadHandleRef(ScriptThread* thread)
        : m_handle(thread ? ScriptThread::getThreadHandle(thread) : nullptr)
    {
        if (m_handle)
            ++m_handle->count;
    }
    ~ThreadHandleRef() { ScriptThread::releaseThreadHandle(m_handle); }
    ThreadHandleRef(const ThreadHandleRef&) = delete;
    ThreadHandleRef& operator=(const ThreadHandleRef&) = delete;
    bool held() const { return m_handle != nullptr; }
    ScriptThread* thread() const { return m_handle ? m_handle->thread : nullptr; }
    // True when a thread was given and has been destroyed since.
    bool died() const { return m_handle && !m_handle->thread; }

private:
    ScriptThread::Handle* m_handle;
};
