// media/stream/file/mp4/Mp4ContainerReader.cpp: Mp4FileReader as the file
// player's container reader.
#include "media/stream/file/mp4/Mp4ContainerReader.h"

#include "media/stream/file/MediaReader.h"
#include "media/stream/file/mp4/Mp4FileReader.h"
#include "net/mediaserver/protocol/MediaMessageBuffer.h"

#include <vector>

// Connects the MP4 file reader to the player: a thin adapter turns the shared media reader into
// the parser's byte source, and the container reader on top identifies the file, pulls messages
// and seeks. One file reader is created by the first identify and kept, and until it exists
// readNext and seek do nothing. Reading and seeking hold the media reader only while bytes are
// parsed; results are handed to the playback after the release.
bool MediaReaderByteSource::seek(int64_t position)
{
    int64_t at = 0;
    // The comparison matters because the memory reader lowers a position past its length and still
    // returns true. With 1000 bytes arrived, a seek to 1500 comes back as 1000 and counts as not
    // readable yet.
    return position >= 0 && m_reader.seek(position, 1, &at) && at == position;
}

bool MediaReaderByteSource::read(uint8_t* buffer, uint32_t count, uint32_t& got)
{
    uint64_t done = 0;
    const bool ok = m_reader.read(buffer, count, &done);
    got = uint32_t(done);
    // The media reader may return true at the end of its data with fewer bytes, which the parser
    // has to see as a failure.
    return ok && done == count;
}

bool MediaReaderByteSource::tell(int64_t& position)
{
    return m_reader.tell(&position);
}

bool MediaReaderByteSource::length(int64_t& length)
{
    return m_reader.length(&length);
}

namespace {

class Mp4ContainerReader final : public ContainerReader {
public:
    // Takes no lock itself, unlike readNext and seek, so the caller must hold the reader. After
    // kMore a later call goes on with the same m_file.
    int identify(FilePlayback& playback, MediaReader& reader, int64_t expectedLength) override
    {
        if (!m_file)
            m_file = std::make_unique<Mp4FileReader>(playback.dataMessageType() == 15);
        m_expectedLength = expectedLength;
        MediaReaderByteSource source(reader);
        syncStop(playback);
        switch (m_file->open(source, &m_stop, expectedLength)) {
        case Mp4FileReader::Open::Ready:
            if (m_file->parser().hasVideo())
                playback.setHasVideo();
            return kComplete;
        case Mp4FileReader::Open::FileStructureInvalid:
            return kMalformed;
        case Mp4FileReader::Open::NoSupportedTrackFound:
            return kNoTracks;
        case Mp4FileReader::Open::NotYet:
            break;
        }
        return kMore;
    }

    void readNext(FilePlayback& playback, MediaReader& reader) override
    {
        if (!m_file)
            return;
        reader.acquire(true);
        MediaReaderByteSource source(reader);
        syncStop(playback);
        // The XMP box lies between the movie box and the media data: it is
        // looked for until found or passed, so its message can go out
        // beside the metadata.
        m_file->scanXmp(source, &m_stop, m_expectedLength);
        // Messages are collected while the reader is held and pushed only after release, so the
        // playback is not called under the reader's lock. Clearing keeps the vector's storage for
        // the next round.
        m_messages.clear();
        const bool read = m_file->readNext(source, m_messages);
        const bool ended = m_file->endReached();
        reader.release(true);
        for (Mp4Message& m : m_messages) {
            if (m.type == 9)
                playback.setHasVideo();
            playback.noteItem(int32_t(m.timestamp));
            playback.pushMessage(toBuffer(m));
        }
        if (ended)
            playback.noteEndReached();
        (void)read;
    }

    void seek(FilePlayback& playback, MediaReader& reader, int32_t ms) override
    {
        if (!m_file)
            return;
        reader.acquire(true);
        MediaReaderByteSource source(reader);
        const Mp4FileReader::Seek result = m_file->seek(source, ms);
        reader.release(true);
        // Returning here leaves the seek request standing, since only the success path clears it.
        if (result == Mp4FileReader::Seek::Pending)
            return;
        if (result == Mp4FileReader::Seek::InvalidTime) {
            // Past the last sample: the seek fails with the last sync
            // sample's time as the valid one, and the playback ends.
            playback.noteSeekInvalid(lastSyncTime());
            playback.noteEndReached();
            return;
        }
        playback.clearSeekRequested();
        if (playback.version() >= 8)
            playback.noteSeekDone();
    }

private:
    static std::shared_ptr<MediaMessageBuffer> toBuffer(const Mp4Message& m)
    {
        auto buffer = std::make_shared<MediaMessageBuffer>(uint32_t(m.payload.size()));
        buffer->setType(m.type);
        buffer->setTimestamp(m.timestamp);
        if (!m.payload.empty())
            buffer->append(m.payload.data(), uint32_t(m.payload.size()));
        return buffer;
    }

    // Copies the atomic flag into the plain byte whose address the parser is given; identify and
    // readNext refresh it before they parse.
    void syncStop(FilePlayback& playback) { m_stop = playback.stopFlag().load() ? 1 : 0; }

    // Walks back from the end of the index. With video it takes the last picture sample whose sync
    // kind is 1; without video the very last sample will do. If no picture qualifies the last
    // entry's time is used, and an empty index gives 0.
    uint32_t lastSyncTime() const
    {
        const std::vector<Mp4IndexEntry>& index = m_file->index();
        const bool video = m_file->parser().hasVideo();
        for (size_t i = index.size(); i-- > 0;) {
            const auto kind = Mp4SampleKind(index[i].kind);
            const bool picture
                = kind == Mp4SampleKind::Avc || kind == Mp4SampleKind::Vp6 || kind == Mp4SampleKind::Vp6Alpha;
            if (!video || (picture && index[i].syncKind() == 1))
                return uint32_t(index[i].time);
        }
        return index.empty() ? 0 : uint32_t(index.back().time);
    }

    std::unique_ptr<Mp4FileReader> m_file;
    std::vector<Mp4Message> m_messages;
    int64_t m_expectedLength = -1;
    volatile uint8_t m_stop = 0;
};

} // namespace

std::unique_ptr<ContainerReader> makeMp4ContainerReader()
{
    return std::make_unique<Mp4ContainerReader>();
}
