// media/stream/decode/MediaDecoder.h
//
// MediaDecoder: the one interface through which a stream hands compressed
// audio and video to a decoder and gets pictures, sound and notices back.
// The base class is itself a decoder, the null one: it takes no sample and
// shows nothing, so a stream left with it still keeps its own time.
//
// Beside it travel the records of the calls: MediaSample (one compressed
// sample, shared between the queues that hold it), DecoderCapabilities,
// DecoderStats, AudioReadRequest, DecodedFrame, the codec record a decoder
// is configured with, and DecoderClient, through which a decoder reports.
//
// Reference counts of decoders and samples are lock-free atomics; a count
// reaching 0 destroys the object. A decoder with threads of its own must
// take calls from the stream's main and feeder threads and from the sound
// output thread (readAudio); the stream serialises its own calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class DecoderClient;
class MediaMessageBuffer;
class VideoOutputHost;

// The sample types a decoder sees.
enum MediaSampleType : int32_t {
    kSampleAudio = 8,
    kSampleVideo = 9,
    kSampleEmpty = 10,
    kSampleAudioFormatChange = 11,
    kSampleVideoCodecChange = 12,
    kSampleData = 18,
};

enum MediaSampleKind : int32_t {
    kKindOrdinary = 0,
    kKindKeyframe = 1,
    kKindInter = 2,
    kKindDisposable = 3,
    kKindConfiguration = 4,
};

// A stream without such a track lists this as its codec.
constexpr int32_t kNoCodec = 2048;
constexpr int32_t kCodecAvc = 7;
constexpr int32_t kFormatAac = 160;

// The audio format a sound-format byte stands for.
struct AudioFormatRecord {
    int32_t rate = 0;
    uint8_t channels = 0;
    uint8_t sampleBits = 0;
    uint8_t reserved[2] = {};
    // What a decoder writes back at configuration: the kind and render
    // mode last reported (render mode 1 is software), its output flags
    // (bit 0: pictures are fetched from it directly, not pooled) and the
    // maker's name of a platform decoder.
    int32_t renderKind = 0;
    int32_t renderMode = 0;
    int32_t outputFlags = 0;
    char vendorName[32] = {};
};

class MediaSample {
public:
    // Over message's payload (type, time and size taken from it); the
    // sample keeps the message alive until its own count reaches 0.
    static MediaSample* overMessage(std::shared_ptr<MediaMessageBuffer> message);
    // A sample without a source: a marker, or PCM of the separate audio
    // decoder when ownedBytes is given (the sample frees it).
    static MediaSample* make(
        int32_t type, int32_t time, std::unique_ptr<uint8_t[]> ownedBytes = nullptr, int32_t size = 0);

    void addRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release();
    int32_t refCount() const { return m_refs.load(std::memory_order_relaxed); }
    // The presentation time: a sourced AVC sample adds its composition
    // offset to the message time; a sample without source its own time.
    int32_t timestamp() const;
    const std::shared_ptr<MediaMessageBuffer>& source() const { return m_source; }
    bool ownsData() const { return m_owned != nullptr; }

    int32_t type = 0;
    int32_t time = 0;
    int32_t size = 0;
    int32_t kind = kKindOrdinary;
    uint8_t* data = nullptr;
    int32_t headerLength = 0;
    // Change markers carry the new codec or sound-format byte here, and an
    // audio-format change the new record behind it.
    int32_t markerValue = 0;
    AudioFormatRecord markerFormat;

    // The header bytes in front of the codec payload of type with its
    // first payload byte.
    static int32_t headerLengthFor(int32_t type, uint8_t firstByte);

private:
    MediaSample() = default;
    ~MediaSample() = default;

    std::atomic<int32_t> m_refs { 1 };
    std::shared_ptr<MediaMessageBuffer> m_source;
    std::unique_ptr<uint8_t[]> m_owned;
};

struct DecoderCapabilities {
    enum Flags : int32_t {
        kTakesMediaDirectly = 0x01,
        kThreadedWrapper = 0x02,
        kRetryAsSoftware = 0x04,
    };
    int32_t* videoCodecs = nullptr;
    int32_t videoCapacity = 0;
    int32_t videoCount = 0;
    int32_t* audioFormats = nullptr;
    int32_t audioCapacity = 0;
    int32_t audioCount = 0;
    int32_t flags = 0;

    // Appends when there is room; false when full.
    bool addVideo(int32_t codec);
    bool addAudio(int32_t format);
    bool listsVideo(int32_t codec) const;
    bool listsAudio(int32_t format) const;
};

struct DecoderStats {
    int32_t audioBytesQueued = 0;
    int32_t videoBytesQueued = 0;
    uint32_t droppedFrames = 0;
    float frameRate = 0;
};

struct AudioReadRequest {
    uint8_t* destination = nullptr;
    int32_t bytesWanted = 0;
    int32_t bytesDelivered = 0;
    int32_t mediaTime = 0;
};

// A planar YUV picture: three planes, their pitches and the size.
struct PlanarImage {
    const uint8_t* planes[3] = {};
    int32_t pitches[3] = {};
    int32_t width = 0;
    int32_t height = 0;
};

struct DecodedFrame;

// Answers whether a frame a decoder gave out may still be shown.
class FrameValidityCheck {
public:
    virtual bool stillValid(const DecodedFrame& frame) const = 0;

protected:
    ~FrameValidityCheck() = default;
};

class MediaDecoder;

// One decoded picture in whichever form its decoder makes it.
struct DecodedFrame {
    int32_t time = 0;
    const PlanarImage* planarImage = nullptr;
    void* pixelSurface = nullptr;
    void* textureSource = nullptr;
    void* planeImage = nullptr;
    int32_t colourSpace = 0;
    uint8_t fullRange = 0;
    void* extraImage = nullptr;
    const FrameValidityCheck* validityCheck = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    MediaDecoder* owner = nullptr;
    void* platformImage = nullptr;
    void* imageProvider = nullptr;

    // No picture carrier is set.
    bool empty() const
    {
        return !planarImage && !pixelSurface && !textureSource && !planeImage && !extraImage && !validityCheck
            && !platformImage && !imageProvider;
    }
};

// Makes the platform's own decoders (the hardware AVC decoder).
class PlatformDecoderFactory {
public:
    virtual MediaDecoder* createDecoder(int32_t videoCodec, int32_t audioCodec) = 0;

protected:
    ~PlatformDecoderFactory() = default;
};

// What a decoder is configured with: the stream's codecs and the ties back.
struct CodecRecord {
    int32_t videoCodec = kNoCodec;
    int32_t audioCodec = kNoCodec;
    int32_t videoWidth = 0;
    int32_t videoHeight = 0;
    int32_t queueLimitMs = 0;
    DecoderClient* client = nullptr;
    VideoOutputHost* videoHost = nullptr;
    int32_t decodingMode = 2;
    PlatformDecoderFactory* platformFactory = nullptr;
    // Bit 0: refuse platform decoders of the maker named in
    // kRefusedDecoderVendor. Bit 1: the decoder asked the display to wait
    // for its first frame. Bits 1-3 also carry the deblocking strength a
    // software decoder is given.
    int32_t decoderFlags = 0;
    uint8_t renderFlags = 0;
    uint8_t preferSoftware = 0;
    AudioFormatRecord audioFormat;
};

// Decoding modes.
enum DecodingMode : int32_t { kModeHardware = 1, kModeSoftware = 2, kModeSoftwareRetry = 4 };

class MediaDecoder {
public:
    // The null decoder, with count 1.
    static MediaDecoder* createNull();

    void addRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
    void release()
    {
        if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

    virtual bool getCapabilities(VideoOutputHost* host, DecoderCapabilities& caps);
    virtual bool configure(CodecRecord& codecs, AudioFormatRecord& audioFormat);
    // Takes one reference of sample when true; false when full (the
    // caller keeps the sample). Never blocks.
    virtual bool push(MediaSample* sample, bool final);
    virtual void getStats(DecoderStats& stats);
    virtual void endOfData();
    virtual void setQueueLimit(int32_t ms);
    virtual bool reconfigure(CodecRecord& codecs, AudioFormatRecord& audioFormat);
    virtual bool setRenderFlags(uint8_t flags);
    virtual void seek(int32_t ms);
    virtual bool stop(bool keepThreads);
    virtual bool resume();
    virtual bool getFrame(int32_t ms, DecodedFrame& frame, bool force);
    virtual void releaseFrame(DecodedFrame& frame);
    virtual bool readAudio(AudioReadRequest& request);
    // -1: not known; -2: keep the stream's own time.
    virtual int32_t getPlayheadTime(int32_t ms, int32_t scale);
    virtual void pause(int32_t ms, int32_t scale);
    virtual void setVolume(int32_t volume);
    // rect: where on the screen (x, y, width, height); clip: the part of
    // the picture shown there (left, top, width, height). Read only by a
    // decoder that presents on a plane of its own.
    virtual void setDisplayRect(const int32_t rect[4], const int32_t clip[4]);
    // How the decoder's pictures reach the screen: in frames the stream
    // hands to the display, or on a plane of its own behind the stage.
    enum PresentationMode : int32_t { kPresentsFrames = 0, kPresentsOnOwnPlane = 1 };
    virtual int32_t presentationMode() const { return kPresentsFrames; }
    virtual void getVideoSize(int32_t& width, int32_t& height);
    virtual bool getCodecName(std::string& text);
    // True when the decoder's threads decoded all they were given, as far
    // as their output has room: a run on a virtual clock waits for it
    // before it mixes a frame's sound and takes its picture. A decoder
    // that decodes in push and readAudio has nothing in flight.
    virtual bool caughtUp() { return true; }

    int32_t refCount() const { return m_refs.load(std::memory_order_relaxed); }

protected:
    MediaDecoder() = default;
    virtual ~MediaDecoder() = default;
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

private:
    std::atomic<int32_t> m_refs { 1 };
};

// How a decoder reports back; the calls come on decoder threads and only
// store values (the stream picks them up on its own threads).
class DecoderClient {
public:
    virtual void renderModeChanged(int32_t kind, int32_t mode) = 0;
    virtual void drained(int32_t kind) = 0;
    virtual void videoSizeChanged(int32_t width, int32_t height) = 0;
    virtual void audioFormatChanged(int64_t value, const AudioFormatRecord& record) = 0;
    virtual void error(int32_t kind, int32_t code) = 0;
    virtual void stateChanged(int32_t kind, int32_t state) = 0;
    virtual void setAuxiliaryValue(int64_t value) = 0;
    virtual void discardShownFrame() = 0;
    virtual void exclusivePlaybackStarted() = 0;
    virtual void replayNeeded() = 0;
    virtual void firstFrameReady() = 0;
    virtual void setPresentationAllowed(uint8_t value) = 0;

protected:
    virtual ~DecoderClient() = default;
};
