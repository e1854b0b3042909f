// media/capture/VoiceProcessingMicrophoneInput.cpp
#include "media/capture/VoiceProcessingMicrophoneInput.h"

#include <speex/speex_echo.h>
#include <speex/speex_preprocess.h>
#include <speex/speex_resampler.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/ios/audio/AudioSession.h"

namespace {

// The canceller's tail: how long an echo it follows.
constexpr int32_t kEchoTailSlices = 8;
constexpr int32_t kConverterQuality = 4;
// The far end kept at most, so a silent microphone does not grow it.
constexpr size_t kFarEndLimitSlices = 16;

} // namespace

// Samples pass through three stages: the source's callback gathers them into slices at the session
// rate, each full slice is cleaned of echo and noise and queued, and read() converts queued slices
// to the capture rate. Nothing starts before open().
VoiceProcessingMicrophoneInput::VoiceProcessingMicrophoneInput(
    std::unique_ptr<MicrophoneCaptureSource> source, int32_t contentVersion)
    : m_source(std::move(source))
    , m_contentVersion(contentVersion)
{
}

VoiceProcessingMicrophoneInput::~VoiceProcessingMicrophoneInput()
{
    close();
}

bool VoiceProcessingMicrophoneInput::open(int32_t blockBytes, int32_t sampleRate)
{
    // Opening again while running keeps the first block size and rate.
    if (m_running)
        return true;
    if (!m_source || blockBytes < 2 || sampleRate <= 0)
        return false;
    AudioSession::SystemAudioSession& session = AudioSession::system();
    m_chunkBytes = blockBytes;
    m_captureRate = sampleRate;
    m_sessionRate = int32_t(session.sampleRate);
    // Samples in one hardware buffer, at least one: 16000 Hz with a 0.015625 s buffer gives 250.
    // Echo canceller, preprocessor and source all work in this unit.
    m_framesPerSlice = std::max(1, int32_t(session.sampleRate * session.ioBufferDuration));
    // Input samples needed for each output sample: 48000 Hz down to 8000 Hz gives 6.
    m_rateRatio = float(m_sessionRate) / float(m_captureRate);

    // The unit: echo cancelling, then gain control and noise suppression;
    // made under the lock, as an output's unit may switch the gain control
    // from the player's thread meanwhile.
    bool made;
    {
        std::lock_guard guard(m_lock);
        m_echo = speex_echo_state_init(m_framesPerSlice, m_framesPerSlice * kEchoTailSlices);
        m_preprocess = speex_preprocess_state_init(m_framesPerSlice, m_sessionRate);
        int err = 0;
        m_converter = speex_resampler_init(
            1, uint32_t(m_sessionRate), uint32_t(m_captureRate), kConverterQuality, &err);
        made = m_echo && m_preprocess && m_converter && err == RESAMPLER_ERR_SUCCESS;
        if (made) {
            int32_t rate = m_sessionRate;
            int32_t on = 1;
            // A gain setting chosen before opening is kept in the field and applied here.
            int32_t gain = m_gainControl ? 1 : 0;
            speex_echo_ctl(m_echo, SPEEX_ECHO_SET_SAMPLING_RATE, &rate);
            speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC, &gain);
            speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
            // Lets the preprocessor also suppress the echo that the canceller leaves behind.
            speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_ECHO_STATE, m_echo);
        }
    }
    if (!made) {
        // Any of the three may exist already; close() destroys those that do.
        close();
        return false;
    }

    // The session: play and record, in the voice-chat mode.
    AudioSession::setCategory(AudioSession::kCategoryPlayAndRecord);
    session.mode = "AVAudioSessionModeVoiceChat";

    m_slice.clear();
    m_processed.assign(size_t(m_framesPerSlice), 0);
    // Set before the source starts, because rendered() drops whatever arrives while this is false.
    m_running = true;
    // The slice length is passed in bytes, two per sample; a result other than 0 means the source
    // did not start.
    if (m_source->start(m_sessionRate, m_framesPerSlice * 2, &VoiceProcessingMicrophoneInput::onRender, this)
        != 0) {
        close();
        return false;
    }
    return true;
}

void VoiceProcessingMicrophoneInput::onRender(void* self, const uint8_t* bytes, int32_t length)
{
    // Copying into 16-bit storage avoids relying on the alignment of the bytes; an odd last byte
    // is dropped, so 5 bytes give 2 samples.
    std::vector<int16_t> samples(size_t(length / 2));
    std::memcpy(samples.data(), bytes, samples.size() * 2);
    static_cast<VoiceProcessingMicrophoneInput*>(self)->rendered(samples.data(), int32_t(samples.size()));
}

void VoiceProcessingMicrophoneInput::rendered(const int16_t* samples, int32_t count)
{
    std::lock_guard guard(m_lock);
    if (!m_running)
        return;
    // Callback sizes need not match the slice: with slices of 480, a callback of 512 samples
    // completes one slice and leaves 32 for the next call.
    for (int32_t i = 0; i < count; ++i) {
        m_slice.push_back(samples[i]);
        if (int32_t(m_slice.size()) == m_framesPerSlice)
            processSlice();
    }
}

void VoiceProcessingMicrophoneInput::playedOut(const int16_t* samples, int32_t count)
{
    std::lock_guard guard(m_lock);
    m_farEnd.insert(m_farEnd.end(), samples, samples + count);
    // Beyond 16 slices the oldest samples go first: with slices of 480, the latest 7680 stay.
    const size_t limit = size_t(m_framesPerSlice) * kFarEndLimitSlices;
    if (m_farEnd.size() > limit)
        m_farEnd.erase(m_farEnd.begin(), m_farEnd.begin() + std::ptrdiff_t(m_farEnd.size() - limit));
}

// Works before, during and after a run: the field carries the choice to the next open(), and a
// live preprocessor takes it at once.
void VoiceProcessingMicrophoneInput::setGainControl(bool on)
{
    std::lock_guard guard(m_lock);
    m_gainControl = on;
    int32_t gain = on ? 1 : 0;
    if (m_preprocess)
        speex_preprocess_ctl(m_preprocess, SPEEX_PREPROCESS_SET_AGC, &gain);
}

// Runs with m_lock held by rendered() and needs exactly one full slice in m_slice.
void VoiceProcessingMicrophoneInput::processSlice()
{
    // The far end of this slice: what was played, silence past it.
    std::vector<int16_t> far(size_t(m_framesPerSlice), 0);
    // With 100 played samples waiting and a slice of 480, the remaining 380 stay zero. The samples
    // used are then removed, so each one is matched against a single slice.
    const size_t have = std::min(far.size(), m_farEnd.size());
    std::copy_n(m_farEnd.begin(), have, far.begin());
    m_farEnd.erase(m_farEnd.begin(), m_farEnd.begin() + std::ptrdiff_t(have));
    speex_echo_cancellation(m_echo, m_slice.data(), far.data(), m_processed.data());
    speex_preprocess_run(m_preprocess, m_processed.data());
    // Queues a copy, so m_processed keeps its size for the next slice.
    m_filled.push_back(m_processed);
    m_filledSamples += m_processed.size();
    m_slice.clear();
}

bool VoiceProcessingMicrophoneInput::read(int16_t* block, bool* ready)
{
    *ready = false;
    if (!m_running)
        return false;
    const size_t wanted = size_t(m_chunkBytes / 2);
    bool enough;
    {
        // Both sides count bytes at the session rate. For 320-byte blocks at a ratio of 6 the
        // right side is 2048, so 1024 samples must wait: 960 for the block and 64 spare.
        std::lock_guard guard(m_lock);
        // Enough for one converted chunk, and some more for the filter.
        enough = float(m_filledSamples + m_current.size()) * 2 >= m_rateRatio * float(m_chunkBytes) + 128;
    }
    if (!enough) {
        // The unit renders a slice soon.
        m_source->drained();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // True with *ready false means "nothing yet, ask again"; false is kept for an input that
        // is no longer running.
        return true;
    }
    size_t produced = 0;
    // A unit that stopped rendering mid-chunk gives no chunk rather than
    // holding the capture thread (which must see its stop request).
    int32_t waits = 0;
    while (produced < wanted) {
        if (m_current.empty()) {
            std::unique_lock guard(m_lock);
            if (m_filled.empty()) {
                guard.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (!m_running)
                    return false;
                // The count covers the whole call, not one gap: after 100 waits of 5 ms, about
                // half a second, the next one gives up with *ready still false.
                if (++waits > 100)
                    return true;
                continue;
            }
            // Taking the slice out of the queue lets the conversion below run without holding up
            // the render callback.
            m_current = std::move(m_filled.front());
            m_filled.pop_front();
            m_filledSamples -= m_current.size();
        }
        spx_uint32_t in = spx_uint32_t(m_current.size());
        spx_uint32_t out = spx_uint32_t(wanted - produced);
        // On return, in holds the samples consumed and out those written. Input left over stays in
        // m_current for the next pass or the next read().
        speex_resampler_process_int(m_converter, 0, m_current.data(), &in, block + produced, &out);
        m_current.erase(m_current.begin(), m_current.begin() + std::ptrdiff_t(in));
        produced += out;
        // No progress on either side would otherwise loop forever; the block is then reported as
        // not ready.
        if (in == 0 && out == 0)
            break;
    }
    *ready = produced == wanted;
    return true;
}

void VoiceProcessingMicrophoneInput::close()
{
    // The source stops before the lock is taken, as its callback takes the same lock in
    // rendered().
    if (m_source)
        m_source->stop();
    std::lock_guard guard(m_lock);
    m_running = false;
    if (m_echo)
        speex_echo_state_destroy(m_echo);
    if (m_preprocess)
        speex_preprocess_state_destroy(m_preprocess);
    if (m_converter)
        speex_resampler_destroy(m_converter);
    // Null pointers let close() run again, as the destructor does after an explicit close, and
    // tell setGainControl() that there is no preprocessor to update.
    m_echo = nullptr;
    m_preprocess = nullptr;
    m_converter = nullptr;
    m_slice.clear();
    m_filled.clear();
    m_filledSamples = 0;
    m_farEnd.clear();
    m_current.clear();
}
