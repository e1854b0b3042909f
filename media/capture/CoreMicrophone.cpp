// media/capture/CoreMicrophone.cpp
#include "media/capture/CoreMicrophone.h"

#include <speex/speex.h>
#include <speex/speex_preprocess.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

#include "media/capture/EnhancedMicrophoneManager.h"
#include "media/sound/G711.h"
#include "media/sound/NellyCodec.h"

namespace {

// A steady clock doesn't jump when the wall clock is set. The constructor falls back on it when no
// clock is passed in.
int64_t microphoneClock()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// This is one wideband Speex frame, 20 ms at 16000 Hz. A narrowband frame of 160 samples uses the
// first half.
constexpr int32_t kComfortNoiseSamples = 320;
constexpr int32_t kNellyFrameSamples = 256;
constexpr int32_t kNellyFrameBytes = 64;

// It folds only ASCII A to Z, so the result doesn't depend on the locale, and other bytes pass
// through unchanged.
std::string lowerCodecName(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

} // namespace

CoreMicrophone::CoreMicrophone(
    int32_t index, std::string name, double gain, bool echo, InputMaker inputs, Clock clock)
    : m_index(index)
    , m_name(std::move(name))
    , m_inputs(std::move(inputs))
    , m_clock(clock ? clock : microphoneClock)
{
    // A setting below 1 mutes here, while setGain itself mutes only below 0.001. A setting of 0.5
    // therefore gives factor 0, not about 0.1.
    setGain(gain < 1 ? 0 : std::min(gain, 100.0));
    m_echoSuppression = echo;
    m_speexBits = new SpeexBits;
    speex_bits_init(m_speexBits);
    // Quiet frames are replaced by a faint noise, so the encoder keeps
    // sending frames a listener hears as the line being open.
    std::minstd_rand noise { uint32_t(m_clock()) };
    m_comfortNoise.resize(kComfortNoiseSamples);
    for (int16_t& sample : m_comfortNoise)
        sample = int16_t(int32_t(int16_t(noise())) % 3);
    // The first setRate only yields the fallback: 11 kHz becomes m_currentFormat, which
    // applyFormat tries if the first open fails. The second leaves the 8 kHz code pending, so the
    // first beginCapture opens that one.
    setRate(11);
    m_currentFormat = m_pendingFormat;
    setRate(8);
    m_format = m_pendingFormat;
    m_blockSamples = samplesPerBlock(m_format);
}

CoreMicrophone::~CoreMicrophone()
{
    // The thread must be joined before anything is freed, because the capture loop uses the input,
    // the Nellymoser handle and the Speex state up to its last block.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    releaseInput();
    if (m_nelly)
        NellyEncoder::destroy(&m_nelly);
    closeSpeex();
    speex_bits_destroy(m_speexBits);
    delete m_speexBits;
}

// --- Settings -------------------------------------------------------------------------

void CoreMicrophone::setRate(int32_t kHz)
{
    // The rate is rounded up to the next Nellymoser step, so 9 becomes 11 and anything over 22
    // becomes 44. Nothing is reopened here: the code is left in m_pendingFormat, and the capture
    // thread picks it up at its next block.
    std::lock_guard guard(m_formatLock);
    int32_t code;
    if (kHz <= 5) {
        m_rate = 5;
        code = kNelly5;
    } else if (kHz <= 8) {
        m_rate = 8;
        code = kNelly8;
    } else if (kHz <= 11) {
        m_rate = 11;
        code = kNelly11;
    } else if (kHz <= 16) {
        m_rate = 16;
        code = kNelly16;
    } else if (kHz <= 22) {
        m_rate = 22;
        code = kNelly22;
    } else {
        m_rate = 44;
        code = kNelly44;
    }
    {
        // A new rate starts the Nellymoser state afresh.
        std::lock_guard nelly(m_nellyLock);
        // encodeAndSend makes a new encoder when it finds none. It holds m_nellyLock while
        // encoding, so the handle can't be destroyed in the middle of a frame.
        if (m_nelly)
            NellyEncoder::destroy(&m_nelly);
    }
    // The other codecs override the rate just chosen. With "pcmu", setRate(44) ends with m_rate 8
    // and code 0x82.
    if (m_codec == "speex") {
        m_rate = 16;
        code = kSpeex;
    } else if (m_codec == "pcmu" || m_codec == "pcma") {
        m_rate = 8;
        code = m_codec == "pcmu" ? kMuLaw : kALaw;
    }
    m_pendingFormat = code;
}

int32_t CoreMicrophone::setCodec(const std::string& name)
{
    const std::string codec = lowerCodecName(name);
    if (codec != "speex" && codec != "nellymoser" && codec != "pcma" && codec != "pcmu")
        return 1;
    if (codec == m_codec)
        return 0;
    {
        std::lock_guard guard(m_formatLock);
        m_codec = codec;
    }
    // The rate stays but the code must be worked out again for the new codec. Going from Speex at
    // 16 to Nellymoser gives 0x42.
    setRate(m_rate);
    return 0;
}

void CoreMicrophone::setFramesPerPacket(int32_t frames)
{
    std::lock_guard guard(m_formatLock);
    if (m_codec == "nellymoser")
        return;
    m_framesPerPacket = std::clamp(frames, 1, 8);
    // The code may equal the one in use, yet it has to be made pending: the frame count changes
    // samplesPerBlock, and only a reopen resizes the block and the input's buffer.
    m_pendingFormat = m_codec == "speex" ? kSpeex : m_codec == "pcma" ? kALaw : kMuLaw;
}

void CoreMicrophone::setEncodeQuality(int32_t quality)
{
    // No reopen is needed for this setting, since encodeAndSend passes the current value to the
    // encoder before each Speex packet.
    std::lock_guard guard(m_formatLock);
    if (m_codec == "speex")
        m_encodeQuality = std::clamp(quality, 0, 10);
}

void CoreMicrophone::setNoiseSuppressionLevel(int32_t dB)
{
    std::lock_guard guard(m_formatLock);
    // Positive values become 0, and 0 makes encodeAndSend skip the preprocessor altogether.
    if (m_codec == "speex")
        m_noiseSuppression = std::min(dB, 0);
}

void CoreMicrophone::setEnableVAD(bool on)
{
    std::lock_guard guard(m_formatLock);
    if (m_codec == "speex")
        m_enableVAD = on ? 1 : 0;
}

void CoreMicrophone::setGain(double gain)
{
    if (gain < 0.001) {
        m_gain = 0;
        m_gainFactor = 0;
        return;
    }
    m_gain = std::min(gain, 100.0);
    // The scale is logarithmic around 50: gain 50 gives 10^0 = 1, gain 100 gives 10 and gain 25
    // gives about 0.32.
    m_gainFactor = float(std::pow(10.0, m_gain / 50 - 1));
}

void CoreMicrophone::setSilenceLevel(double level, int32_t timeout)
{
    m_silenceLevel = std::clamp(level, 0.0, 100.0);
    // A timeout of -1 selects the default of 2000 ms, and other negative values become 0. With 0
    // the first quiet block already counts as silence.
    m_silenceTimeout = timeout == -1 ? 2000 : std::max(timeout, 0);
}

void CoreMicrophone::setUseEchoSuppression(bool on, bool explicitly)
{
    // The first explicit call clears m_echoFromSettings for good, and from then on calls that
    // aren't explicit are ignored.
    if (explicitly) {
        m_echoSuppression = on;
        m_echoFromSettings = false;
    } else if (m_echoFromSettings) {
        m_echoSuppression = on;
    }
}

int32_t CoreMicrophone::activityPercent() const
{
    const float level = m_activityLevel.load(std::memory_order_relaxed);
    // The closed input is never read: the loop writes -1 before it closes.
    if (level < 0)
        return -1;
    // The level is a mean of absolute sample values, so 8192 against a full scale of 32768 reads
    // as 25.
    return std::min(100, int32_t(level * 100 / float(m_fullScale)));
}

// --- Formats ----------------------------------------------------------------------------

int32_t CoreMicrophone::samplesPerBlock(int32_t code) const
{
    // The high four bits of a code select the codec. G.711 counts 80 samples (10 ms) per frame and
    // Speex 20 ms per frame, so the result for these two changes with m_framesPerPacket.
    switch (code >> 4) {
    case 0x4:
        return 768;
    case 0x5:
        return 256;
    case 0x7:
    case 0x8:
        return 80 * m_framesPerPacket;
    case 0xB:
        return m_framesPerPacket * (m_rate < 9 ? 160 : 320);
    default: {
        static constexpr int32_t kByRate[4] = { 256, 512, 1024, 2048 };
        // Bits 2 and 3 of the code index the rate. For 0x66, (0x66 >> 2) & 3 is 1, which gives 512
        // samples here and 11025 Hz in sampleRateOfFormat.
        return kByRate[(code >> 2) & 3];
    }
    }
}

int32_t CoreMicrophone::sampleRateOfFormat(int32_t code) const
{
    switch (code >> 4) {
    case 0x4:
        return 16000;
    case 0x5:
    case 0x7:
    case 0x8:
        return 8000;
    case 0xB:
        return m_rate < 9 ? 8000 : 16000;
    default: {
        static constexpr int32_t kByIndex[4] = { 5512, 11025, 22050, 44100 };
        return kByIndex[(code >> 2) & 3];
    }
    }
}

bool CoreMicrophone::openInput(int32_t code)
{
    // The old input is closed before a new one is made, so the two are never open together. Every
    // failure leaves m_input null, which captureBlock takes as the end of the loop.
    releaseInput();
    if (!m_inputs)
        return false;
    m_input = m_inputs();
    if (!m_input)
        return false;
    m_blockSamples = samplesPerBlock(code);
    if (!m_input->open(m_blockSamples * 2, sampleRateOfFormat(code))) {
        releaseInput();
        return false;
    }
    m_block.assign(size_t(m_blockSamples), 0);
    // m_rate is brought in line with the format that really opened. If 44 kHz fails and
    // applyFormat falls back to 0x52, m_rate goes from 44 to 8.
    switch (code >> 4) {
    case 0x4:
        m_rate = 16;
        break;
    case 0x5:
    case 0x7:
    case 0x8:
        m_rate = 8;
        break;
    case 0xB:
        m_rate = m_rate < 9 ? 8 : 16;
        break;
    default: {
        static constexpr int32_t kRates[4] = { 5, 11, 22, 44 };
        m_rate = kRates[(code >> 2) & 3];
    }
    }
    return true;
}

void CoreMicrophone::releaseInput()
{
    if (m_input) {
        m_input->close();
        m_input.reset();
    }
}

bool CoreMicrophone::applyFormat()
{
    std::lock_guard guard(m_formatLock);
    bool opened;
    // Here -1 means that no change is waiting. The caller gets the input already open in that
    // case, or a new one in the same format if it was released.
    if (m_pendingFormat != -1) {
        m_format = m_pendingFormat;
        opened = openInput(m_format);
        if (opened) {
            m_currentFormat = m_format;
        } else {
            // The last format that worked, once more.
            m_format = m_currentFormat;
            opened = openInput(m_format);
        }
        // The request is cleared even when both attempts failed, so a format that can't be opened
        // isn't tried again for each block.
        m_pendingFormat = -1;
    } else {
        opened = m_input || openInput(m_format);
    }
    return opened;
}

// --- The capture loop -----------------------------------------------------------------------

bool CoreMicrophone::beginCapture()
{
    if (!applyFormat())
        return false;
    // Capture starts out silent, so quiet blocks at the start send neither audio nor a silence
    // marker until the first loud block.
    m_silent = true;
    m_silenceStart = 0;
    return true;
}

void CoreMicrophone::endCapture()
{
    m_activityLevel = -1;
    std::lock_guard guard(m_formatLock);
    releaseInput();
}

bool CoreMicrophone::captureBlock()
{
    if (!m_input)
        return false;
    bool ready = false;
    if (!m_input->read(m_block.data(), &ready))
        return false;
    // The enhanced mode flipped under a running input: the input of the
    // new mode takes over while someone still listens.
    EnhancedMicrophoneManager& enhanced = EnhancedMicrophoneManager::instance();
    if (!enhanced.hold() && m_input->isEnhanced() != enhanced.active()) {
        // With nobody listening the loop ends here instead of opening an input in the new mode.
        if (!anyInstanceWantsData())
            return false;
        std::lock_guard guard(m_formatLock);
        // Releasing first matters: with no format pending, applyFormat would otherwise keep the
        // input of the old mode.
        releaseInput();
        return applyFormat();
    }
    if (!ready)
        return true;
    {
        std::lock_guard guard(m_formatLock);
        if (m_pendingFormat != -1) {
            // A new format reopens the input; this block is of the old one.
            releaseInput();
            return applyFormat();
        }
    }
    const int32_t samples = m_blockSamples;
    // Echo suppression halves the input while sounds play out, so the
    // speaker's sound is not sent back; the reported level is not halved.
    const float echo
        = m_echoSuppression && !m_input->isEnhanced() && m_playingOut && m_playingOut() ? 0.5f : 1.0f;
    const float factor = echo * m_gainFactor;
    int64_t sum = 0;
    for (int32_t i = 0; i < samples; ++i) {
        // The factor is at most 10, so the product fits in 32 bits before it is clamped. At gain
        // 100 a sample of 5000 becomes 50000 and is cut to 32767.
        const int32_t scaled = int32_t(factor * float(m_block[size_t(i)]));
        const int32_t clamped = std::clamp(scaled, -32768, 32767);
        m_block[size_t(i)] = int16_t(clamped);
        sum += clamped < 0 ? -int64_t(clamped) : clamped;
    }
    const float mean = float(sum) / float(samples);
    m_activityLevel = mean / echo;
    m_fullScale = m_input->fullScale();

    // Timing: blocks follow each other by their sample count, unless the
    // clock ran ahead of them.
    const uint32_t now = uint32_t(m_clock());
    // The signed difference of unsigned times stays right when the 32-bit milliseconds wrap. The
    // cursor only moves forward.
    if (int32_t(now - m_timeCursor) > 0)
        m_timeCursor = now;
    const int32_t rateHz = sampleRateOfFormat(m_format);
    // At 8000 Hz a block of 256 samples lasts 32 ms. If one starts at 1000 and the next is read at
    // 1030, it is stamped 1032, so jitter doesn't show. If it is read at 1040, the clock wins and
    // counting restarts from 1040.
    if (m_blockStartTime != 0) {
        const uint32_t due
            = m_blockStartTime + uint32_t(uint64_t(m_samplesSinceStart) * 1000 / uint32_t(rateHz));
        if (int32_t(due - m_timeCursor) > 0) {
            m_timeCursor = due;
        } else {
            m_blockStartTime = m_timeCursor;
            m_samplesSinceStart = 0;
        }
    } else {
        m_blockStartTime = m_timeCursor;
        m_samplesSinceStart = 0;
    }
    m_samplesSinceStart += uint32_t(samples);

    // Silence: quiet for the timeout, then one empty message.
    const double threshold = m_silenceLevel * double(m_fullScale) / 100;
    if (mean < threshold) {
        if (!m_silent) {
            // Zero stands for "not timing yet", which is why a clock value of 0 is stored as 1.
            if (m_silenceStart == 0)
                m_silenceStart = int64_t(now) == 0 ? 1 : int64_t(now);
            if (int64_t(now) - m_silenceStart >= m_silenceTimeout) {
                m_silent = true;
                markActivityChange();
                AudioMessage marker;
                marker.timestamp = m_timeCursor;
                deliver(marker);
            }
        }
    } else {
        if (m_silent) {
            m_silent = false;
            markActivityChange();
        }
        m_silenceStart = 0;
    }
    // The raw samples must be stored before encoding, because the Speex path denoises m_block in
    // place and may overwrite it with comfort noise.
    bufferSamples(m_silent, samples);
    if (m_silent) {
        // Dropping the start time makes the next block take its timestamp from the cursor instead
        // of from samples counted before the pause.
        m_blockStartTime = 0;
        return true;
    }
    encodeAndSend(m_timeCursor);
    return true;
}

void CoreMicrophone::captureLoop()
{
    if (beginCapture()) {
        while (!m_stop && captureBlock()) { }
    } else {
        // An input that cannot record: its consumers hear the microphone
        // as unavailable rather than as silence.
        closeInstances();
    }
    endCapture();
}

void CoreMicrophone::markActivityChange()
{
    ++m_activityChanges;
    std::lock_guard guard(m_lock);
    for (MicrophoneSink* sink : m_sinks)
        sink->activityChanged();
}

void CoreMicrophone::bufferSamples(bool silent, int32_t samples)
{
    if (!m_sampleDataWanted)
        return;
    std::lock_guard guard(m_accumLock);
    // Silent and dropped blocks count too, so the total keeps following capture time even when
    // nothing is stored.
    m_accumTotal += uint32_t(samples);
    if (silent)
        return;
    if ((m_accum.size() + size_t(samples)) * sizeof(int16_t) > kAccumLimitBytes)
        return;
    m_accum.insert(m_accum.end(), m_block.begin(), m_block.begin() + samples);
}

void CoreMicrophone::takeSamples(std::vector<int16_t>* samples, uint32_t* total)
{
    std::lock_guard guard(m_accumLock);
    // The caller's old buffer comes back through the swap, so it has to be emptied before capture
    // appends to it.
    samples->swap(m_accum);
    m_accum.clear();
    *total = m_accumTotal;
}

void CoreMicrophone::updateThread(bool removing)
{
    // The thread is joined outside the sinks' lock: the capture thread
    // takes it to deliver, and would never see the stop otherwise.
    std::unique_lock guard(m_lock);
    int32_t demand = 0;
    bool wanted = false;
    for (MicrophoneSink* sink : m_sinks) {
        demand += sink->demand();
        wanted = wanted || sink->wantsSampleData();
    }
    // A change in either direction discards the stored samples and the total, so a new listener
    // starts from zero.
    if (wanted != m_sampleDataWanted) {
        std::lock_guard accumGuard(m_accumLock);
        m_sampleDataWanted = wanted;
        m_accum.clear();
        m_accumTotal = 0;
    }
    // A consumer about to leave is still in the list, so when removing, a total of 1 stops the
    // thread as well.
    if ((removing && demand < 2) || (!removing && demand <= 0)) {
        guard.unlock();
        if (m_thread.joinable()) {
            m_stop = true;
            m_thread.join();
        }
    } else if (!m_thread.joinable()) {
        m_stop = false;
        m_thread = std::thread(&CoreMicrophone::captureLoop, this);
    }
}

bool CoreMicrophone::anyInstanceWantsData()
{
    std::lock_guard guard(m_lock);
    return std::any_of(m_sinks.begin(), m_sinks.end(),
        [](const MicrophoneSink* sink) { return sink->demand() > 0 || sink->wantsSampleData(); });
}

void CoreMicrophone::closeInstances()
{
    std::lock_guard guard(m_lock);
    for (MicrophoneSink* sink : m_sinks)
        sink->deviceClosed();
}

void CoreMicrophone::addSink(MicrophoneSink* sink)
{
    std::lock_guard guard(m_lock);
    // A sink listed twice would get each message twice.
    if (std::find(m_sinks.begin(), m_sinks.end(), sink) == m_sinks.end())
        m_sinks.push_back(sink);
}

void CoreMicrophone::removeSink(MicrophoneSink* sink)
{
    // Delivery holds the same lock for its whole pass, so once this returns the capture thread no
    // longer calls the sink.
    std::lock_guard guard(m_lock);
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void CoreMicrophone::deliver(const AudioMessage& message)
{
    std::lock_guard guard(m_lock);
    for (MicrophoneSink* sink : m_sinks)
        if (sink->demand() > 0)
            sink->deliver(message);
}

// --- Encoding ---------------------------------------------------------------------------------

bool CoreMicrophone::openSpeex()
{
    const SpeexMode* mode = speex_lib_get_mode(m_rate < 9 ? SPEEX_MODEID_NB : SPEEX_MODEID_WB);
    m_speexEncoder = speex_encoder_init(mode);
    if (!m_speexEncoder)
        return false;
    speex_encoder_ctl(m_speexEncoder, SPEEX_SET_QUALITY, &m_encodeQuality);
    // Frame size and rate are read back from the encoder, and the preprocessor must be made with
    // the same values: 160 samples at 8000 Hz or 320 at 16000 Hz.
    speex_encoder_ctl(m_speexEncoder, SPEEX_GET_FRAME_SIZE, &m_speexFrame);
    speex_encoder_ctl(m_speexEncoder, SPEEX_GET_SAMPLING_RATE, &m_speexRate);
    speex_encoder_ctl(m_speexEncoder, SPEEX_SET_VAD, &m_enableVAD);
    SpeexPreprocessState* preprocess = speex_preprocess_state_init(m_speexFrame, m_speexRate);
    int32_t on = 1;
    speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_DENOISE, &on);
    speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_DEREVERB, &on);
    speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &m_noiseSuppression);
    m_speexPreprocess = preprocess;
    return true;
}

void CoreMicrophone::closeSpeex()
{
    if (m_speexEncoder)
        speex_encoder_destroy(m_speexEncoder);
    if (m_speexPreprocess)
        speex_preprocess_state_destroy(static_cast<SpeexPreprocessState*>(m_speexPreprocess));
    // Cleared pointers make a second call harmless and tell encodeAndSend to open a new encoder.
    m_speexEncoder = nullptr;
    m_speexPreprocess = nullptr;
}

void CoreMicrophone::encodeAndSend(uint32_t time)
{
    AudioMessage message;
    message.timestamp = time;
    const int32_t codec = m_format >> 4;
    const int32_t samples = m_blockSamples;
    if (codec >= 4 && codec <= 6) {
        std::lock_guard nelly(m_nellyLock);
        if (!m_nelly && NellyEncoder::create(&m_nelly) != nellyerror::kOk)
            return;
        // Each frame of 256 samples packs into 64 bytes after the header byte. The 768-sample
        // block at 16 kHz holds three frames and gives 193 bytes.
        message.payload.assign(size_t(1 + samples * 2 / 8), 0);
        for (int32_t frame = 0; frame < samples / kNellyFrameSamples; ++frame) {
            NellyStream stream;
            stream.pcm = m_block.data() + size_t(frame) * kNellyFrameSamples;
            stream.bits = message.payload.data() + 1 + size_t(frame) * kNellyFrameBytes;
            stream.length = kNellyFrameBytes;
            NellyEncoder::encodeFrame(m_nelly, &stream);
        }
    } else if (codec == 7 || codec == 8) {
        std::lock_guard guard(m_formatLock);
        // A setter may have run since captureBlock checked. The block no longer matches the
        // settings then, so it is dropped, and the next captureBlock reopens the input.
        if (m_pendingFormat != -1)
            return;
        message.payload.resize(size_t(1 + samples));
        for (int32_t i = 0; i < samples; ++i)
            message.payload[size_t(1 + i)] = codec == 7 ? G711::linearToALaw(m_block[size_t(i)])
                                                        : G711::linearToMuLaw(m_block[size_t(i)]);
    } else if (codec == 11) {
        std::lock_guard guard(m_formatLock);
        if (m_pendingFormat != -1)
            return;
        if (m_speexEncoder && m_speexRate != m_rate * 1000)
            closeSpeex();
        if (!m_speexEncoder && !openSpeex())
            return;
        speex_encoder_ctl(m_speexEncoder, SPEEX_SET_QUALITY, &m_encodeQuality);
        speex_encoder_ctl(m_speexEncoder, SPEEX_SET_VAD, &m_enableVAD);
        auto* preprocess = static_cast<SpeexPreprocessState*>(m_speexPreprocess);
        speex_preprocess_ctl(preprocess, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &m_noiseSuppression);
        speex_bits_reset(m_speexBits);
        for (int32_t frame = 0; frame < m_framesPerPacket; ++frame) {
            int16_t* pcm = m_block.data() + size_t(frame) * size_t(m_speexFrame);
            // The encoder reads a whole frame, so a frame that would run past the end of the block
            // isn't encoded.
            if (size_t(frame + 1) * size_t(m_speexFrame) > m_block.size())
                break;
            if (m_noiseSuppression < 0)
                speex_preprocess_run(preprocess, pcm);
            double square = 0;
            for (int32_t i = 0; i < m_speexFrame; ++i)
                square += double(pcm[i]) * pcm[i];
            // This compares the mean square: samples of 1 and -1 give 1 and are replaced, samples
            // of 2 and -2 give 4 and are kept.
            if (square / m_speexFrame < 3)
                std::copy_n(
                    m_comfortNoise.begin(), std::min<int32_t>(m_speexFrame, kComfortNoiseSamples), pcm);
            speex_encode_int(m_speexEncoder, pcm, m_speexBits);
        }
        const int32_t bytes = speex_bits_nbytes(m_speexBits);
        message.payload.resize(size_t(1 + bytes));
        speex_bits_write(m_speexBits, reinterpret_cast<char*>(message.payload.data() + 1), bytes);
    } else {
        // The PCM families send nothing.
        return;
    }
    message.payload[0] = uint8_t(m_format);
    // The encoder locks have gone out of scope by now, so sinks run under m_lock alone and don't
    // hold up the setters that wait for m_formatLock.
    deliver(message);
}
