// media/stream/file/mp4/Mp4ContainerReader.h: the file player's reader of
// MP4-family files, Mp4FileReader driven on the playback thread over the
// player's media reader. Installed at start-up with
// setMp4ContainerFactory(&makeMp4ContainerReader).
#pragma once

#include "media/stream/file/FilePlayback.h"
#include "media/stream/file/mp4/Mp4ByteSource.h"

#include <memory>

class MediaReader;

// A media reader as the parser's byte source. The caller holds the reader
// (acquire) while the parser reads through it.
class MediaReaderByteSource final : public Mp4ByteSource {
public:
    explicit MediaReaderByteSource(MediaReader& reader)
        : m_reader(reader)
    {
    }
    bool seek(int64_t position) override;
    bool read(uint8_t* buffer, uint32_t count, uint32_t& got) override;
    bool tell(int64_t& position) override;
    bool length(int64_t& length) override;

private:
    MediaReader& m_reader;
};

std::unique_ptr<ContainerReader> makeMp4ContainerReader();
