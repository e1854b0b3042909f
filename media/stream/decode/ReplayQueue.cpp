// media/stream/decode/ReplayQueue.cpp
#include "media/stream/decode/ReplayQueue.h"

#include "media/stream/decode/MediaDecoder.h"

// Holds counted references to samples already given to a decoder, audio and video in separate
// lists, so that replayInto can feed them out again. add sheds old samples when the total is too
// large and trimTo sheds them by time, both through dropFirstGop and dropStaleDisposable. Each
// removal has to keep m_byteTotal and the positions in m_keyframes in step with the lists.
ReplayQueue::ReplayQueue()
{
    m_audio.reserve(8);
    m_video.reserve(8);
    m_keyframes.reserve(8);
}

ReplayQueue::~ReplayQueue()
{
    clear();
}

void ReplayQueue::add(MediaSample* sample, bool force)
{
    if (!force && m_byteTotal > kSoftLimit) {
        dropStaleDisposable(0x7FFFFFFF);
        if (m_byteTotal > kSoftLimit) {
            if (m_keyframes.size() >= 2) {
                dropFirstGop();
            } else if (sample->kind == kKindKeyframe) {
                // A new group begins: the old one has no keyframe to
                // resume from behind it.
                if (!m_video.empty())
                    clearVideo();
                else
                    clear();
            } else if (m_byteTotal > kAudioLimit || sample->type == kSampleVideo) {
                // The refused sample has not been referenced yet, so there is nothing to undo.
                // Audio still gets in between the two limits.
                return;
            }
        }
    }
    sample->addRef();
    // Taken before the append, so the size is the index the sample is about to get.
    if (sample->kind == kKindKeyframe)
        m_keyframes.push_back(uint32_t(m_video.size()));
    if (sample->type == kSampleAudio || sample->type == kSampleEmpty)
        m_audio.push_back(sample);
    else
        m_video.push_back(sample);
    m_byteTotal += sample->size;
}

void ReplayQueue::trimTo(int32_t timeMs)
{
    for (size_t k = m_audio.size(); k-- > 0;) {
        // Looks from the back for the last audio sample that starts at or before timeMs and keeps
        // it: with times 0, 20 and 40, a resume at 30 drops only the first.
        if (m_audio[k]->time > timeMs)
            continue;
        for (size_t i = 0; i < k; ++i) {
            m_byteTotal -= m_audio[i]->size;
            m_audio[i]->release();
        }
        m_audio.erase(m_audio.begin(), m_audio.begin() + ptrdiff_t(k));
        break;
    }
    if (m_keyframes.size() >= 2 && timeMs >= m_video[m_keyframes[1]]->time)
        dropFirstGop();
    dropStaleDisposable(timeMs);
}

void ReplayQueue::replayInto(std::vector<MediaSample*>& pending) const
{
    auto append = [&](MediaSample* sample) {
        sample->addRef();
        pending.push_back(sample);
    };
    if (m_keptConfig)
        append(m_keptConfig);
    for (MediaSample* sample : m_video)
        append(sample);
    for (MediaSample* sample : m_audio)
        append(sample);
}

void ReplayQueue::dropFirstGop()
{
    if (m_keyframes.size() < 2)
        return;
    // With keyframes at 0, 30 and 55, samples 0 to 29 go and the index list becomes 0 and 25.
    const uint32_t n = m_keyframes[1];
    for (uint32_t i = 0; i < n; ++i) {
        MediaSample* sample = m_video[i];
        m_byteTotal -= sample->size;
        if (sample->kind == kKindConfiguration) {
            // The group's configuration still describes the next one.
            if (m_keptConfig)
                m_keptConfig->release();
            // The list's reference passes to m_keptConfig, so there is neither an addRef nor a
            // release.
            m_keptConfig = sample;
        } else {
            sample->release();
        }
    }
    m_video.erase(m_video.begin(), m_video.begin() + n);
    m_keyframes.erase(m_keyframes.begin());
    for (uint32_t& index : m_keyframes)
        index -= n;
}

void ReplayQueue::dropStaleDisposable(int32_t timeMs)
{
    size_t after = m_keyframes.size();
    for (size_t i = m_video.size(); i-- > 0;) {
        // Entries of m_keyframes from after onwards lie behind i and move down by one when sample
        // i goes: removing 4 with keyframes at 0 and 10 leaves 0 and 9.
        while (after > 0 && m_keyframes[after - 1] > i)
            --after;
        MediaSample* sample = m_video[i];
        if (sample->kind != kKindDisposable || sample->timestamp() >= timeMs)
            continue;
        m_byteTotal -= sample->size;
        sample->release();
        m_video.erase(m_video.begin() + ptrdiff_t(i));
        for (size_t k = after; k < m_keyframes.size(); ++k)
            --m_keyframes[k];
    }
}

void ReplayQueue::clearVideo()
{
    while (!m_video.empty()) {
        m_byteTotal -= m_video.back()->size;
        m_video.back()->release();
        m_video.pop_back();
    }
    // Its size left the total when its group was dropped, so only the reference is given up.
    if (m_keptConfig) {
        m_keptConfig->release();
        m_keptConfig = nullptr;
    }
    m_keyframes.clear();
}

void ReplayQueue::clear()
{
    clearVideo();
    for (MediaSample* sample : m_audio)
        sample->release();
    m_audio.clear();
    m_byteTotal = 0;
}
