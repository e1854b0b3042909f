// A file played to its end on a Video, end to end: the ffmpeg CLI encodes
// one second of Sorenson 160 x 120 pictures; the movie tool's VQV writer
// puts its tags into a VQV file, once as they are and once with an
// onPlayStatus data message of its own half way through. The main program
// plays it from the movie's folder (HostStreamEnd, tests/childscript/
// HostChild.decl) with a NetMonitor listening. The monitor hears of the
// stream as it is made and may use it at once; the Video reports the
// pictures' size while they play; after the stop the client hears
// "NetStream.Play.Complete" once (the file's own, held back until then,
// when it has one) and a NetDataEvent tells it too.
#include "platform/linux/tests/ProgramMedia.h"
#include "platform/linux/tests/ProgramRun.h"
#include "tools/movie/VqvWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace linuxhost::streamendprogram {
namespace {

using Bytes = std::vector<uint8_t>;
using programmedia::Tag;
using programmedia::tagsOf;

constexpr int kFrames = 40;

// A ZMF0 data message: the handler's name, then an object of text members.
Bytes dataMessage(const std::string& handler, const std::vector<std::pair<std::string, std::string>>& members)
{
    Bytes out;
    auto text = [&](const std::string& value) {
        out.push_back(uint8_t(value.size() >> 8));
        out.push_back(uint8_t(value.size()));
        out.insert(out.end(), value.begin(), value.end());
    };
    out.push_back(2);
    text(handler);
    out.push_back(3);
    for (const auto& [name, value] : members) {
        text(name);
        out.push_back(2);
        text(value);
    }
    out.insert(out.end(), { 0, 0, 9 });
    return out;
}

// The trace lines that start with "HostStreamEnd ", without it, in order.
std::vector<std::string> tracedLines(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    const std::string mark = "HostStreamEnd ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(mark, 0) == 0)
            lines.push_back(line.substr(mark.size()));
    return lines;
}

size_t countOf(const std::vector<std::string>& lines, const std::string& line)
{
    return size_t(std::count(lines.begin(), lines.end(), line));
}

class StreamEndProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir
            = std::filesystem::temp_directory_path().string() + "/vh-stream-end-" + std::to_string(getpid());
        std::filesystem::create_directories(s_dir);
        const std::string media = s_dir + "/encoded.flv";
        const std::string make = "ffmpeg -loglevel error -y -f lavfi -i testsrc=size=160x120:rate=10 -t 1 "
                                 "-c:v flv1 -g 10 -q:v 5 "
            + media;
        ASSERT_EQ(std::system(make.c_str()), 0);
        s_tags = tagsOf(media);
        ASSERT_GE(s_tags.size(), 10u);
    }
    static void TearDownTestSuite()
    {
        if (!s_keep)
            std::filesystem::remove_all(s_dir);
    }

    // The clip, with the file's own Play.Complete at 500 ms when asked.
    static std::string clip(bool ownPlayComplete)
    {
        qmvwriter::VqvWriter writer(1);
        writer.metaData({ { "duration", 1 }, { "width", 160 }, { "height", 120 } });
        bool written = false;
        for (const Tag& tag : s_tags) {
            if (ownPlayComplete && !written && tag.time >= 500) {
                writer.tag(18, tag.time,
                    dataMessage("onPlayStatus",
                        { { "code", "NetStream.Play.Complete" }, { "level", "status" },
                            { "from", "file" } }));
                written = true;
            }
            writer.tag(tag.type, tag.time, tag.body);
        }
        return std::string(writer.bytes().begin(), writer.bytes().end());
    }

    // One run of the program on movie playing the clip; its trace lines.
    std::vector<std::string> play(const std::string& movie, bool ownPlayComplete, const std::string& name)
    {
        const std::string dir = s_dir + "/" + name;
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/clip.vqv", std::ios::binary) << clip(ownPlayComplete);
        std::filesystem::copy_file(movie, dir + "/stream-end.qmv");
        const ProgramRun run = runProgramAt(VH_PARLOUR,
            "--frames " + std::to_string(kFrames) + " --out " + dir + "/frames " + dir + "/stream-end.qmv");
        EXPECT_EQ(run.status, 0) << run.output;
        const std::vector<std::string> lines = tracedLines(run.output);
        // The monitor heard of the stream as it was made, and could use it.
        EXPECT_EQ(countOf(lines, "announced the same stream true"), 1u) << run.output;
        EXPECT_EQ(countOf(lines, "announced, hardware decoder true"), 1u) << run.output;
        // The Video tells the pictures' size while they play.
        EXPECT_EQ(countOf(lines, "video size 160 120"), 1u) << run.output;
        EXPECT_EQ(countOf(lines, "status NetStream.Play.Stop"), 1u) << run.output;
        if (HasFailure())
            s_keep = true;
        return lines;
    }

    static inline std::string s_dir;
    static inline std::vector<Tag> s_tags;
    static inline bool s_keep = false;
};

TEST_F(StreamEndProgramTest, AFileThatEndsTellsItsClientThePlayIsCompleteOnce)
{
    const struct {
        const char* name;
        bool ownPlayComplete;
        // The client's onPlayStatus line.
        const char* heard;
    } cases[] = {
        { "made at the end", false, "onPlayStatus NetStream.Play.Complete undefined" },
        { "the file's own", true, "onPlayStatus NetStream.Play.Complete file" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines
            = play(VH_STREAM_END_MOVIE, c.ownPlayComplete, "run" + std::to_string(index++));
        const std::string all = ::testing::PrintToString(lines);
        size_t heard = 0;
        for (const std::string& line : lines)
            heard += line.rfind("onPlayStatus", 0) == 0;
        EXPECT_EQ(heard, 1u) << all;
        // After the stop: a file's own waits for the end.
        const auto stop = std::find(lines.begin(), lines.end(), "status NetStream.Play.Stop");
        const auto at = std::find(lines.begin(), lines.end(), c.heard);
        EXPECT_NE(at, lines.end()) << all;
        EXPECT_GT(at, stop) << all;
        EXPECT_EQ(countOf(lines, "data onPlayStatus"), 1u) << all;
    }
}

} // namespace
} // namespace linuxhost::streamendprogram
