// player/movie/ScriptPlayerIntake.cpp: the movie data handler: the 8-byte
// container header, the one buffer of the uncompressed movie, zlib and LZMA
// bodies, the text check, header processing and frame counting.
#include "legacy/objects/LegacyScriptObject.h"
#include "media/sound/SilentSoundMix.h"
#include "platform/ios/ConvertToUtf8.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/CriticalSectionLocker.h"
#include "player/core/base/VexaString.h"
#include "player/core/net/VariableReceiver.h"
#include "player/display/PlayerThreadRegistry.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/StreamSoundState.h"
#include "player/movie/TagCodes.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/SystemAlloc.h"
#include "runtime/gc/TelemetrySpan.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int32_t kHeaderSize = 8;
// The buffer holds this much more than the declared length.
constexpr int64_t kBufferSlack = 17;
constexpr int kFirstLzmaVersion = 13;

void* allocateCanFail(size_t size)
{
    return VHgc::systemAlloc(size, VHgc::kSystemAllocCanFail);
}

ScriptPlayer::BufferAllocator g_allocator = allocateCanFail;

int32_t readLE32(const uint8_t* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The URL's text in the other encoding when a load crosses version 6.
std::string reencodedURL(const std::string& url, bool toUtf8)
{
    char* converted = toUtf8 ? convertToUtf8(url.c_str(), kTextSystemCodePage, false)
                             : toPlatformEncodingCopy(url.c_str());
    if (!converted)
        return url;
    std::string text = converted;
    VHgc::systemFree(converted);
    return text;
}

} // namespace

void ScriptPlayer::setBufferAllocator(BufferAllocator allocator)
{
    g_allocator = allocator ? allocator : allocateCanFail;
}

bool ScriptPlayer::streamData(const uint8_t* bytes, int32_t count)
{
    // Any state but 0 ends the intake for good.
    if (status() != 0 || !bytes || count <= 0)
        return false;
    // Each delivery is timed: raw data apart from a movie's.
    VHgc::TelemetrySpan span(
        player() ? player()->gc()->telemetry() : nullptr, loadsVariables() ? ".qmv.data" : ".qmv.parse");
    // A variables load keeps its bytes as they are (its text is read at
    // completion).
    if (loadsVariables()) {
        m_rawBuffer.insert(m_rawBuffer.end(), bytes, bytes + count);
        if (m_loadTarget.object)
            static_cast<LegacyScriptObject*>(m_loadTarget.object)
                ->setNumberByName("_bytesLoaded", double(m_rawBuffer.size()));
        return false;
    }
    if (m_declaredLength < 0) {
        if (!takeHeaderBytes(bytes, count) || !acceptHeader())
            return false;
    }
    intakeBody(bytes, count);
    if (status() != 0)
        return false;
    if (!m_headerProcessed)
        processHeader();
    else
        parseHeader();
    return m_closed;
}

bool ScriptPlayer::takeHeaderBytes(const uint8_t*& bytes, int32_t& count)
{
    const int32_t take = std::min(count, kHeaderSize - m_headerCount);
    std::memcpy(m_header + m_headerCount, bytes, size_t(take));
    m_headerCount += take;
    bytes += take;
    count -= take;
    return m_headerCount == kHeaderSize;
}

bool ScriptPlayer::acceptHeader()
{
    // A decoder left by an earlier load of this movie goes.
    m_decompressor.reset();
    const uint8_t kind = m_header[0];
    if (m_header[2] != 'Q' || (kind != 'V' && kind != 'C' && kind != 'Z') || m_header[1] != 'M') {
        setStatus(kStreamInvalid);
        return false;
    }
    const int previous = m_versionStored ? m_version : getQMVVersion();
    setVersion(m_header[3]);
    if (m_version == 0) {
        setStatus(kStreamInvalid);
        return false;
    }
    const bool root = player() && player()->rootMovie() == this;
    if (root)
        player()->noteRootMovieVersion(m_version);
    m_caseSensitive = m_version > 6;
    // Text of version 6 and later is UTF-8, older text is in the system
    // code page: a URL read before the version was known is converted once.
    if (!m_loadTarget.object && !m_url.empty() && !m_urlFixed) {
        if (previous < 6 && m_version >= 6)
            m_url = reencodedURL(m_url, true), m_urlFixed = true;
        else if (previous >= 6 && m_version < 6)
            m_url = reencodedURL(m_url, false), m_urlFixed = true;
    }
    m_declaredLength = readLE32(m_header + 4);
    if (m_declaredLength <= 7) {
        setStatus(kStreamInvalid);
        return false;
    }
    if (kind == 'C') {
        m_decompressor = MovieDecompressor::create(MovieDecompressor::Method::Zlib, m_declaredLength);
        m_textCheck.arm();
        m_textCheckFirstDelivery = true;
    } else if (kind == 'Z')
        m_decompressor = MovieDecompressor::create(MovieDecompressor::Method::Lzma, m_declaredLength);
    if (kind != 'V' && !m_decompressor) {
        setStatus(kStreamOutOfMemory);
        return false;
    }
    // The declared length is trusted for one allocation, sized in 64 bits:
    // a length near 2^31 plus the slack would wrap a 32-bit sum.
    const int64_t size = int64_t(m_declaredLength) + kBufferSlack;
    auto* data = static_cast<uint8_t*>(g_allocator(size_t(size)));
    if (!data) {
        setStatus(kStreamOutOfMemory);
        return false;
    }
    if (VHgc::TelemetrySession* telemetry = player() ? player()->gc()->telemetry() : nullptr;
        VHgc::isRecording(telemetry))
        telemetry->emitValue(".qmv.size", double(m_declaredLength));
    // The first block is linked to the player's collector, which is told of
    // the bytes.
    BitReader& r = reader();
    SharedDataBuffer* seed = SharedDataBuffer::create(nullptr, 0, false, player() ? player()->gc() : nullptr);
    r.attach(seed, 0, -1);
    SharedDataBuffer::release(seed);
    r.setBuffer(data, m_declaredLength);
    r.setEnd(m_declaredLength);
    r.setPosition(kHeaderSize);
    m_data = data;
    std::memcpy(data, m_header, kHeaderSize);
    setLimit(kHeaderSize);
    return true;
}

void ScriptPlayer::intakeBody(const uint8_t* bytes, int32_t count)
{
    if (count <= 0 || status() != 0)
        return;
    const int32_t loaded = limit();
    const int32_t room = m_declaredLength - loaded;
    uint8_t* out = m_data + loaded;
    if (!m_decompressor) {
        // Bytes past the declared length are dropped.
        const int32_t n = std::min(count, room);
        std::memcpy(out, bytes, size_t(n));
        setLimit(loaded + n);
        return;
    }
    if (m_decompressor->method() == MovieDecompressor::Method::Lzma && m_version < kFirstLzmaVersion) {
        setStatus(kStreamDecompressionFailed);
        return;
    }
    if (m_textCheck.active() && m_textCheck.examined() == 0) {
        std::string type;
        if (responseHeader("Content-Type", &type) && type == kMovieContentType)
            m_textCheck.switchOff();
    }
    int32_t produced = 0;
    int32_t consumed = 0;
    const int result = m_decompressor->decode(bytes, count, out, room, &produced, &consumed);
    if (m_textCheck.active()) {
        bool text = false;
        if (m_textCheckFirstDelivery) {
            m_textCheckFirstDelivery = false;
            text = m_textCheck.examine(m_header, kHeaderSize);
        }
        text = m_textCheck.examine(bytes, consumed) || text;
        if (text)
            abortPlayer();
    }
    if (result != MovieDecompressor::kOk) {
        setStatus(kStreamDecompressionFailed);
        return;
    }
    // The buffer reads as an uncompressed movie.
    m_data[0] = 'V';
    setLimit(loaded + produced);
}

bool ScriptPlayer::processHeader()
{
    const int32_t loaded = limit();
    if (loaded <= 34 && loaded < m_declaredLength)
        return false;
    BitReader r;
    r.attach(reader().buffer(), reader().position(), m_declaredLength);
    SRECT rect;
    r.readRect(&rect);
    if (r.error() || loaded - 10 < r.position())
        return false;
    r.skip(4);
    const int32_t at = r.position();
    int32_t length = 0;
    const int32_t code = r.readTagHeader(loaded, &length);
    if (code == StreamReader::kTagCorrupt)
        return false;
    if (code == StreamReader::kTagIncomplete) {
        // Only a FileAttributes tag still arriving lets the processing go
        // on without its flags.
        if (at + 2 > loaded
            || (uint32_t(m_data[at]) | uint32_t(m_data[at + 1]) << 8) >> 6 != kTagFileAttributes)
            return false;
    }
    uint32_t flags = 0;
    if (code == kTagFileAttributes && length >= 4) {
        flags = r.readU32();
        if (r.error())
            flags = 0;
    }
    m_fileAttributes = flags;
    setTX3((flags & kAttributeTX3) != 0 && !forcesLegacyMode());
    if (m_tx3 && m_version <= 8 && m_contentKind == kKindMovie)
        abortPlayer();
    if ((flags & kAttributeNoReload) && m_loader && m_loader->reloadRequested()) {
        m_loader->loadFailed(3764, "Reloading a QMV is not supported on this operating system.");
        m_closed = true;
        return false;
    }
    if (!m_tx3 && refuseLegacyLoad()) {
        m_closed = true;
        return false;
    }
    if (!bindSecurityContext(flags)) {
        m_closed = true;
        return false;
    }
    m_headerProcessed = true;
    parseQueryString();
    m_fileAttributes |= kAttributeProcessed;
    takeStartupVariables();
    parseHeader();
    return true;
}

namespace scriptplayerintake {

// Keeps the variables of a query string in order; a name met again takes
// the later value.
class ParameterReceiver final : public VariableReceiver {
public:
    explicit ParameterReceiver(ScriptPlayer::Parameters& into)
        : m_into(into)
    {
    }
    void setVariable(const char* name, const char* value) override
    {
        for (auto& entry : m_into)
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        m_into.emplace_back(name, value);
    }

private:
    ScriptPlayer::Parameters& m_into;
};

} // namespace scriptplayerintake

void ScriptPlayer::parseQueryString()
{
    // A variables load has no movie to describe.
    CorePlayer* owner = player();
    if (!owner || m_loadTarget.object || m_url.empty())
        return;
    const size_t question = m_url.find('?');
    if (question == std::string::npos)
        return;
    // Up to the fragment: the parser stops at '#'.
    scriptplayerintake::ParameterReceiver receiver(m_parameters);
    owner->decodeVariables(
        nullptr, m_url.c_str() + question + 1, owner->useCodePage(), m_version, true, false, &receiver, true);
    // The names of resource modules are the player's, never the movie's
    // (version 8 content kept them).
    if (m_version != 8)
        std::erase_if(m_parameters, [](const auto& entry) { return entry.first == "resourceModuleURLs"; });
}

void ScriptPlayer::takeStartupVariables()
{
    // A movie the player preloads is not the content the variables are for.
    CorePlayer* owner = player();
    if (!owner || owner->rootMovie() != this || (m_loadFlags & kLoadPreloadMovie))
        return;
    const std::string text = owner->startupVariables();
    if (text.empty())
        return;
    if (VHgc::TelemetrySession* telemetry = owner->gc()->telemetry(); VHgc::isRecording(telemetry))
        telemetry->emitText(".qmv.vexavars", text.c_str());
    scriptplayerintake::ParameterReceiver receiver(m_parameters);
    owner->decodeVariables(nullptr, text.c_str(), owner->startupVariablesOption() != 0,
        owner->currentQMVVersion(), true, false, &receiver, false);
    owner->clearStartupVariables();
}

void ScriptPlayer::parseHeader()
{
    if (!m_headerParsed && limit() > 20) {
        BitReader r;
        r.attach(reader().buffer(), reader().position(), m_declaredLength);
        r.readRect(&m_frameRect);
        const uint16_t rate = r.readU16();
        const uint16_t frames = r.readU16();
        if (r.error())
            return;
        m_frameRate = rate / 256.0;
        m_frameInterval = rate ? 1000.0 / m_frameRate : 1.0;
        setTotalFrames(frames);
        setStartPosition(r.position());
        // The timeline reads its first tag from here.
        reader().setPosition(r.position());
        m_scanOffset = r.position();
        m_debugScanOffset = r.position();
        m_framesLoaded = -1;
        m_headerParsed = true;
        int32_t width = 0;
        int32_t height = 0;
        getStageSize(&width, &height);
        setStageSize(width, height);
    }
    if (!m_headerParsed)
        return;
    if (!m_debugScanDone)
        scanDebuggerTags();
    if (limit() < m_declaredLength)
        countFrames();
    else
        m_framesLoaded = kAllFramesLoaded;
}

void ScriptPlayer::countFrames()
{
    // Resumes at the saved offset: each delivery walks only the new tags.
    BitReader r;
    r.attach(reader().buffer(), m_scanOffset, m_declaredLength);
    for (;;) {
        const int32_t code = r.readTagHeader(limit());
        if (code == StreamReader::kTagIncomplete)
            break;
        if (code < 0) {
            abortPlayer();
            break;
        }
        m_scanOffset = r.end();
        r.setPosition(r.end());
        // Each frame that arrives is a data event of the movie.
        if (code == kTagShowFrame) {
            ++m_framesLoaded;
            fireClipEvent(kDataClipEvent);
        }
    }
}

bool ScriptPlayer::getStageSize(int32_t* width, int32_t* height) const
{
    if (!m_headerParsed || status() != 0)
        return false;
    *width = int32_t((int64_t(m_frameRect.xmax) - m_frameRect.xmin) / 20);
    *height = int32_t((int64_t(m_frameRect.ymax) - m_frameRect.ymin) / 20);
    return true;
}

void ScriptPlayer::rebaseSoundData(const uint8_t* from, int32_t length, const uint8_t* to)
{
    const auto rebase = [&](SoundDefinition& sound) {
        if (sound.data && sound.data >= from && sound.data < from + length)
            sound.data = to + (sound.data - from);
    };
    for (const auto& record : m_records)
        if (record->kind == CharacterDefinition::kSound)
            rebase(record->soundDefinition);
    if (CorePlayer* owner = player())
        for (ScriptThread* thread : owner->threadRegistry().streamSoundThreads())
            if (StreamSoundState* state = thread->soundStreamState(); state && thread->movie() == this)
                rebase(state->definition);
}

void ScriptPlayer::appendToBuffer(const uint8_t* bytes, int32_t count)
{
    if (count <= 0 || status() != 0)
        return;
    const int64_t needed = int64_t(limit()) + count;
    if (!m_data || needed > reader().blockLength()) {
        // Room for this and more: needed + 2049 in the block, 16 spare.
        const int64_t block = needed + 2049;
        if (block > INT32_MAX) {
            setStatus(kStreamOutOfMemory);
            return;
        }
        auto* data = static_cast<uint8_t*>(g_allocator(size_t(block + 16)));
        if (!data) {
            setStatus(kStreamOutOfMemory);
            return;
        }
        if (m_data && limit())
            std::memcpy(data, m_data, size_t(limit()));
        // The mixer may be reading sounds in the old block: under its lock
        // they move into the new one before the old goes.
        SoundMix& mix = processSoundMix();
        CriticalSectionLocker hold(&mix.lock());
        if (m_data)
            rebaseSoundData(m_data, limit(), data);
        BitReader& r = reader();
        if (!r.buffer()) {
            SharedDataBuffer* seed
                = SharedDataBuffer::create(nullptr, 0, false, player() ? player()->gc() : nullptr);
            r.attach(seed, 0, -1);
            SharedDataBuffer::release(seed);
        }
        r.setBuffer(data, int32_t(block));
        r.setEnd(int32_t(block));
        m_data = data;
    }
    std::memcpy(m_data + limit(), bytes, size_t(count));
    setLimit(int32_t(needed));
}
