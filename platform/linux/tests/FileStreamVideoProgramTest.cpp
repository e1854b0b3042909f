// An MP4 file on a Video end to end: the main program plays a movie whose
// document class (HostFileStreamVideo, tests/script/HostScript.decl) plays
// the faststart fixture (H.264, AAC and a timed-text track, written by the
// ffmpeg CLI) by a name relative to the movie, from the movie's folder, on
// a NetStream of a connection to null. An XMP box is put between its movie
// box and its media data (the chunk offsets moved by its size). The trace
// shows the stream starting, then onMetaData's duration and size, the
// timed text and the XMP packet; every frame equals its whole repaint.
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::filestreamvideoprogram {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kWidth = 160, kHeight = 120;
constexpr int kFrames = 40;

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void putBe32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// The file with an XMP box right after its top-level movie box; every
// 32-bit chunk offset in the movie box moves by the box's size.
Bytes withXmpAfterMovie(Bytes file)
{
    static const uint8_t kUuid[16]
        = { 0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8, 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC };
    const std::string xml = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
    Bytes box(8);
    putBe32(box.data(), uint32_t(8 + sizeof kUuid + xml.size()));
    std::copy_n("uuid", 4, box.begin() + 4);
    box.insert(box.end(), kUuid, kUuid + sizeof kUuid);
    box.insert(box.end(), xml.begin(), xml.end());
    size_t at = 0;
    while (at + 8 <= file.size()
        && std::string(file.begin() + long(at) + 4, file.begin() + long(at) + 8) != "moov")
        at += be32(&file[at]);
    if (at + 8 > file.size())
        return {};
    const size_t end = at + be32(&file[at]);
    for (size_t p = at + 8; p + 12 <= end; ++p) {
        if (std::string(file.begin() + long(p), file.begin() + long(p) + 4) != "stco")
            continue;
        const uint32_t count = be32(&file[p + 8]);
        for (uint32_t i = 0; i < count && p + 16 + 4 * size_t(i) <= end; ++i)
            putBe32(&file[p + 12 + 4 * i], be32(&file[p + 12 + 4 * i]) + uint32_t(box.size()));
    }
    file.insert(file.begin() + long(end), box.begin(), box.end());
    return file;
}

// The first trace line that starts with prefix, without it.
std::string traced(const std::string& output, const std::string& prefix)
{
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    return "<none>";
}

TEST(FileStreamVideoProgramTest, AnMp4FilesStatusesAndDataMessagesReachItsClientOnAVideo)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-file-stream-video-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    std::ifstream in(std::string(VH_MP4_FIXTURES) + "/faststart.mp4", std::ios::binary);
    const Bytes file = withXmpAfterMovie(Bytes(std::istreambuf_iterator<char>(in), {}));
    ASSERT_FALSE(file.empty());
    const std::string media = dir + "/faststart.mp4";
    std::ofstream(media, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), long(file.size()));

    std::filesystem::copy_file(VH_FILE_STREAM_VIDEO_MOVIE, dir + "/file-stream-video.qmv");
    const std::string wav = dir + "/out.wav";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir
            + "/dirty --wav " + wav + " " + dir + "/file-stream-video.qmv");
    ASSERT_EQ(run.status, 0) << run.output;

    // The data messages reach the client; the stream starts once, and the
    // metadata (sent only once the movie box is parsed) follows it.
    const size_t start = run.output.find("HostFileStreamVideo status NetStream.Play.Start");
    const size_t meta = run.output.find("HostFileStreamVideo onMetaData");
    ASSERT_NE(start, std::string::npos) << run.output;
    ASSERT_NE(meta, std::string::npos) << run.output;
    EXPECT_LT(start, meta);
    std::istringstream metaData(traced(run.output, "HostFileStreamVideo onMetaData "));
    double duration = 0;
    int width = 0, height = 0;
    metaData >> duration >> width >> height;
    EXPECT_NEAR(duration, 3.0, 0.1) << run.output;
    EXPECT_EQ(width, kWidth);
    EXPECT_EQ(height, kHeight);
    // The first timed-text sample is the empty one before the first line.
    EXPECT_NE(traced(run.output, "HostFileStreamVideo onTextData"), "<none>") << run.output;
    EXPECT_EQ(traced(run.output, "HostFileStreamVideo onXMPData "), "true") << run.output;

    // The stream's pictures and sound wait on the decode start's target
    // (docs/waits.md): the frames are the stage's, each its whole repaint.
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");
    if (!HasFailure())
        std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::filestreamvideoprogram
