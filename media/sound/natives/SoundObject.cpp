// media/sound/natives/SoundObject.cpp
#include "media/sound/natives/SoundObject.h"

#include "gen/builtin/ByteArray.h"
#include "gen/platform/ID3Info.h"
#include "gen/platform/Sound.h"
#include "gen/platform/URLRequest.h"
#include "media/sound/Id3Reader.h"
#include "media/sound/Mp3FrameHeader.h"
#include "media/sound/PcmResampler.h"
#include "media/sound/SilentSoundMix.h"
#include "media/sound/SoundFormat.h"
#include "media/sound/SoundMix.h"
#include "media/sound/natives/SoundChannelObject.h"
#include "media/sound/natives/SoundId3.h"
#include "media/sound/natives/SoundLoader.h"
#include "media/sound/natives/SoundTransformObject.h"
#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/security/SecurityContextTable.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/net/UrlClassification.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/URLRequestFields.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ResolvedURLStream.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/bytes/ByteArrayNativeLock.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptErrorRaise.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace tvmplus {

namespace {

// Holds one sound's data and hands it to the mixer through m_definition, whatever its source: a
// download, a library sound, a byte array of MP3 or PCM, or samples supplied by script listeners.
// Downloads and compressed arrays both go through appendData, which collects bytes in m_received,
// finds the audio and points the definition at it; finishData then settles the sample count. PCM
// is converted into m_pcm instead. Playing channels read the same buffers, so they are replaced or
// grown under the processSoundMix() lock. Access to the content is judged by m_urlContext, which
// starts as the creator's context and may change with a load.
constexpr int32_t kOutOfMemory = 1000;
constexpr int32_t kParameterType = 2005;
constexpr int32_t kStreamNotOpen = 2029;
constexpr int32_t kDigestUnsupported = 2042;
constexpr int32_t kAllowedVerdict = 1;
constexpr int32_t kIncorrectSequence = 2037;
constexpr int32_t kInvalidSound = 2068;
constexpr int32_t kOperationFailed = 2084;
constexpr int32_t kTooMuchPcm = 3767;
// The sandbox verdict of content reading what it may not access.
constexpr int32_t kSoundSandboxVerdict = 2;
// The largest int32_t, used as a marker for a sample count or data length that is not known. Code
// must compare against it before doing arithmetic with the count.
constexpr int32_t kUnknownCount = 2147483647;
// MP3 at 44.1 kHz, 16-bit stereo: the MP3 decoder converts the real rate.
constexpr uint32_t kMp3Format = (soundformat::kCodecMp3 << 4) | soundformat::kOutputLayout;
// Script-fed: codec 16 at 44.1 kHz, 16-bit stereo.
constexpr uint32_t kDynamicFormat = (soundformat::kCodecDynamic << 4) | soundformat::kOutputLayout;
// Raw 44.1 kHz 16-bit stereo (native order).
constexpr uint32_t kPcmFormat = soundformat::kOutputLayout;
// Bytes of a compressed byte array appended at a time.
constexpr uint32_t kAppendChunk = 4096;
// loadPCMFromByteArray's limits on its output bytes: 1,800 s of 44.1 kHz
// stereo once content of version 21 or above has used the call, else
// what a buffer can hold.
constexpr uint64_t kPcmLimitBytes = 317520000;
// Frames are multiplied by 4 and refused at or above the limit, so at most 134217727 frames pass
// here (536870908 bytes). That keeps the later casts of the frame count and byte size to int32_t
// in range.
constexpr uint64_t kPcmLimitBytesOld = 536870911;
constexpr int32_t kPcmLimitVersion = 21;
// Shared by all sounds in the process and not cleared here once set. After that, older content
// gets the lower limit too, though it still sees a silent return instead of an error. Relaxed
// ordering is enough because no other data is published through the flag.
std::atomic<bool> g_pcmLimitedContent { false };
// Decoded frames extract handles at a time.
constexpr int32_t kExtractChunk = 2048;

const SecurityContext* callerContext(TvmCore* core)
{
    auto* context = static_cast<PlayerCodeContext*>(core->currentCodeContext());
    return context ? context->securityContext() : nullptr;
}

// An ID3v1 tag is a fixed block of 128 bytes at the very end of the data that begins with "TAG",
// so shorter data cannot hold one.
bool endsWithVersion1Tag(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= 128 && std::memcmp(bytes.data() + bytes.size() - 128, "TAG", 3) == 0;
}

} // namespace

SoundObject::SoundObject(VTable* vtable, ScriptObject* delegate)
    : EventDispatcherObject(vtable, delegate)
{
    // Unknown length until data says otherwise.
    m_definition.sampleCount = kUnknownCount;
    // Taken from the code that is running during construction. Until a load finds a more specific
    // owner, the content counts as belonging to the creator.
    m_creatorContext = callerContext(core());
    m_urlContext = m_creatorContext;
}

SoundObject::~SoundObject()
{
    // The loader goes first because it was given a pointer to this object. The counted fields are
    // released only where destructorMayRelease agrees, and are set to null either way.
    m_loader.reset();
    if (m_sampleDataBytes && destructorMayRelease(this, m_sampleDataBytes))
        releaseCountedField(&m_sampleDataBytes);
    m_sampleDataBytes = nullptr;
    if (m_url && destructorMayRelease(this, m_url))
        releaseCountedField(&m_url);
    m_url = nullptr;
}

bool SoundObject::gcTrace(VHgc::GC* gc, size_t cursor)
{
    EventDispatcherObject::gcTrace(gc, cursor);
    gc->traceObjectPointer(m_sampleDataBytes);
    gc->traceObjectPointer(m_url);
    return false;
}

// Gives 0 when no code context is running, which puts such calls on the older-content side of the
// version tests in getLength and loadPCMFromByteArray.
int32_t SoundObject::callerVersion() const
{
    const SecurityContext* caller = callerContext(core());
    return caller ? caller->qmvVersion() : 0;
}

// Content without a context passes, as does content whose context is the caller's own. A missing
// caller is refused when the content has a context, and the error then carries an empty caller
// URL.
void SoundObject::checkCallerAccess(const char* api)
{
    const SecurityContext* caller = callerContext(core());
    const SecurityContext* content = m_urlContext;
    if (!content || content == caller || (caller && caller->canAccess(content)))
        return;
    static_cast<PlayerToplevel*>(toplevel())
        ->throwSandboxViolation(kSoundSandboxVerdict, api, caller ? caller->getUrl() : "", content->getUrl());
}

void SoundObject::_load(ScriptObject* stream, bool /*checkPolicyFile*/, double bufferTime)
{
    // Any sign of an earlier source blocks a second load: a definition with data, a loader, a
    // download under way, script-fed bytes or received bytes. The loader is kept after close(), so
    // a closed sound cannot be loaded again through here.
    if (m_definition.data || m_loader || m_loadedFromUrl || m_sampleDataBytes || !m_received.empty())
        toplevel()->throwIllegalOperationError(kIncorrectSequence);
    if (stream) {
        startDownload(stream, bufferTime);
        return;
    }
    // A Sound subclass linked to a library sound: that sound's definition
    // (its bytes stay in the defining movie).
    auto* player = static_cast<PlayerToplevel*>(toplevel());
    CharacterDefinition* character = player->findCharacterForClass(traits(), CharacterDefinition::kSound);
    if (!character || character->kind != CharacterDefinition::kSound)
        return;
    m_definition = character->soundDefinition;
    m_definition.complete = true;
    m_bytesLoaded = m_bytesTotal = uint32_t(std::max(m_definition.dataLength, 0));
    m_loadedFromUrl = false;
    // The bytes come from the defining movie, so access to them is judged by that movie's context
    // and not by the creator's.
    if (character->movie)
        m_urlContext = character->movie->securityContext();
}

void SoundObject::startDownload(ScriptObject* request, double bufferTime)
{
    auto* pt = static_cast<PlayerToplevel*>(toplevel());
    platformlib::URLRequestSlotsAccess<> slots(request);
    m_bufferTime = m_bufferingTarget = bufferTime;
    if (String* digest = slots.m_digest(); digest && digest->length() > 0)
        toplevel()->throwIOError(kDigestUnsupported);
    SecurityContext* caller = pt->currentSecurityContext();
    CorePlayer* player = PlayerTvmCore::of(core())->player();
    // The request is sent as it asks: a GET's data as the query, a POST's
    // as its body, its method, headers and options.
    std::string url = slots.m_url() ? requestUrlWithQuery(pt, request) : std::string();
    if (player) {
        // The URL is resolved against the caller's context first, so that the scheme check and the
        // loader both see the resolved form. If resolving fails, the text goes on as it was given.
        const UrlResolution resolved = player->resolveURLForContext(url.c_str(), caller);
        if (resolved.isValid())
            url = resolved.text();
        const int32_t verdict = player->checkURLScheme(url.c_str(), caller, 1, false);
        if (verdict != kAllowedVerdict)
            pt->throwSandboxViolation(verdict, "Sound.load", caller ? caller->getUrl() : "", url.c_str());
    }
    // A refused header raises here, before the load begins.
    SoundLoader::Request sent { requestBody(pt, request), requestHeaderText(pt, request), request };
    // Set up before start(), so that appendData finds m_loadedFromUrl, the countdown and the
    // target in place however early the first data comes.
    beginDownload(bufferTime);
    auto loader = std::make_unique<SoundLoader>(this, player);
    if (!player || !loader->start(url, caller, sent)) {
        // Undoes beginDownload before raising. With m_loadedFromUrl cleared and m_loader not yet
        // assigned, the failed attempt does not itself make _load refuse another try.
        m_loadedFromUrl = false;
        m_definition.complete = true;
        m_definition.underrun = false;
        toplevel()->throwIOError(kStreamNotOpen);
    }
    m_loader = std::move(loader);
    storeCountedField(gc(), this, &m_url, core()->newStringUTF8OrEmpty(url.c_str()));
}

void SoundObject::loadProgressed(uint32_t count)
{
    m_bytesLoaded += count;
    dispatchProgressEvent(core()->internStringLatin1("progress"), false, false, m_bytesLoaded, m_bytesTotal);
}

// Records the final URL and moves the sound to that URL's security context, chosen with the
// creator's version. When the URL does not parse or there is no player, the earlier context stays.
void SoundObject::loadResponded(const std::string& requested, const std::string& given)
{
    const std::string final = ResolvedURLStream::checkedResponseUrl(requested, given);
    storeCountedField(gc(), this, &m_url, core()->newStringUTF8OrEmpty(final.c_str()));
    PlayerTvmCore* vm = PlayerTvmCore::of(core());
    CorePlayer* player = vm ? vm->player() : nullptr;
    UrlResolution parsed(final.c_str());
    if (!player || !parsed.isValid())
        return;
    const int version = m_creatorContext ? m_creatorContext->qmvVersion() : 0;
    if (SecurityContext* context = player->securityTable().getContextForUrl(parsed, version))
        m_urlContext = context;
    const SecurityContext* creator = m_creatorContext;
    const bool reachable = m_urlContext == creator || (creator && creator->canAccess(m_urlContext));
    // The URL is marked only when both hold: the creator cannot reach the final context, and the
    // answer came from a different URL than the one requested. Without a redirect the creator
    // already knew the address.
    m_urlInaccessible = !reachable && urlsDiffer(requested.c_str(), final.c_str());
}

void SoundObject::loadSizeKnown(uint32_t total)
{
    m_bytesTotal = total;
    dispatchProgressEvent(core()->internStringLatin1("progress"), false, false, m_bytesLoaded, m_bytesTotal);
}

void SoundObject::beginDownload(double bufferTime)
{
    m_bufferTime = m_bufferingTarget = bufferTime;
    m_loadedFromUrl = true;
    m_countdown = kBufferingCountdown;
    m_definition.complete = false;
    m_definition.underrun = true;
}

void SoundObject::appendData(const uint8_t* bytes, uint32_t count)
{
    if (!count)
        return;
    bool announceTag = false;
    {
        // The mixer's MP3 decoder reads the buffer: it grows and the
        // definition follows it under the sound lock.
        CriticalSectionLocker hold(&processSoundMix().lock());
        // Growing the vector may move its storage, which would leave the definition with a
        // dangling pointer. That is why setData is called again below on each append once the
        // format is known, within the same hold of the lock.
        m_received.insert(m_received.end(), bytes, bytes + count);
        if (m_definition.format == 0) {
            const int32_t before = m_dataOffset;
            findAudioStart();
            // The offset leaves 0 when a complete leading tag is first found, so a later append
            // that still searches for audio does not announce the tag again.
            announceTag = before == 0 && m_dataOffset > 0;
        }
        if (m_definition.format != 0)
            m_definition.setData(m_received.data() + m_dataOffset,
                int32_t(std::min<size_t>(m_received.size() - size_t(m_dataOffset), 2147483647u)));
    }
    if (m_loadedFromUrl) {
        // Buffering: once playing, the target moves with the data; while
        // starved, the data is measured against it every few kilobytes.
        const double lengthMs = getLength();
        if (!m_definition.underrun) {
            m_countdown = kBufferingCountdown;
            m_bufferingTarget = lengthMs + m_bufferTime;
        } else if ((m_countdown -= int32_t(count)) <= 0) {
            m_countdown = kBufferingCountdown;
            if (lengthMs >= m_bufferingTarget)
                m_definition.underrun = false;
        }
    }
    // The event is sent after the lock is released, so script listeners do not run while the mixer
    // is kept waiting. Byte 3 of the tag is its major version: 2.3 and later are announced here,
    // 2.2 is not.
    if (announceTag && Id3Reader(m_received.data(), uint32_t(m_received.size())).parseHeader() > 0
        && m_received[3] >= 3)
        dispatchEventOfType(core()->internStringLatin1("id3"), false, false);
}

// Sets m_dataOffset to the end of a leading ID3 tag, then looks for the first parseable MP3 frame
// header. While none is found the format stays 0 and the next append searches again. The data
// offset stays at the end of the tag even if the header lies further on. appendData calls this
// with the sound lock held.
void SoundObject::findAudioStart()
{
    const uint32_t received = uint32_t(std::min<size_t>(m_received.size(), 0xFFFFFFFFu));
    if (received >= 13) {
        const int32_t tag = Id3Reader::tagSize(m_received.data(), received);
        if (tag == 0)
            return; // the tag is not all here yet
        // A negative size means there is no tag, so audio is searched for from byte 0. A tag of
        // 2048 bytes makes the search start at 2048.
        m_dataOffset = std::max(tag, 0);
    }
    for (uint32_t at = uint32_t(m_dataOffset); at + 4 <= received; ++at) {
        Mp3FrameHeader header;
        if (parseMp3FrameHeader(m_received.data() + at, &header)) {
            m_mp3Rate = header.sampleRate;
            m_definition.format = kMp3Format;
            m_lengthScanOffset = uint32_t(m_dataOffset);
            return;
        }
    }
}

void SoundObject::finishData()
{
    m_definition.complete = true;
    if (m_definition.format != 0 && m_definition.data) {
        // Counting is done on a copy, so the lock is held just long enough to store the two
        // results. The count is reset to unknown first, and a result that is unknown or not
        // positive is dropped, leaving the definition's values alone.
        SoundDefinition counted = m_definition;
        counted.sampleCount = kUnknownCount;
        counted.computeSampleCount();
        if (counted.sampleCount > 0 && counted.sampleCount != kUnknownCount) {
            CriticalSectionLocker hold(&processSoundMix().lock());
            m_definition.sampleCount = counted.sampleCount;
            m_definition.duration = counted.duration;
        }
    }
    // A version 1 tag sits at the end of the data, so it can be recognised only now. A sound with
    // tags at both ends can therefore send "id3" twice.
    if (endsWithVersion1Tag(m_received))
        dispatchEventOfType(core()->internStringLatin1("id3"), false, false);
}

// Creates the array that sampleData listeners fill. A non-null m_sampleDataBytes is what marks a
// sound as script-fed: play then ignores loops, getLength gives 0 and _load refuses. The
// definition has no data pointer and an unknown length, so code that needs real bytes must test
// data first.
void SoundObject::startScriptFedSound()
{
    Atom noArgs[1] = { kNullObjectAtom };
    auto* bytes = atomPointer<ByteArrayObject>(builtinlib::ByteArray_new(toplevel(), 0, noArgs));
    bytes->setEndian(core()->internStringLatin1("littleEndian"));
    gc()->writeBarrierRC(this, &m_sampleDataBytes, bytes);
    m_definition.format = kDynamicFormat;
    m_definition.underrun = true;
    m_definition.data = nullptr;
    m_definition.dataLength = kUnknownCount;
    m_definition.sampleCount = kUnknownCount;
    m_definition.complete = true;
}

SoundChannelObject* SoundObject::play(double startTime, int32_t loops, SoundTransformObject* sndTransform)
{
    // A sound with no source can still play if something listens for "sampleData"; otherwise the
    // call raises. A download passes this test before its first byte has arrived.
    if (!m_definition.data && !m_loadedFromUrl && !m_sampleDataBytes) {
        if (!hasListeners(core()->internStringLatin1("sampleData"), false))
            toplevel()->throwArgumentError(kInvalidSound);
        startScriptFedSound();
    }
    // A script-fed sound plays once: its listeners decide how long.
    if (m_sampleDataBytes)
        loops = 0;
    SoundXform xform;
    if (sndTransform)
        xform = sndTransform->toXform();
    return SoundChannelObject::start(toplevel(), this, startTime, loops, sndTransform ? &xform : nullptr);
}

// Returns milliseconds, or 0 when the length is not known. A known sample count is used directly;
// for an MP3 still loading, whole frames are counted as they come in. The scan position and sum
// are kept in members, so repeated calls, including those from appendData, do not walk the same
// bytes again.
double SoundObject::getLength()
{
    if (m_definition.format == 0 && !m_definition.data)
        return 0;
    if (m_sampleDataBytes)
        return 0;
    if (m_definition.sampleCount != kUnknownCount) {
        if (m_mp3Rate)
            return double(m_definition.sampleCount) * 1000.0 / 44100.0;
        // Stored counts are at the sound's own rate, and the shift brings them to 44.1 kHz. With a
        // shift of 1, 22050 samples become 44100, which is 1000 ms. The cast to 64 bits keeps the
        // shift from overflowing.
        const int shift = soundformat::rateShift(m_definition.format);
        return double(int64_t(m_definition.sampleCount) << shift) / 44.1;
    }
    if (m_definition.complete || !m_mp3Rate)
        return 0;
    // Still loading: walk the frames received since the last look.
    const size_t received = m_received.size();
    while (m_lengthScanOffset + 4 <= received) {
        Mp3FrameHeader header;
        if (parseMp3FrameHeader(m_received.data() + m_lengthScanOffset, &header)
            && header.lengthBytes() > 0) {
            // A frame that has not fully arrived is left for the next call. If it needs 417 bytes
            // and 300 are there, the offset stays at its header and its samples are not yet added.
            if (m_lengthScanOffset + size_t(header.lengthBytes()) > received)
                break;
            m_lengthSamples += header.samplesPerFrame;
            m_lengthScanOffset += uint32_t(header.lengthBytes());
        } else {
            // Bytes that do not form a usable header are stepped over one at a time. A header with
            // a length of zero also lands here; otherwise the loop would not move on.
            ++m_lengthScanOffset;
        }
    }
    // For 22050 samples received at 22050 Hz this gives 44100. Content of version 10 and above
    // gets 1000 ms, older content 2000 ms. At 44100 Hz both formulas agree.
    const double samples44 = std::ceil(double(m_lengthSamples) * 44100.0 / m_mp3Rate);
    // Older content counted the scaled samples at the MP3's own rate.
    if (callerVersion() >= 10)
        return samples44 / 44.1;
    return samples44 * 1000.0 / m_mp3Rate;
}

ScriptObject* SoundObject::getId3()
{
    checkCallerAccess("Sound.id3");
    return makeId3Info(toplevel(), m_definition, m_received);
}

String* SoundObject::getUrl()
{
    if (!m_url || !getIsURLInaccessible())
        return m_url;
    // Only the scheme and authority of where the sound came from.
    const std::string url = StringUtf8Copy(m_url).c_str();
    const size_t scheme = url.find("://");
    size_t at = 0;
    while (at < url.size() && std::isalnum(static_cast<unsigned char>(url[at])))
        ++at;
    // The scheme must be letters and digits running right up to "://", with a non-empty authority
    // after it; anything else gives an empty string. For the scheme "http" both scheme and at are
    // 4, and the search for the end starts at 7.
    if (at == 0 || scheme != at || at + 3 >= url.size() || std::strchr("/?#", url[at + 3]))
        return core()->emptyString();
    const size_t end = url.find_first_of("/?#", at + 3);
    return core()->newStringUTF8OrEmpty((url.substr(0, end) + "/").c_str());
}

// With no caller or no content context the answer is yes. A caller that can reach the content gets
// no, and for others the mark left by loadResponded decides.
bool SoundObject::getIsURLInaccessible()
{
    const SecurityContext* caller = callerContext(core());
    if (!caller || !m_urlContext)
        return true;
    if (caller == m_urlContext || caller->canAccess(m_urlContext))
        return false;
    return m_urlInaccessible;
}

void SoundObject::close()
{
    if (!m_loader || m_loader->closed())
        toplevel()->throwIOError(kStreamNotOpen);
    m_loader->close();
}

double SoundObject::extract(ByteArrayObject* target, double length, double startPosition)
{
    checkCallerAccess("SoundObject.extract");
    // Writing the length test as !(length > 0) also rejects NaN. Script-fed sounds stop here
    // because their definition has no data.
    if (!target || !m_definition.data || !(length > 0) || !isExtractableCodec(m_definition.format))
        return 0;
    // A negative or NaN start continues where the previous extract ended. The upper bound keeps
    // the conversion to int64_t defined for huge or infinite values.
    const int64_t start = startPosition >= 0 ? int64_t(std::min(startPosition, 9.0e15)) : m_extractPosition;
    const bool made = !m_extractDecoder;
    if (made) {
        m_extractDecoder = SoundDecoder::create(soundformat::codec(m_definition.format) << 4);
        if (!m_extractDecoder)
            return 0;
    }
    // The decoder is kept between calls, so sequential reads go on without a restart. For another
    // position it starts again and decodes without output up to there. m_extractPosition takes the
    // number of frames really skipped, which is smaller if the sound ends first.
    if (made || start != m_extractPosition) {
        m_extractDecoder->start(&m_definition, true, false);
        const int32_t skip = start >= 2147483648LL ? 0 : int32_t(start);
        m_extractPosition = skip > 0 ? m_extractDecoder->decode(nullptr, skip) : 0;
    }
    const uint32_t format = m_definition.format;
    const int shift = soundformat::rateShift(format);
    const bool stereo = soundformat::isStereo(format);
    // Compressed codecs decode to 16-bit; raw PCM keeps its own width.
    const uint32_t codec = soundformat::codec(format);
    const bool raw = codec == soundformat::kCodecRaw || codec == soundformat::kCodecRawLittleEndian;
    const bool sixteen = !raw || soundformat::isSixteenBit(format);
    const int32_t bytesPerFrame = (sixteen ? 2 : 1) * (stereo ? 2 : 1);
    // The requested length is in 44.1 kHz frames, while decoding works in the sound's own frames.
    // With a shift of 1, a request for 4097 becomes 2048 source frames; each is written twice and
    // 4096 is returned.
    int64_t wanted = int64_t(std::min(length, 2147483647.0)) >> shift;
    // Four bytes is the widest frame, 16-bit stereo, so a full chunk fits for every layout.
    uint8_t area[kExtractChunk * 4];
    int64_t written = 0;
    auto valueAt = [&](const uint8_t* at) {
        if (sixteen) {
            int16_t s;
            std::memcpy(&s, at, 2);
            return double(s) / 32768.0;
        }
        // 8-bit samples are unsigned with 128 as silence: 0 gives -1.0, 128 gives 0.0 and 255
        // gives about 0.992.
        return (double(*at) * 256.0 - 32768.0) / 32768.0;
    };
    while (wanted > 0) {
        const int32_t chunk = int32_t(std::min<int64_t>(wanted, kExtractChunk));
        // The clamp keeps the copy loop inside area whatever the decoder reports, and turns a
        // negative result into 0, which ends the loop.
        const int32_t decoded = std::clamp(m_extractDecoder->decode(area, chunk), 0, chunk);
        if (decoded == 0)
            break;
        m_extractPosition += decoded;
        for (int32_t i = 0; i < decoded; ++i) {
            const uint8_t* frame = area + size_t(i) * size_t(bytesPerFrame);
            const double left = valueAt(frame);
            // Output is written as left and right pairs even for mono, which repeats its one
            // sample. The right sample follows the left one by 2 bytes or 1, depending on the
            // width.
            const double right = stereo ? valueAt(frame + (sixteen ? 2 : 1)) : left;
            for (int k = 0; k < (1 << shift); ++k) {
                target->writeFloat(left);
                target->writeFloat(right);
            }
        }
        written += decoded;
        wanted -= decoded;
    }
    return double(written << shift);
}

void SoundObject::loadCompressedDataFromByteArray(ByteArrayObject* bytes, uint32_t bytesLength)
{
    auto* player = static_cast<PlayerToplevel*>(toplevel());
    player->checkNull(bytes, "byteArray");
    // Taken before the size test and held to the end of the call, since the array is read in steps
    // while listeners may run.
    const ByteArrayNativeLock held = lockByteArrayForNative(bytes, toplevel());
    if (bytesLength == 0 || bytes->getBytesAvailable() < bytesLength)
        toplevel()->throwArgumentError(kOperationFailed);
    m_loadedFromUrl = false;
    m_bytesLoaded = m_bytesTotal = bytesLength;
    dispatchProgressEvent(core()->internStringLatin1("progress"), false, false, bytesLength, bytesLength);
    // A new load starts from nothing (under the lock: a channel may play
    // the old data).
    {
        CriticalSectionLocker hold(&processSoundMix().lock());
        // The definition lets go of the data before m_received is cleared, so it does not point
        // into emptied storage. Format and offset must return to 0 as well, because appendData
        // looks for a tag and a frame header only while the format is 0.
        m_definition.setData(nullptr, 0);
        m_definition.format = 0;
        m_definition.sampleCount = kUnknownCount;
        m_definition.complete = false;
        m_definition.underrun = false;
        m_received.clear();
        m_dataOffset = 0;
        m_mp3Rate = 0;
        m_lengthScanOffset = 0;
        m_lengthSamples = 0;
        m_extractDecoder.reset();
        m_extractPosition = 0;
    }
    // 10000 bytes go in as 4096, 4096 and 1808. If a listener shortens the array or moves its
    // position so that a full chunk no longer fits, the loop stops and finishData completes the
    // sound with what has arrived.
    for (uint32_t done = 0; done < bytesLength;) {
        const uint32_t chunk = std::min(kAppendChunk, bytesLength - done);
        // The listeners of "id3" may move the array: read from where it is.
        const uint32_t position = bytes->getPosition();
        if (bytes->getLength() < position || bytes->getLength() - position < chunk)
            break;
        appendData(bytes->store().readableBuffer() + position, chunk);
        bytes->setPosition(position + chunk);
        done += chunk;
    }
    finishData();
}

void SoundObject::loadPCMFromByteArray(
    ByteArrayObject* bytes, uint32_t samples, String* format, bool stereo, double sampleRate)
{
    auto* player = static_cast<PlayerToplevel*>(toplevel());
    player->checkNull(bytes, "byteArray");
    player->checkNull(format, "format");
    const bool isFloat = format->equalsLatin1("float");
    if (!isFloat && !format->equalsLatin1("short"))
        toplevel()->throwArgumentError(
            kParameterType, core()->internStringLatin1("format"), core()->internStringLatin1("String"));
    // Written as !(sampleRate > 1) so that NaN is rejected too. The rate must be above 1 and may
    // be exactly 96000.
    if (!(sampleRate > 1) || sampleRate > 96000)
        toplevel()->throwArgumentError(kOperationFailed);
    const uint64_t outFrames = pcmresample::outputFrames(samples, sampleRate);
    const bool limitedContent = callerVersion() >= kPcmLimitVersion;
    if (limitedContent)
        g_pcmLimitedContent.store(true, std::memory_order_relaxed);
    const uint64_t limit
        = g_pcmLimitedContent.load(std::memory_order_relaxed) ? kPcmLimitBytes : kPcmLimitBytesOld;
    // Under the lower limit 79380000 frames, exactly 1,800 s, are already refused because the test
    // includes equality. Content of version 21 or above gets an error; older content returns with
    // the sound unchanged.
    if (outFrames * 4 >= limit) {
        if (limitedContent)
            toplevel()->throwArgumentError(kTooMuchPcm);
        return;
    }
    const ByteArrayNativeLock held = lockByteArrayForNative(bytes, toplevel());
    const uint32_t channels = stereo ? 2 : 1;
    // Floats are counted at their real four bytes, so reading never runs
    // past the array's end after the sound has changed.
    const uint64_t needed = uint64_t(samples) * channels * (isFloat ? 4 : 2);
    if (samples == 0 || bytes->getBytesAvailable() < needed)
        toplevel()->throwArgumentError(kOperationFailed);
    m_loadedFromUrl = false;
    m_bytesLoaded = m_bytesTotal
        = uint32_t(std::min<uint64_t>(uint64_t(samples) * channels * 2, 0xFFFFFFFFu));
    const pcmresample::Filter filter = pcmresample::makeFilter(sampleRate);
    // Allocated before the old sound is touched, so running out of memory raises while the
    // definition is still whole. There is room for at least one frame even if the resampled count
    // is 0.
    std::unique_ptr<int16_t[]> pcm(new (std::nothrow) int16_t[std::max<uint64_t>(outFrames, 1) * 2]);
    if (!pcm)
        toplevel()->throwArgumentError(kOutOfMemory);
    // A new definition: the old buffer goes once no mix reads it.
    {
        CriticalSectionLocker hold(&processSoundMix().lock());
        m_definition.setData(nullptr, 0);
        m_definition.format = kPcmFormat;
        m_definition.sampleCount = int32_t(outFrames);
        m_definition.complete = false;
        m_received.clear();
        m_mp3Rate = 0;
        m_extractDecoder.reset();
        m_extractPosition = 0;
    }
    // The conversion runs without the lock, because the definition has no data at this point and
    // the mixer cannot see the new buffer. The input must be described before setPosition moves
    // the array past the samples used.
    pcmresample::Input input;
    input.bytes = bytes->store().readableBuffer() + bytes->getPosition();
    input.frames = samples;
    input.length = bytes->getBytesAvailable();
    input.isFloat = isFloat;
    input.stereo = stereo;
    input.littleEndian = bytes->stream().isLittleEndian();
    pcmresample::convert(input, sampleRate, filter, pcm.get(), uint32_t(outFrames));
    bytes->setPosition(uint32_t(bytes->getPosition() + needed));
    // Held to the end of the method. Assigning m_pcm frees the earlier buffer, and the definition
    // gets the new pointer and its size of 4 bytes per frame before a mix can look. complete is
    // set last, once the data is in place.
    CriticalSectionLocker hold(&processSoundMix().lock());
    m_pcm = std::move(pcm);
    m_definition.setData(reinterpret_cast<const uint8_t*>(m_pcm.get()), int32_t(outFrames * 4));
    m_definition.complete = true;
}

} // namespace tvmplus
