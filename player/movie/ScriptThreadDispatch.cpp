// player/movie/ScriptThreadDispatch.cpp: the tag table, processTag, and the
// handlers of the timeline's own tags (End, ShowFrame, SetBackgroundColor,
// DoAction, FrameLabel and the deferred bytecode tags).
#include "legacy/objects/ActionList.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/ScriptThreadTags.h"
#include "player/movie/TagCodes.h"

#include <algorithm>
#include <array>

namespace {

using H = ThreadTagHandlers;
using Entry = ThreadTagHandlers::Entry;
// Maps tag codes to handlers and runs a timeline one tag at a time. processTag reads a header,
// looks the code up through entryFor, runs the handler and then moves the shared reader to the
// tag's end, so a handler may stop reading early. Handlers report trouble through the reader's
// error state or the player's abort flag, which processTag checks afterwards. Action tags are
// queued on the player's action lists, not run on the spot. measureTagBlock and endOfTagRun only
// walk headers and run no handler.
constexpr TagGroup kDef = TagGroup::Definition;
constexpr TagGroup kCtl = TagGroup::Control;
constexpr TagGroup kNil = TagGroup::Consumed;

// One line per code. A null handler is a tag that is taken and does
// nothing.
constexpr Entry kTagTable[] = {
    { 0, kDef, &H::end },
    { 1, kCtl, &H::showFrame },
    { 2, kDef, &H::defineShape },
    { 3, kDef, &H::freeCharacter },
    { 4, kCtl, &H::placeObject },
    { 5, kCtl, &H::removeObject },
    { 6, kDef, &H::defineBits },
    { 7, kDef, &H::defineButton },
    { 8, kDef, &H::jpegTables },
    { 9, kCtl, &H::setBackgroundColor },
    { 10, kDef, &H::defineFont },
    { 11, kDef, &H::defineText },
    { 12, kCtl, &H::doAction },
    { 13, kDef, &H::defineFontInfo },
    { 14, kDef, &H::defineSound },
    { 15, kCtl, &H::startSound },
    { 17, kDef, &H::defineButtonExtra },
    { 18, kCtl, &H::soundStreamHead },
    { 19, kCtl, &H::soundStreamBlock },
    { 20, kDef, &H::defineBits },
    { 21, kDef, &H::defineBits },
    { 22, kDef, &H::defineShape },
    { 23, kDef, &H::defineButtonExtra },
    { 26, kCtl, &H::placeObject2 },
    { 28, kCtl, &H::removeObject },
    { 32, kDef, &H::defineShape },
    { 33, kDef, &H::defineText },
    { 34, kDef, &H::defineButton },
    { 35, kDef, &H::defineBits },
    { 36, kDef, &H::defineBits },
    { 37, kDef, &H::defineEditText },
    { 39, kDef, &H::defineSprite },
    { 43, kCtl, &H::frameLabel },
    { 45, kCtl, &H::soundStreamHead },
    { 46, kDef, &H::defineMorphShape },
    { 48, kDef, &H::defineFont2 },
    { 56, kDef, &H::exportAssets },
    { 57, kDef, &H::importAssets },
    { 59, kCtl, &H::doInitAction },
    { 60, kDef, &H::defineVideoStream },
    { 61, kCtl, &H::videoFrame },
    { 62, kDef, &H::defineFontInfo },
    { 63, kDef, &H::debugID },
    { 64, kDef, &H::enableDebugger },
    { 65, kDef, &H::scriptLimits },
    { 66, kCtl, &H::setTabIndex },
    { 67, kNil, nullptr },
    { 68, kNil, nullptr },
    // FileAttributes: the player's hold hook never holds on this platform.
    { 69, kDef, nullptr },
    { 70, kCtl, &H::placeObject2 },
    { 71, kDef, &H::importAssets },
    { 72, kCtl, &H::bytecode },
    { 73, kDef, &H::defineFontAlignZones },
    { 74, kDef, &H::csmTextSettings },
    { 75, kDef, &H::defineFont2 },
    { 76, kCtl, &H::bytecode },
    { 78, kDef, &H::defineScalingGrid },
    { 80, kNil, nullptr },
    { 81, kNil, nullptr },
    { 82, kCtl, &H::bytecode },
    { 83, kDef, &H::defineShape },
    { 84, kDef, &H::defineMorphShape },
    { 85, kDef, &H::placeBitmap },
    { 86, kDef, &H::sceneAndFrameLabelData },
    { 87, kDef, &H::defineBinaryData },
    { 89, kCtl, &H::startSound2 },
    { 90, kDef, &H::defineBits },
    { 91, kDef, &H::defineFont4 },
    { 93, kDef, &H::enableTelemetry },
    { 94, kCtl, &H::placeObject2 },
    { 254, kNil, nullptr },
    { 1022, kDef, &H::defineSound },
};

// The table indexed by code, built once from the list above.
struct TagIndex {
    // Holds an index into kTagTable, or -1 for a code that has no entry. 1024 slots cover the
    // whole range of a ten-bit code, 0 to 1023.
    std::array<int16_t, 1024> slot {};
    constexpr TagIndex()
    {
        // Index 0 is a real entry, the one for End, so zeroed slots would turn every unlisted code
        // into End.
        for (int16_t& s : slot)
            s = -1;
        // Index and code drift apart where codes are left out: code 17 sits at index 16 because 16
        // is not listed. If a code were listed twice, the later line would win.
        for (size_t i = 0; i < std::size(kTagTable); ++i)
            slot[kTagTable[i].code] = int16_t(i);
    }
};
// Being constexpr, the index is built at compile time, and a listed code above 1023 fails the
// build instead of writing past the array.
constexpr TagIndex kIndex {};

constexpr int32_t kContentKindsNoMovie[] = { 2, 16, 32, 64, 256 };

} // namespace

// True only for a TX3 movie whose content kind equals one of the listed values. The kinds are
// compared whole, not as bits, so 18 does not match although 2 and 16 do.
bool ScriptThread::playsNonMovieContent() const
{
    const ScriptPlayer* owner = movie();
    return owner && owner->isTX3()
        && std::find(std::begin(kContentKindsNoMovie), std::end(kContentKindsNoMovie), owner->contentKind())
        != std::end(kContentKindsNoMovie);
}

// Never fails: an unlisted or out-of-range code gets an entry with group None and no handler. The
// group is what tells it from a listed tag that has a null handler.
ThreadTagHandlers::Entry ThreadTagHandlers::entryFor(uint16_t code)
{
    const int16_t at = code < kIndex.slot.size() ? kIndex.slot[code] : int16_t(-1);
    return at < 0 ? Entry { code, TagGroup::None, nullptr } : kTagTable[at];
}

// Does nothing without a player and does not unwind the caller, so a handler must still return by
// itself after calling it.
void ThreadTagHandlers::abortPlayer(ScriptThread& thread)
{
    if (CorePlayer* player = thread.player())
        player->abortExecution();
}

// The waiting flag is raised only when the timeline is not playing, but kWait is returned either
// way. m_status is left as it was.
int ScriptThread::waitForData()
{
    if (!hasFlag(kPlaying))
        setFlag(kWaitingForData, true);
    return kWait;
}

// Handles at most one tag per call. The call that runs End still returns m_status; the call after
// it finds kEnded set and returns kTimelineEnded.
int ScriptThread::processTag()
{
    // 1, 2 (no movie is ever held: the hold hook never holds).
    if (hasFlag(kEnded))
        return kTimelineEnded;
    // 3. Whether the movie's imports are in.
    ScriptPlayer* importer = movie();
    // A thread without a movie counts as ready, so step 5 dereferences importer only when there is
    // one.
    const bool importsReady = !importer || importer->importsReady();
    // 4. An aborted player stops the timeline.
    if (m_player && m_player->abortFlag()) {
        m_status = kAborting;
        return kAborting;
    }
    // 5. Wait for the imports, unless the movie streams its sound.
    if (!importsReady && !(importer->loadFlags() & ScriptPlayer::kLoadStreamedSound))
        return waitForData();
    // 6. Read the next tag's header; a corrupt one aborts, a partial one waits.
    const int32_t code = m_reader.readTagHeader(m_limit);
    if (code == StreamReader::kTagCorrupt) {
        if (m_player)
            m_player->abortExecution();
        return kCorrupt;
    }
    // Non-movie content that is playing its last frame ends here instead of waiting for more
    // bytes. With 10 frames in total, current frame 9 gives 1 and ends, while frame 8 gives 2 and
    // waits.
    if (code == StreamReader::kTagIncomplete) {
        if (hasFlag(kPlaying) && m_totalFrames - m_currentFrame < 2 && playsNonMovieContent())
            return kTimelineEnded;
        return waitForData();
    }
    // 7, 8. Run the tag's handler, if it has one.
    const ThreadTagHandlers::Entry entry = ThreadTagHandlers::entryFor(uint16_t(code));
    // Unlisted tags and listed ones with a null handler both fall through to the repositioning
    // below, which skips their bodies.
    if (entry.handler)
        entry.handler(*this, uint16_t(code));
    // 9. Whatever the handler read, the next tag follows this one.
    // A handler whose fields ran past the tag read the next tag's bytes:
    // that is the same fault as a read past the data.
    m_reader.syncToByte();
    m_reader.reset();
    // This has to run before setPosition, which would hide that the handler read too far.
    if (m_reader.position() > m_reader.end())
        m_reader.setError();
    m_reader.setPosition(m_reader.end());
    // Many handlers only set the reader's error and return; this is where that becomes an abort.
    if (m_reader.error() && m_player)
        m_player->abortExecution();
    // The flag is tested again because the handler, or the error check just above, may have raised
    // it since step 4.
    if (m_player && m_player->abortFlag()) {
        m_status = kAborting;
        return kAborting;
    }
    return m_status;
}

// Returns the offset just past the last complete tag ahead of End or of an incomplete tag; the End
// tag itself is not counted. A corrupt header aborts the player and gives 0, whatever was measured
// before it.
int32_t ScriptThread::measureTagBlock(const uint8_t* bytes, int32_t length) const
{
    StreamReader scan;
    // A null pointer is given length 0, so the scan starts on an empty block.
    scan.init(bytes, 0, bytes ? length : 0);
    int32_t measured = 0;
    for (;;) {
        const int32_t code = scan.readTagHeader(scan.blockLength());
        if (code == StreamReader::kTagCorrupt) {
            if (m_player)
                m_player->abortExecution();
            return 0;
        }
        if (code == StreamReader::kTagIncomplete || code == kTagEnd)
            return measured;
        measured = scan.end();
        scan.setPosition(measured);
    }
}

// Returns the offset just after the End tag's header, so unlike measureTagBlock it counts End, and
// it gives 0 when the data stops before one. For the bytes 43 02, three body bytes, 00 00: the
// header 0x0243 is code 9 with size 3, the next header is at 5, and the result is 7.
int32_t ScriptThread::endOfTagRun(CorePlayer* player, const uint8_t* data, int32_t length)
{
    if (!data || length <= 0)
        return 0;
    // Reads little-endian and fails if the field does not fit entirely in the data. The offset is
    // 64-bit, so the sum cannot wrap.
    const auto read = [&](int64_t at, int bytes, uint32_t& value) {
        if (at + bytes > length)
            return false;
        value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= uint32_t(data[at + i]) << (8 * i);
        return true;
    };
    int64_t position = 0;
    for (;;) {
        uint32_t header = 0;
        if (!read(position, 2, header))
            return 0;
        position += 2;
        // The low six bits hold the size. The value 63 is an escape meaning that a 32-bit size
        // follows, so a body of 63 bytes or more needs the long form.
        uint32_t size = header & 0x3F;
        if (size == 0x3F) {
            if (!read(position, 4, size))
                return 0;
            position += 4;
            if (int32_t(size) < 0) {
                if (player)
                    player->abortExecution();
                return 0;
            }
        }
        if ((header >> 6) == 0)
            return int32_t(position);
        // The body may reach past the data. That is not checked here: the next header read fails
        // and the result is 0.
        position += size;
    }
}

void ThreadTagHandlers::end(ScriptThread& thread, uint16_t)
{
    thread.notifyVideoPlayState(false);
    thread.setFlag(ScriptThread::kEnded, true);
}

void ThreadTagHandlers::showFrame(ScriptThread& thread, uint16_t)
{
    thread.showFrame();
}

void ThreadTagHandlers::setBackgroundColor(ScriptThread& thread, uint16_t)
{
    DisplayList* list = thread.displayList();
    // Leaving the colour unread is harmless to the tags after it, since processTag moves to the
    // tag's end regardless.
    if (!list)
        return;
    const uint32_t color = thread.reader().readColorARGB(false);
    list->setBackgroundColor(int32_t(color), 1);
}

void ThreadTagHandlers::doAction(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    ScriptPlayer* owner = thread.movie();
    // A thread without a movie may still queue actions, with a null security context. doInitAction
    // differs, as it needs the movie to find its sprite.
    if (!player || thread.hasFlag(ScriptThread::kSilent) || (owner && owner->isTX3()))
        return;
    BitReader& r = thread.reader();
    const int32_t position = r.position();
    const int32_t length = r.end() - position;
    // The range is checked before a pointer into the buffer is formed, because the queue gets a
    // raw pointer and a length.
    if (length < 0 || !r.buffer() || !r.buffer()->covers(position, r.end())) {
        r.skip(length);
        return;
    }
    // The offset handed over is the buffer position plus the thread's file offset: position 100 in
    // a thread starting at 2000 gives 2100.
    player->actionList(CorePlayer::kNormalQueue)
        ->queueAction(player, r.buffer()->data() + position,
            uint32_t(int64_t(position) + thread.fileOffset()), &thread, -1,
            owner ? owner->securityContext() : nullptr, nullptr, length, nullptr);
}

void ThreadTagHandlers::doInitAction(ScriptThread& thread, uint16_t)
{
    CorePlayer* player = thread.player();
    ScriptPlayer* owner = thread.movie();
    if (!player || !owner || owner->isTX3())
        return;
    BitReader& r = thread.reader();
    const uint16_t id = r.readU16();
    CharacterDefinition* sprite = r.error() ? nullptr : owner->findCharacter(id);
    // Once per sprite definition: a second tag for it, in a later frame or
    // after a rewind, does nothing.
    if (!sprite || sprite->kind != CharacterDefinition::kSprite
        || (sprite->spriteFlags & CharacterDefinition::kInitActionQueued))
        return;
    // The two-byte sprite id has been read by now, so a 50-byte tag leaves 48 bytes of actions.
    const int32_t position = r.position();
    const int32_t length = r.end() - position;
    if (length < 0 || !r.buffer() || !r.buffer()->covers(position, r.end()))
        return;
    player->actionList(CorePlayer::kInitQueue)
        ->queueAction(player, r.buffer()->data() + position,
            uint32_t(int64_t(position) + thread.fileOffset()), &thread, -1, owner->securityContext(), nullptr,
            length, nullptr);
    // Set only once the actions are queued, so a tag rejected by the range check leaves the sprite
    // open to a later one.
    sprite->spriteFlags |= CharacterDefinition::kInitActionQueued;
}

void ThreadTagHandlers::frameLabel(ScriptThread& thread, uint16_t)
{
    // When no string can be read, the previous label stays in place.
    const char* text = thread.reader().readString();
    if (text)
        thread.m_currentLabel = text;
}

void ThreadTagHandlers::bytecode(ScriptThread& thread, uint16_t)
{
    // Decoded at the next ShowFrame (ScriptThreadBytecode.cpp); the first
    // pending tag is remembered.
    if (thread.m_pendingCodePosition == -1 && !thread.forcesLegacyMode())
        thread.m_pendingCodePosition = thread.reader().tagStart();
}
