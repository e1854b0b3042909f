// platform/linux/decoder/HostVideoPlayer.cpp
#include "platform/linux/decoder/HostVideoPlayer.h"

#include "media/video/PixelTarget.h"
#include "media/video/VideoCodecContext.h"
#include "media/video/YuvToRgbConverter.h"
#include "platform/ios/MainRunLoop.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <pthread.h>

namespace {

// How long the main thread waits for the thread's next hand-over.
constexpr auto kHandOverBudget = std::chrono::seconds(5);
// The protocols a stage video may name, and a playlist's segments too.
constexpr const char* kProtocols = "file,http,tcp,hls";

// Just text is lowered, so prefix has to be given in lower case: "FILE:/x" matches "file:". The
// cast is needed because tolower is undefined for negative char values.
bool startsWithIgnoringCase(const std::string& text, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

} // namespace

// All that the main thread and the decoding thread exchange, guarded by lock. The main thread asks
// through decode, seekTo and wantTime; the thread answers with the load result and pictures,
// decoding until kAhead of them lie after wantTime. Both sides wait on the one wake, so changes
// are announced with notify_all. It is held by shared_ptr so that a task loadTracks has scheduled
// can still wait on it after the player is gone.
struct HostVideoPlayer::Shared {
    std::mutex lock;
    std::condition_variable wake;
    // Written by the main thread.
    bool decode = false;
    bool quit = false;
    // In seconds; a negative value means no seek is waiting. The thread puts -1 back when it takes
    // one up.
    double seekTo = -1;
    // The time last asked for by pictureFor or seek. While it stands still, decoding stops once
    // enough pictures lie ahead of it.
    double wantTime = 0;
    // Written by the thread.
    bool loaded = false;
    // Tells something only once loaded is true; until then false just means not yet known.
    bool loadOk = false;
    bool failed = false;
    // No more pictures will come from here. The main thread's seek clears it again.
    bool eof = false;
    // Set once a video track is found, even if its decoder then fails to open, so it can be true
    // while loadOk is false.
    bool hasVideo = false;
    int32_t width = 0;
    int32_t height = 0;
    double duration = 0;
    int64_t bytes = 0;
    // The thread appends at the back; the main thread drops from the front and empties it on a
    // seek. Shared ownership keeps a picture alive for whoever still shows it.
    std::deque<std::shared_ptr<const Picture>> pictures;

    // Pictures later than t.
    size_t ahead(double t) const
    {
        // The caller must hold lock. A picture exactly at t does not count as ahead.
        size_t n = 0;
        for (const auto& p : pictures)
            if (p->time > t)
                ++n;
        return n;
    }
};

// Gives the name to hand to libavformat, or an empty string for a URL it refuses, which run treats
// as a failed load. Schemes other than file and http are refused.
std::string HostVideoPlayer::openableTarget(const std::string& url)
{
    if (startsWithIgnoringCase(url, "file:")) {
        std::string path = url.substr(5);
        // "file://localhost/x" and "file:///x" name the path "/x".
        if (path.rfind("//", 0) == 0) {
            const size_t slash = path.find('/', 2);
            const std::string host
                = path.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && host != "localhost")
                return {};
            path = slash == std::string::npos ? std::string() : path.substr(slash);
        }
        return path.empty() ? std::string() : "file:" + path;
    }
    if (startsWithIgnoringCase(url, "http://")) {
        const std::string rest = url.substr(7);
        const size_t end = rest.find_first_of("/?#");
        std::string host = rest.substr(0, end);
        if (const size_t colon = host.rfind(':'); colon != std::string::npos)
            host = host.substr(0, colon);
        return host == "127.0.0.1" || host == "localhost" ? url : std::string();
    }
    return {};
}

// Nothing is opened yet; the first loadTracks or makeItem starts the thread. The token's value
// means nothing: scheduled tasks hold it weakly and drop their report once it has expired.
HostVideoPlayer::HostVideoPlayer(std::string url)
    : m_url(std::move(url))
    , m_shared(std::make_shared<Shared>())
    , m_observerToken(std::make_shared<int>(0))
{
}

// The display link goes first so that tick is not called on a dying player. quit is set under the
// lock so the thread cannot miss it between testing its condition and going to sleep. The join is
// needed because run reads members of this object.
HostVideoPlayer::~HostVideoPlayer()
{
    if (m_link)
        MainRunLoop::main().invalidate(m_link);
    {
        std::lock_guard hold(m_shared->lock);
        m_shared->quit = true;
    }
    m_shared->wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

// The wait happens in the scheduled task. It captures shared rather than this, so it can run after
// the player is destroyed, and the token then keeps done from being called. If the budget runs out
// before the load finishes, done gets false.
void HostVideoPlayer::loadTracks(std::function<void(bool loaded)> done)
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    std::weak_ptr<int> token = m_observerToken;
    std::shared_ptr<Shared> shared = m_shared;
    MainRunLoop::main().schedule(0, [token, shared, done = std::move(done)] {
        bool ok = false;
        {
            std::unique_lock hold(shared->lock);
            shared->wake.wait_for(hold, kHandOverBudget, [&] { return shared->loaded; });
            ok = shared->loadOk;
        }
        if (!token.expired())
            done(ok);
    });
}

// Until decode is set the thread opens the URL but decodes nothing ahead. Later calls return at
// once, so there is one display link and, with the joinable test, one thread however loadTracks
// and makeItem are ordered.
void HostVideoPlayer::makeItem(bool)
{
    if (m_haveItem)
        return;
    m_haveItem = true;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    {
        std::lock_guard hold(m_shared->lock);
        m_shared->decode = true;
    }
    m_shared->wake.notify_all();
    m_link = MainRunLoop::main().addDisplayLink([this] { tick(); });
}

// Built from the flags tick sets, so the status changes on a display tick and not the moment the
// thread finishes loading.
DeviceVideoPlayer::Status HostVideoPlayer::status() const
{
    if (m_failedSent)
        return kFailed;
    return m_readySent ? kReadyToPlay : kStatusUnknown;
}

bool HostVideoPlayer::isPlaybackBufferFull() const
{
    return m_bufferSent;
}

bool HostVideoPlayer::isPlaybackBufferEmpty() const
{
    return false;
}

bool HostVideoPlayer::isPlaybackLikelyToKeepUp() const
{
    return m_bufferSent;
}

// Zero stands for a load that is unfinished or failed, and also for a stream that gives no
// duration.
double HostVideoPlayer::itemDuration() const
{
    std::lock_guard hold(m_shared->lock);
    return m_shared->loadOk ? m_shared->duration : 0;
}

std::vector<DeviceVideoPlayer::Track> HostVideoPlayer::tracks() const
{
    std::lock_guard hold(m_shared->lock);
    std::vector<Track> out;
    if (m_shared->hasVideo)
        out.push_back({ true, m_visual, m_shared->width, m_shared->height });
    return out;
}

void HostVideoPlayer::setVisualTracksEnabled(bool enabled)
{
    m_visual = enabled;
}

// One decoded picture is enough, whether or not it is due yet.
bool HostVideoPlayer::isReadyForDisplay() const
{
    std::lock_guard hold(m_shared->lock);
    return !m_shared->pictures.empty();
}

// Position is m_basePosition plus the host time passed since m_baseHost, times m_rate. Starting
// fixes a new base so the time spent paused is not counted; a second play while running changes
// nothing.
void HostVideoPlayer::play()
{
    if (m_rate != 0)
        return;
    m_basePosition = currentTime();
    m_baseHost = MainRunLoop::main().now();
    m_rate = 1;
}

// The position has to be read while m_rate still holds its old value; setting the rate to 0 first
// would lose the time played since the last base.
void HostVideoPlayer::pause()
{
    m_basePosition = currentTime();
    m_baseHost = MainRunLoop::main().now();
    m_rate = 0;
}

// With a base of 2.0 s set at host time 1000 ms and rate 1, host time 1500 gives 2.5 s. A known
// duration caps the result. itemDuration takes the shared lock, so this and currentTime must not
// be called with it held.
double HostVideoPlayer::itemTimeForHostTime(double hostMs) const
{
    double t = m_basePosition;
    if (m_rate != 0)
        t += (hostMs - m_baseHost) / 1000.0 * m_rate;
    const double duration = itemDuration();
    return duration > 0 ? std::min(t, duration) : t;
}

double HostVideoPlayer::currentTime() const
{
    return itemTimeForHostTime(MainRunLoop::main().now());
}

// m_rate is left alone, so a playing item plays on from the new place. Clearing m_endSent lets the
// end be reported again, and -1 in m_handedOut makes the next picture count as new even if it was
// shown before.
void HostVideoPlayer::seek(double seconds)
{
    m_basePosition = std::max(0.0, seconds);
    m_baseHost = MainRunLoop::main().now();
    m_endSent = false;
    m_handedOut = -1;
    {
        std::lock_guard hold(m_shared->lock);
        m_shared->seekTo = m_basePosition;
        m_shared->wantTime = m_basePosition;
        m_shared->pictures.clear();
        m_shared->eof = false;
    }
    m_shared->wake.notify_all();
}

int64_t HostVideoPlayer::bytesTotal() const
{
    std::lock_guard hold(m_shared->lock);
    return m_shared->bytes;
}

void HostVideoPlayer::setObservers(ChangeObserver changed, EndObserver ended)
{
    m_changed = std::move(changed);
    m_ended = std::move(ended);
}

void HostVideoPlayer::clearObservers()
{
    // Reports already posted find another token.
    m_observerToken = std::make_shared<int>(0);
    m_changed = nullptr;
    m_ended = nullptr;
}

// The token is tested before m_changed because the player itself may be gone when the task runs,
// and its members can be touched only while the token lives.
void HostVideoPlayer::post(Change change)
{
    std::weak_ptr<int> token = m_observerToken;
    MainRunLoop::main().schedule(0, [this, token, change] {
        if (!token.expired() && m_changed)
            m_changed(change);
    });
}

// Runs on each display link call and moves on in steps: the status first, then on a later tick the
// buffer reports, and after those the watch for the end. A failed item stops at the first step.
void HostVideoPlayer::tick()
{
    if (!m_haveItem)
        return;
    // 1. The first picture, or the failure, decides the status.
    if (!m_readySent && !m_failedSent) {
        bool failed = false;
        {
            // The main thread waits here for the decoder, so the tick at which an item becomes
            // ready depends less on decoding speed. Having no picture after the wait counts as
            // failure, whether loading failed, the stream ended empty or the budget ran out.
            std::unique_lock hold(m_shared->lock);
            m_shared->wake.wait_for(hold, kHandOverBudget,
                [&] { return !m_shared->pictures.empty() || m_shared->failed || m_shared->eof; });
            failed = m_shared->pictures.empty();
        }
        (failed ? m_failedSent : m_readySent) = true;
        post(kStatusChange);
        return;
    }
    if (m_failedSent)
        return;
    // 2. The buffer: full once the pictures ahead reach its length or the end.
    if (!m_bufferSent) {
        {
            // Read before taking the lock, since currentTime locks the same non-recursive mutex.
            // Half of kAhead after this time is enough to end the wait, and the reports go out
            // even if the budget runs out first.
            const double t = currentTime();
            std::unique_lock hold(m_shared->lock);
            m_shared->wake.wait_for(hold, kHandOverBudget,
                [&] { return m_shared->ahead(t) >= kAhead / 2 || m_shared->eof || m_shared->failed; });
        }
        m_bufferSent = true;
        post(kBufferFull);
        post(kLikelyToKeepUp);
    }
    // 3. The end.
    const double duration = itemDuration();
    // The capped clock reaches the duration exactly and stays there, so pausing leaves the
    // position at the end. With an unknown duration of 0 no end is reported.
    if (m_rate != 0 && !m_endSent && duration > 0 && currentTime() >= duration) {
        pause();
        m_endSent = true;
        std::weak_ptr<int> token = m_observerToken;
        MainRunLoop::main().schedule(0, [this, token] {
            if (!token.expired() && m_ended)
                m_ended();
        });
    }
}

// With pictures at 0.00, 0.04 and 0.08 and t at 0.05, it waits until 0.08 exists, chooses 0.04 and
// drops 0.00. The chosen picture stays at the front, so asking again for the same time finds it.
// The 1e-6 absorbs rounding in times computed as doubles.
std::shared_ptr<const DeviceVideoPlayer::Picture> HostVideoPlayer::pictureFor(double t)
{
    std::unique_lock hold(m_shared->lock);
    m_shared->wantTime = t;
    m_shared->wake.notify_all();
    // A picture after t tells that the one for t is decoded.
    m_shared->wake.wait_for(hold, kHandOverBudget,
        [&] { return m_shared->ahead(t + 1e-6) > 0 || m_shared->eof || m_shared->failed || m_shared->quit; });
    std::shared_ptr<const Picture> chosen;
    for (const auto& p : m_shared->pictures)
        if (p->time <= t + 1e-6)
            chosen = p;
    // When all the pictures lie after t, as when a stream's first stamp is above zero, the
    // earliest stands in.
    if (!chosen && !m_shared->pictures.empty())
        chosen = m_shared->pictures.front();
    // Pictures before the chosen one are not shown again.
    while (!m_shared->pictures.empty() && m_shared->pictures.front() != chosen && chosen)
        m_shared->pictures.pop_front();
    m_shared->wake.notify_all();
    return chosen;
}

std::shared_ptr<const DeviceVideoPlayer::Picture> HostVideoPlayer::currentPicture()
{
    if (!m_haveItem || !m_readySent || !m_visual)
        return nullptr;
    return pictureFor(currentTime());
}

// Asking does not mark the picture as taken, so the answer stays true until copyPixelBuffer hands
// it out.
bool HostVideoPlayer::hasNewPixelBuffer(double itemTime)
{
    if (!m_haveItem || !m_readySent)
        return false;
    std::shared_ptr<const Picture> picture = pictureFor(itemTime);
    return picture && picture->time != m_handedOut;
}

std::shared_ptr<const DeviceVideoPlayer::Picture> HostVideoPlayer::copyPixelBuffer(double itemTime)
{
    std::shared_ptr<const Picture> picture = m_haveItem && m_readySent ? pictureFor(itemTime) : nullptr;
    if (picture)
        m_handedOut = picture->time;
    return picture;
}

// --- The thread ---------------------------------------------------------------------------

void HostVideoPlayer::run()
{
    pthread_setname_np(pthread_self(), "HostVideoPlayer");
    // Formats, codecs and frames below belong to this thread alone; just the fields of s are
    // shared and need its lock.
    Shared& s = *m_shared;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int stream = -1;
    AVRational timeBase { 1, 1 };
    YuvToRgbConverter* converter = YuvToRgbConverter::create(0, false);
    // 1. Open the URL and its first video track.
    const std::string target = openableTarget(m_url);
    bool ok = false;
    if (!target.empty()) {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
        // On failure avformat_open_input frees the context and leaves format null, which the close
        // at the end accepts.
        if (avformat_open_input(&format, target.c_str(), nullptr, &options) == 0
            && avformat_find_stream_info(format, nullptr) >= 0) {
            stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            if (stream >= 0) {
                AVStream* video = format->streams[stream];
                timeBase = video->time_base;
                const AVCodec* decoder = avcodec_find_decoder(video->codecpar->codec_id);
                codec = decoder ? avcodec_alloc_context3(decoder) : nullptr;
                // The decoder needs the container's parameters, such as its setup bytes, before it
                // is opened.
                ok = codec && avcodec_parameters_to_context(codec, video->codecpar) >= 0
                    && avcodec_open2(codec, decoder, nullptr) == 0;
                std::lock_guard hold(s.lock);
                s.hasVideo = true;
                s.width = video->codecpar->width;
                s.height = video->codecpar->height;
                // The container's duration is in microseconds, so 2500000 is 2.5 s. Failing that
                // the track's own is used: 225000 at a time base of 1/90000 is 2.5 s too. Zero
                // means neither is known.
                s.duration = format->duration > 0
                    ? double(format->duration) / AV_TIME_BASE
                    : (video->duration > 0 ? double(video->duration) * av_q2d(timeBase) : 0);
                // Some formats do their own reading and leave pb null, and avio_size is negative
                // when the size is unknown; both give 0.
                s.bytes = format->pb ? std::max<int64_t>(0, avio_size(format->pb)) : 0;
            }
        }
        av_dict_free(&options);
    }
    {
        std::lock_guard hold(s.lock);
        // Set on failure too, so that loadTracks and tick stop waiting at once and do not use up
        // their budget.
        s.loaded = true;
        s.loadOk = ok;
        s.failed = !ok;
    }
    s.wake.notify_all();
    // 2. Decode ahead of the time shown while the item lives.
    double discardBefore = -1;
    // Turns the decoded frame into RGB pixels and queues it. Frames that are not 8-bit 4:2:0 are
    // skipped, as the converter is handed three planes with halved chroma.
    const auto convert = [&]() -> bool {
        if (frame->format != AV_PIX_FMT_YUV420P && frame->format != AV_PIX_FMT_YUVJ420P)
            return false;
        auto picture = std::make_shared<Picture>();
        picture->width = frame->width;
        picture->height = frame->height;
        const int64_t stamp
            = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
        // Stamps count in the track's time base: 3600 at 1/90000 is 0.04 s.
        picture->time = stamp == AV_NOPTS_VALUE ? 0 : double(stamp) * av_q2d(timeBase);
        // A seek to 5.0 may land on a key frame at 4.0. The pictures between are decoded because
        // later ones refer to them, but they are not queued.
        if (picture->time + 1e-6 < discardBefore)
            return true;
        picture->pixels.resize(size_t(frame->width) * size_t(frame->height));
        PicturePlanes planes;
        planes.y = frame->data[0];
        planes.u = frame->data[1];
        planes.v = frame->data[2];
        VideoCodecContext handle;
        handle.converter = converter;
        handle.width = frame->width;
        handle.height = frame->height;
        handle.planes = &planes;
        handle.lumaStride = frame->linesize[0];
        handle.chromaStride = frame->linesize[1];
        PixelTarget out;
        out.width = uint32_t(frame->width);
        out.rows = uint32_t(frame->height);
        out.rowBytes = frame->width * 4;
        out.pixels = reinterpret_cast<uint8_t*>(picture->pixels.data());
        codecConvertPicture(&handle, &out);
        // Taken after the conversion, so the main thread is not held up while pixels are computed.
        std::lock_guard hold(s.lock);
        s.pictures.push_back(std::move(picture));
        s.wake.notify_all();
        return true;
    };
    const auto receive = [&] {
        while (avcodec_receive_frame(codec, frame) == 0) {
            convert();
            av_frame_unref(frame);
        }
    };
    bool draining = false;
    while (ok) {
        {
            std::unique_lock hold(s.lock);
            // Sleeps until there is something to do. The limit of kAhead bounds the pictures held
            // in memory, and after the end just a seek or quit wakes it to work.
            s.wake.wait(hold, [&] {
                return s.quit || s.seekTo >= 0 || (s.decode && !s.eof && s.ahead(s.wantTime) < kAhead);
            });
            if (s.quit)
                break;
            // The target is turned into the track's units: 5.0 s at 1/90000 is 450000. Seeking
            // backward lands on a key frame at or before it, where decoding can start. The flush
            // drops old reference pictures and also ends a drain, after which the decoder takes
            // packets again.
            if (s.seekTo >= 0) {
                discardBefore = s.seekTo;
                const int64_t ts = int64_t(s.seekTo / av_q2d(timeBase));
                s.seekTo = -1;
                // Seeking can wait on a file or the network, so the main thread must not be locked
                // out meanwhile.
                hold.unlock();
                av_seek_frame(format, stream, ts, AVSEEK_FLAG_BACKWARD);
                avcodec_flush_buffers(codec);
                draining = false;
                continue;
            }
        }
        if (draining)
            continue;
        const int read = av_read_frame(format, packet);
        // A read error is handled like the end of the stream. The null packet brings out the
        // pictures the decoder held back, and they are queued before eof is set, so a waiter that
        // sees eof also finds them.
        if (read < 0) {
            avcodec_send_packet(codec, nullptr);
            receive();
            draining = true;
            std::lock_guard hold(s.lock);
            s.eof = true;
            s.wake.notify_all();
            continue;
        }
        // Packets of other tracks, such as sound, are dropped. Either way the packet holds a
        // reference that has to be given back before the next read.
        if (packet->stream_index == stream && avcodec_send_packet(codec, packet) == 0)
            receive();
        av_packet_unref(packet);
    }
    // A failed load comes here directly, with some of these still null, which the libav calls
    // accept.
    YuvToRgbConverter::destroy(converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}

// Affects players made through the factory from now on, so it has to run before the first one is
// wanted.
void HostVideoPlayer::install()
{
    setDeviceVideoPlayerFactory([](const std::string& url) -> std::unique_ptr<DeviceVideoPlayer> {
        return std::make_unique<HostVideoPlayer>(url);
    });
}
