// player/movie/ScriptPlayerLoad.cpp: the movie as the consumer of a URL
// stream: classifying deliveries, holding them during a security check,
// finishing each delivery and completing the load.
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/LegacySound.h"
#include "platform/ios/ConvertToUtf8.h"
#include "player/core/CorePlayer.h"
#include "player/core/SecurityContextScope.h"
#include "player/core/VMBinding.h"
#include "player/core/net/LegacyMemberCall.h"
#include "player/core/net/PlayerPreloads.h"
#include "player/display/DisplayList.h"
#include "player/input/View.h"
#include "player/movie/ContentSniffing.h"
#include "player/movie/Mp3StreamConverter.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/TelemetrySpan.h"
#include "runtime/workers/VMSafepointScope.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <optional>
#include <utility>

namespace {

// The sandbox message of a legacy load refused as a download.
constexpr int kAttachmentRefusedTrace = 100;

// Received text as UTF-8: a byte-order mark selects UTF-16 of its order or
// UTF-8 (the mark skipped); without one the bytes are UTF-8, or text of the
// system code page when the player reads legacy text in it.
std::string receivedText(const std::vector<uint8_t>& bytes, bool codePage)
{
    const size_t n = bytes.size();
    if (n >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
        // The units after the mark, ended by a zero unit.
        std::vector<uint8_t> units(
            bytes.begin() + 2, bytes.begin() + 2 + std::ptrdiff_t((n - 2) & ~size_t(1)));
        units.push_back(0);
        units.push_back(0);
        char* text = convertToUtf8(
            units.data(), bytes[0] == 0xFF ? kTextUtf16LittleEndian : kTextUtf16BigEndian, false);
        std::string out = text ? text : "";
        VHgc::systemFree(text);
        return out;
    }
    if (n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return std::string(bytes.begin() + 3, bytes.end());
    std::string raw(bytes.begin(), bytes.end());
    if (!codePage)
        return raw;
    char* text = convertToUtf8(raw.c_str(), kTextSystemCodePage, false);
    std::string out = text ? text : raw;
    VHgc::systemFree(text);
    return out;
}

} // namespace

void ScriptPlayer::streamReceived(const uint8_t* bytes, int32_t count, bool preload)
{
    if (preload && player())
        player()->preloads().preloadMovies();
    if (!bytes || count <= 0)
        return;
    m_bytesReceived += count;
    const bool signature = content::isQMVSignature(bytes, count);
    if (m_rawBuffer.empty()
        && (signature || (count >= 2 && bytes[0] == '<' && bytes[1] == '?') || loadsVariables()))
        m_contentKind = kKindMovie;
    // Content served as a download is never played; the value may carry a
    // file name after the word.
    std::string disposition;
    if (signature && responseHeader("Content-Disposition", &disposition)
        && content::isAttachment(disposition.c_str())) {
        setStatus(kStreamRefused);
        m_refused = true;
        // A Loader reports it to its content's script; a legacy load has
        // no script to tell, and the sandbox trace says why nothing came.
        if (m_loader)
            m_loader->attachmentRefused(m_url);
        else if (player())
            player()->traceSecurity(kAttachmentRefusedTrace, m_url.c_str());
        return;
    }
    if (m_contentKind == kKindMovie) {
        if (securityWaitPending()) {
            // Held back, in order, until the check answers; a total the
            // 32-bit count cannot hold is dropped.
            if (int64_t(m_sideBuffer.size()) + count <= INT32_MAX)
                m_sideBuffer.insert(m_sideBuffer.end(), bytes, bytes + count);
            return;
        }
        if (m_loadFlags & kLoadSound)
            return;
        // Timed with its size while telemetry records.
        VHgc::TelemetrySession* telemetry = player() ? player()->gc()->telemetry() : nullptr;
        const uint64_t start = VHgc::isRecording(telemetry) ? telemetry->spanStartValue() : 0;
        const bool handled = streamData(bytes, count);
        if (VHgc::isRecording(telemetry))
            telemetry->emitSpan(".network.qmv.received", start, uint64_t(count));
        if (!handled) {
            finishDelivery();
            reportProgress(count);
        }
        return;
    }
    if (m_contentKind == content::kStreamedMp3) {
        buildStreamSoundMovie(bytes, count);
        finishDelivery();
        reportProgress(count);
        return;
    }
    // Other content waits in the raw buffer for its classification.
    if (int64_t(m_rawBuffer.size()) + count <= INT32_MAX)
        m_rawBuffer.insert(m_rawBuffer.end(), bytes, bytes + count);
    else
        setStatus(kStreamOutOfMemory);
    if (m_contentKind == kKindNone && !classifyRawBuffer())
        return;
    reportProgress(count);
}

void ScriptPlayer::streamSecurityReady()
{
    // Images and MP3 files become movies of their own making.
    const int32_t type = content::contentMovieType(m_contentKind);
    if (type >= 0 && !m_rawBuffer.empty()) {
        std::vector<uint8_t> raw;
        raw.swap(m_rawBuffer);
        buildContentMovie(raw.data(), int32_t(raw.size()), type);
        finishDelivery();
        return;
    }
    // A variables load's text stays where it is until completion.
    if (!(m_loadFlags & kLoadSound) && !loadsVariables() && !m_rawBuffer.empty()) {
        std::vector<uint8_t> raw;
        raw.swap(m_rawBuffer);
        streamData(raw.data(), int32_t(raw.size()));
    }
    finishDelivery();
    if (!loadsVariables())
        m_rawBuffer = {};
}

void ScriptPlayer::streamBytesTotal(int32_t count)
{
    m_bytesTotal = count;
    if (m_loader)
        m_loader->bytesTotal(count);
    setLegacyBytesTotal(count);
}

void ScriptPlayer::setLegacyBytesTotal(int32_t count)
{
    if (auto* target = static_cast<LegacyScriptObject*>(m_loadTarget.object))
        target->setNumberByName("_bytesTotal", double(std::max(count, 0)));
}

namespace scriptplayerload {

const ScriptPlayer::OwnInfoEvents* g_ownInfoEvents = nullptr;

} // namespace scriptplayerload

void ScriptPlayer::setOwnInfoEvents(const OwnInfoEvents* events)
{
    scriptplayerload::g_ownInfoEvents = events;
}

void ScriptPlayer::reportProgress(int32_t count)
{
    if (m_loader)
        m_loader->progress(count);
    else if (m_loadTarget.loaderInfo && scriptplayerload::g_ownInfoEvents)
        scriptplayerload::g_ownInfoEvents->progress(m_loadTarget.loaderInfo);
}

void ScriptPlayer::markCutShort()
{
    m_cutShort = true;
    if (m_loader)
        m_loader->loadClosed();
}

void ScriptPlayer::beginSecurityWait(int32_t mode)
{
    m_pendingCheckMode = mode;
    m_sideBuffer = {};
    m_completionDeferred = false;
}

void ScriptPlayer::endSecurityWait(bool allowed)
{
    m_pendingCheckMode = 0;
    if (m_completeReported)
        return;
    const int32_t version = player() ? player()->currentQMVVersion() : getQMVVersion();
    if (!allowed) {
        m_sideBuffer = {};
        m_completionDeferred = false;
        streamComplete(false, version);
        return;
    }
    std::vector<uint8_t> held;
    held.swap(m_sideBuffer);
    if (!held.empty()) {
        // Counted once already, when they arrived.
        m_bytesReceived -= int64_t(held.size());
        streamReceived(held.data(), int32_t(held.size()), false);
    }
    if (m_completionDeferred) {
        m_completionDeferred = false;
        if (m_contentKind == kKindNone)
            streamSecurityReady();
        streamComplete(true, version);
    }
}

void ScriptPlayer::finishDelivery()
{
    // A gotoAndStop to a frame that had not arrived completes once it has.
    if (hasFlag(kWaitingForData) && status() == 0) {
        setFlag(kWaitingForData, false);
        if (!isPlaying() && m_headerParsed)
            seekToFrame(wantedFrame());
    }
    CorePlayer* owner = player();
    if (!owner)
        return;
    const bool counted = m_framesLoaded >= 0 || (m_declaredLength > 0 && limit() >= m_declaredLength);
    const bool root = owner->rootMovie() == this;
    // A root movie its server says is not one (nosniff with another type)
    // never starts.
    if (root && !owner->movieReady() && refusedByNoSniff()) {
        abortPlayer();
        return;
    }
    if ((root && !owner->movieReady()) || (m_loadFlags & (kLoadPreloadMovie | kLoadExtensionLibrary))) {
        startWhenReady(counted);
        return;
    }
    // A movie's load event waits until its frames are counted.
    if (!m_loadEventFired && !root && counted)
        fireLoadEvent();
}

void ScriptPlayer::fireLoadEvent()
{
    m_loadEventFired = true;
    fireClipEvent(kLoadClipEvent);
}

bool ScriptPlayer::refusedByNoSniff() const
{
    std::string options;
    std::string type;
    if (!responseHeader("X-Content-Type-Options", &options))
        return false;
    const bool typed = responseHeader("Content-Type", &type);
    return content::isNoSniffRefusal(options.c_str(), typed ? type.c_str() : nullptr);
}

void ScriptPlayer::startWhenReady(bool counted)
{
    CorePlayer* owner = player();
    DisplayList* list = displayList() ? displayList() : owner->mainDisplayList();
    // Frame 0 once enough is there; a compressed body waits until its
    // frames are counted. The tags run at a safepoint of the VM they may
    // call into, as a timeline's frames do.
    if (m_headerParsed && status() == 0 && currentFrame() < 0 && (!m_decompressor || counted)) {
        // The extensions' classes are there before the root's first frame.
        if (owner->rootMovie() == this)
            owner->preloads().loadExtensionLibraries();
        CorePlayer::VMBinding* binding = owner->vmBinding();
        tvmplus::TvmCore* core = binding ? binding->vmCore() : nullptr;
        std::optional<tvmplus::VMSafepointScope> safepoint;
        if (core)
            safepoint.emplace(core);
        seek(0, false);
    }
    if (currentFrame() < 0 || playerAborting()) {
        if (list)
            View::resize(*list, View::kScheduleRedraw);
        return;
    }
    // Started: the frame clock runs from now, the view shows the stage at
    // the movie's size, and what frame 0 queued runs before the first tick.
    owner->setMovieReady(true);
    if (list)
        list->view().setNeedsDisplay(true);
    owner->startMovieClock();
    if (list)
        View::resize(*list, View::kScheduleRedraw);
    owner->doActions(0);
    if (CorePlayer::VMBinding* binding = owner->vmBinding())
        binding->executeQueuedActions();
}

void ScriptPlayer::streamComplete(bool success, int32_t version)
{
    if (securityWaitPending() && success && !playerAborting()) {
        m_completionDeferred = true;
        return;
    }
    m_decompressor.reset();
    if (success && m_contentKind == content::kStreamedMp3 && m_mp3Converter && m_mp3Converter->headWritten())
        buildStreamSoundMovie(nullptr, 0);
    // A "movie" that stayed text to its end is no movie.
    if (m_textCheck.active()) {
        m_textCheck.switchOff();
        abortPlayer();
    }
    if (m_discardMode) {
        m_closed = true;
        return;
    }
    if (m_soundLoadId >= 0) {
        completeSoundLoad(success);
        return;
    }
    // A variables load into a legacy object: its "onData" hears the text
    // (the bytes as they are for content below version 6).
    if (auto* target = static_cast<LegacyScriptObject*>(m_loadTarget.object); target && player()) {
        const std::string text = version < 6 ? std::string(m_rawBuffer.begin(), m_rawBuffer.end())
                                             : receivedText(m_rawBuffer, player()->useCodePage());
        ScriptAtom value;
        value.setString(player(), text.c_str(), version);
        target->incrementRef();
        callLegacyMember(player(), target, nullptr, "onData", &value, 1);
        player()->doActions(0);
        target->decrementRef();
        setLoadTargetObject(nullptr);
        m_rawBuffer = {};
        m_closed = true;
        return;
    }
    if (m_variablesTarget.set) {
        completeVariablesTarget(success, version);
        return;
    }
    if (success) {
        // The data event of a whole movie, then its load event unless it
        // has had it.
        ThreadHandleRef held(this);
        fireClipEvent(kDataClipEvent);
        if (!held.died() && !m_loadEventFired)
            fireLoadEvent();
        if (held.died())
            return;
        m_completeReported = true;
        // The debugger's movie list and its wait for every registered movie.
        if (player())
            player()->debugger().movieLoaded(this);
    }
    if (m_loader && !playerAborting()) {
        if (success) {
            m_loader->loadCompleted();
            const ScriptPlayer* root = player() ? player()->rootMovie() : nullptr;
            const int rootVersion = root ? root->version() : 0;
            if (m_contentKind == kKindNone || (m_headerCount < 8 && rootVersion > 12))
                m_loader->loadFailed(2124, "Loaded file is an unknown type.");
        } else if (m_cutShort)
            m_loader->loadFailed(2036, "Load Never Completed.");
        else
            m_loader->loadFailed(2035, "URL Not Found.");
    } else if (!success && !m_loader && !playerAborting() && player() && player()->rootMovie() == this
        && m_loadTarget.loaderInfo && scriptplayerload::g_ownInfoEvents) {
        // The root's own LoaderInfo hears that its stream failed.
        scriptplayerload::g_ownInfoEvents->ioError(m_loadTarget.loaderInfo, 2036);
    }
    m_closed = true;
}

void ScriptPlayer::completeVariablesTarget(bool success, int32_t version)
{
    const VariablesTarget target = std::exchange(m_variablesTarget, {});
    std::vector<uint8_t> bytes;
    bytes.swap(m_rawBuffer);
    m_closed = true;
    CorePlayer* owner = player();
    if (!success || !owner)
        return;
    // A level that is not there yet is made for the variables; a load into
    // an existing level keeps what it shows.
    LegacyScriptObject* clip = nullptr;
    if (target.level >= 0) {
        ScriptPlayer* level = owner->levelMovie(target.level);
        if (!level)
            level = owner->getOrCreateLevel(target.level, false, true);
        clip = level ? owner->clipObject(static_cast<ScriptThread*>(level)) : nullptr;
    } else {
        clip = owner->findTarget(nullptr, target.path.c_str());
    }
    ScriptThread* thread = clip ? clip->getScriptThread() : nullptr;
    if (!thread)
        return;
    // Content below version 6 reads the bytes as they are (in the system
    // code page when the player reads legacy text in it); later content
    // reads the decoded text.
    const bool raw = version < 6;
    const std::string text
        = raw ? std::string(bytes.begin(), bytes.end()) : receivedText(bytes, owner->useCodePage());
    {
        SecurityContextScope scope(owner, clip->getSecurityContextPtr());
        owner->decodeVariables(
            clip, text.c_str(), raw && owner->useCodePage(), version, true, false, nullptr, false);
    }
    // The timeline hears that data arrived; a movie's root also hears its
    // load.
    ThreadHandleRef held(thread);
    thread->fireClipEvent(kDataClipEvent);
    if (!held.died() && thread->movie() == thread)
        thread->fireClipEvent(kLoadClipEvent);
}

void ScriptPlayer::completeSoundLoad(bool success)
{
    // The timeline's first frame defines an event sound (or starts a
    // stream's head): the Sound may start it from its "onLoad".
    if (success && m_headerParsed && status() == 0 && currentFrame() < 0)
        seek(0, false);
    // An event sound's timeline has nothing more to play: its sound starts
    // through it when the Sound asks.
    if (!(m_loadFlags & kLoadStreamedSound))
        stop();
    // An error page or data without one MP3 frame is no sound that loaded.
    const bool loaded = success && status() == 0 && holdsLoadedSound();
    m_completeReported = loaded;
    m_closed = true;
    if (LegacyScriptObject* sound = m_legacySoundTarget; sound && player())
        callLegacySoundOnLoad(player(), sound, loaded);
}
