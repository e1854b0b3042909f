// player/movie/ScriptPlayerContent.cpp: the movie object's handling of
// content that is no movie: classifying the raw buffer, building the
// content movie of an image or MP3 file, and the streamed MP3 whose
// converted movie grows in the movie buffer through the raw-data path.
#include "legacy/objects/LegacySound.h"
#include "player/core/CorePlayer.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ContentMovieBuilder.h"
#include "player/movie/ContentSniffing.h"
#include "player/movie/Mp3StreamConverter.h"
#include "player/movie/ScriptPlayer.h"

#include <algorithm>
#include <climits>

namespace {

constexpr int32_t kMovieHeaderSize = 8;
// What a legacy Sound hears of its load: a streamed delivery as it came,
// an event sound's whole data, the last bytes of a stream.
constexpr int32_t kSoundDelivery = 2;
constexpr int32_t kSoundWhole = 3;
constexpr int32_t kSoundTail = 4;
constexpr size_t kTrailingTagBytes = 128;

} // namespace

bool ScriptPlayer::classifyRawBuffer()
{
    const bool sound = (m_loadFlags & kLoadSound) != 0;
    const bool streaming = (m_loadFlags & kLoadStreamedSound) != 0;
    m_contentKind = content::classifyBuffer(
        m_rawBuffer.data(), int64_t(m_rawBuffer.size()), getQMVVersion(), sound, streaming);
    const bool streamed = m_contentKind == content::kStreamedMp3;
    if (!streamed && content::contentMovieType(m_contentKind) < 0)
        return true;
    // Images and sounds take their context before they become movies.
    if (!bindContentContext())
        return false;
    if (streamed) {
        // Converted at once; later deliveries go straight to the converter.
        std::vector<uint8_t> raw;
        raw.swap(m_rawBuffer);
        buildStreamSoundMovie(raw.data(), int32_t(raw.size()));
        finishDelivery();
    }
    return true;
}

bool ScriptPlayer::buildContentMovie(const uint8_t* data, int32_t length, int32_t type)
{
    ContentMovieWriter out;
    bool built = false;
    if (type == 0) {
        built = content::buildEventSoundMovie(out, data, uint32_t(length), getQMVVersion());
        if (!built)
            m_contentRefusal = "the sound holds no MP3 frame";
    } else {
        content::ImageMovieOptions options;
        options.player = player();
        options.forLoader = m_loader != nullptr;
        options.movieVersion = getQMVVersion();
        options.deblockingFilter = m_loader ? m_loader->deblockingFilter() : 0;
        options.maxJpegDimension = CorePlayer::maxBitmapDimension(options.movieVersion);
        options.why = &m_contentRefusal;
        built = content::buildImageMovie(out, type, data, uint32_t(length), options);
    }
    // An unreadable header builds nothing: the load ends without content.
    if (!built || out.length() > size_t(INT32_MAX))
        return false;
    streamData(out.data(), int32_t(out.length()));
    if (m_legacySoundTarget && player())
        LegacySoundId3::accumulate(player(), m_legacySoundTarget, data, length, kSoundWhole);
    return true;
}

void ScriptPlayer::buildStreamSoundMovie(const uint8_t* data, int32_t length)
{
    if (!m_mp3Converter)
        m_mp3Converter = std::make_unique<Mp3StreamConverter>();
    if (data && length > 0 && m_legacySoundTarget && player()) {
        LegacySoundId3::accumulate(player(), m_legacySoundTarget, data, length, kSoundDelivery);
        // The stream's last bytes, however its deliveries cut it.
        const size_t take = std::min(size_t(length), kTrailingTagBytes);
        m_soundTail.insert(m_soundTail.end(), data + (size_t(length) - take), data + length);
        if (m_soundTail.size() > kTrailingTagBytes)
            m_soundTail.erase(m_soundTail.begin(), m_soundTail.end() - std::ptrdiff_t(kTrailingTagBytes));
        if (m_soundTail.size() == kTrailingTagBytes && m_legacySoundTarget)
            LegacySoundId3::accumulate(
                player(), m_legacySoundTarget, m_soundTail.data(), int32_t(m_soundTail.size()), kSoundTail);
    }
    ContentMovieWriter out;
    if (data)
        m_mp3Converter->convert(data, length, out, getQMVVersion(), player() ? player()->frameClock() : 0);
    else
        Mp3StreamConverter::writeEnd(out);
    if (m_mp3Converter->frameCount() > 0)
        m_frameInterval = m_mp3Converter->frameIntervalMs();
    if (out.length() && out.length() <= size_t(INT32_MAX))
        intakeStreamSound(out.data(), int32_t(out.length()));
}

void ScriptPlayer::intakeStreamSound(const uint8_t* bytes, int32_t count)
{
    if (status() == kStreamOutOfMemory || count <= 0)
        return;
    // The movie grows without a declared end (the buffer grows with it):
    // its frames are counted as they arrive.
    if (m_declaredLength < 0) {
        m_declaredLength = INT32_MAX;
        if (count >= 4)
            setVersion(bytes[3]);
        m_caseSensitive = version() > 6;
    }
    appendToBuffer(bytes, count);
    if (status() != 0)
        return;
    if (reader().position() == 0)
        reader().setPosition(kMovieHeaderSize);
    m_headerCount = kMovieHeaderSize;
    parseHeader();
}

void ScriptPlayer::setLegacySoundTarget(LegacyScriptObject* sound, int32_t loadId)
{
    m_legacySoundTarget = sound;
    m_soundLoadId = sound ? loadId : -1;
}

double ScriptPlayer::loadedSoundMs() const
{
    return m_mp3Converter ? m_mp3Converter->durationMs() : 0;
}

int64_t ScriptPlayer::streamedSoundFrames() const
{
    return m_mp3Converter ? m_mp3Converter->frameCount() : 0;
}

bool ScriptPlayer::holdsLoadedSound() const
{
    if (m_mp3Converter && m_mp3Converter->headWritten())
        return true;
    const CharacterDefinition* sound = findCharacter(1);
    return sound && sound->kind == CharacterDefinition::kSound;
}
