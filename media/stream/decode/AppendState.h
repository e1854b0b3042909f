// media/stream/decode/AppendState.h
//
// AppendState: a data-generation stream's reader of the VQV bytes script
// code appends in arbitrary chunks. It keeps what it could not parse yet,
// finds the file header, cuts the bytes into tags, re-times each tag so
// playback runs on across resets, and hands the messages to its target
// (the stream's play buffer). It also reports seek points, so script code
// can later seek by byte position.
//
// Runs on the main thread inside the script call; busy guards against a
// push that runs script code which appends again.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class MediaMessageBuffer;

class AppendTarget {
public:
    // Into the play buffer, then the feeder is woken.
    virtual void pushAppended(std::shared_ptr<MediaMessageBuffer> message) = 0;
    // A tag a seek may start at: its time in seconds and byte position.
    virtual void seekPoint(double seconds, double position) = 0;
    virtual uint32_t appendStreamId() = 0;

protected:
    ~AppendTarget() = default;
};

class AppendState;

// The bytes appended and not yet parsed: an owned remainder of earlier
// calls, then the caller's bytes (not copied, only while parse runs).
struct AppendByteQueue {
    std::vector<uint8_t> owned;
    size_t ownedPosition = 0;
    const uint8_t* appended = nullptr;
    size_t appendedLength = 0;
    size_t appendedPosition = 0;
    uint64_t consumed = 0;

    size_t available() const { return owned.size() - ownedPosition + appendedLength - appendedPosition; }
    // Copies n bytes (n <= available()) from the front; take consumes them.
    void copy(uint8_t* out, size_t n) const;
    void take(uint8_t* out, size_t n);
};

class VqvTagReader {
public:
    VqvTagReader(AppendState* state, AppendTarget* target);
    // complete: enough bytes were there to decide; isHeader: they began a
    // VQV file header, which is consumed.
    void readHeader(bool& complete, bool& isHeader);
    // The next whole tag, or none until its bytes are all there.
    std::shared_ptr<MediaMessageBuffer> readTag();
    // The skip is forgotten and a tag in progress goes.
    void reset();
    bool hasVideo() const { return m_hasVideo; }

private:
    AppendState* m_state;
    AppendTarget* m_target;
    uint32_t m_skip = 0;
    bool m_hasVideo = false;
    std::shared_ptr<MediaMessageBuffer> m_message;
    uint64_t m_tagPosition = 0;
    uint32_t m_bodyRead = 0;
    bool m_videoSeen = false;
    friend class AppendState;
};

class AppendState {
public:
    explicit AppendState(AppendTarget* target);
    void parse(const uint8_t* bytes, size_t length);
    // The end of the appended data: an AVC end of sequence when the last
    // video was AVC, then an empty audio message, and the reader starts over.
    // Answers whether anything was pushed (unrecognised data pushes nothing).
    bool endSequence();
    // A reset of the appended data (resetBegin with needHeader, resetSeek
    // without): the next tag continues from the last time pushed, and an
    // empty audio message marks the reset.
    void reset(bool needHeader);
    // A fresh start of data generation.
    void restart();
    // A seek: the next tag is mapped to time 0 (the header state stays, as
    // the script appends from a tag after it).
    void rebaseTimes()
    {
        m_firstTag = true;
        m_baseTime = 0;
        m_lastTime = 0;
    }
    void setSeeking(bool on) { m_seeking = on; }
    bool seeking() const { return m_seeking; }
    bool unrecognised() const { return m_unrecognised; }
    uint32_t lastTime() const { return m_lastTime; }
    AppendByteQueue& queue() { return m_queue; }
    size_t queuedBytes() const { return m_queue.available(); }

    // The reset marker's flag on the empty audio message.
    static constexpr uint8_t kResetMarker = 0x01;

private:
    bool parseOne();
    void pushEmptyAudio();

    AppendTarget* m_target;
    VqvTagReader m_reader;
    AppendByteQueue m_queue;
    VqvTagReader* m_current = nullptr;
    bool m_needHeader = true;
    int32_t m_timeOffset = 0;
    int32_t m_baseTime = 0;
    bool m_firstTag = true;
    uint32_t m_lastTime = 0;
    bool m_busy = false;
    bool m_unrecognised = false;
    bool m_parsed = false;
    bool m_seeking = false;
    uint8_t m_lastVideoCodec = 0;
    uint32_t m_videoStreamId = 0;
};
