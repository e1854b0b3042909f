// The telemetry stream end to end: the main program, with a telemetry.cfg
// in its bundle naming the test host on the loopback, plays the
// dropped-clips movie (a collection every frame) for 60 frames. The host
// decodes the opening records, the frame driver's and the collector's
// spans; its ".metric.disable" ".gc" is answered and no collector record
// follows; when it quits, play goes on, and every frame equals the same
// frame of a run without telemetry, each repainted whole. A movie that asks
// for detailed metrics with the configured password's digest is sampled:
// the host hears the player's identification, call-stack samples naming
// the movie's methods and the objects its script makes (with their
// types), and the regions of what is drawn. With 3D capture configured, a
// movie drawing through its Stage3D has its 3D calls recorded and its
// resource figures sent.
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "tools/telemetry/tests/TelemetryHostProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace linuxhost::telemetryprogram {
namespace {

constexpr int kFrames = 60;

bool startsWith(const std::string& line, const char* prefix)
{
    return line.rfind(prefix, 0) == 0;
}

TEST(TelemetryProgramTest, TheHostHearsTheStreamAndPlayOutlivesIt)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-telemetry-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/bundle");
    std::filesystem::copy_file(
        VH_DROPPED_CLIPS_MOVIE, dir + "/bundle/clips.qmv", std::filesystem::copy_options::overwrite_existing);

    // A buffer of 256 bytes makes the player flush every tick.
    TelemetryHostProcess host("on connect send .bufferLength.set i:256 -\n"
                              "on .gc. send .metric.disable .gc 1\n"
                              "on .tlm.doplay*40 quit\n");
    ASSERT_GT(host.port(), 0);
    std::ofstream(dir + "/bundle/telemetry.cfg") << "TelemetryAddress=127.0.0.1:" << host.port() << "\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/streamed "
            + dir + "/bundle/clips.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = host.finish();

    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], ".value .tlm.version 3,2");
    EXPECT_EQ(lines[1], ".value .tlm.meta 0");
    EXPECT_TRUE(startsWith(lines[2], ".value .tlm.date ")) << lines[2];
    auto first = [&](const char* prefix) {
        return std::find_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); });
    };
    EXPECT_NE(first(".span .tlm.doplay "), lines.end());
    const auto gc = first(".span .gc.");
    const auto answer = std::find(lines.begin(), lines.end(), ".response true null 1");
    ASSERT_NE(gc, lines.end());
    ASSERT_NE(answer, lines.end());
    EXPECT_LT(gc, answer);
    for (auto it = answer; it != lines.end(); ++it)
        EXPECT_FALSE(startsWith(*it, ".span .gc") || startsWith(*it, ".value .gc")) << *it;

    // The same movie without telemetry paints the same frames.
    std::filesystem::remove(dir + "/bundle/telemetry.cfg");
    const ProgramRun plain = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + " --out " + dir + "/plain " + dir + "/bundle/clips.qmv");
    ASSERT_EQ(plain.status, 0) << plain.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/streamed", dir + "/whole", kFrames), "");
    EXPECT_EQ(framesDifferingFromWhole(dir + "/streamed", dir + "/plain", kFrames), "");
    std::filesystem::remove_all(dir);
}

TEST(TelemetryProgramTest, AMovieOptedInByItsTagIsSampledAndTraced)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-telemetry-sampled-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/bundle");
    std::filesystem::copy_file(VH_TELEMETRY_CLIPS_MOVIE, dir + "/bundle/clips.qmv",
        std::filesystem::copy_options::overwrite_existing);
    TelemetryHostProcess host("on connect send .bufferLength.set i:256 -\n"
                              "on parlour.frame*3 send parlour.double i:21 4\n"
                              "on parlour.frame*4 send parlour.double error 5\n"
                              "on parlour.frame*5 send parlour.double text 6\n"
                              "on .tlm.doplay*40 quit\n");
    ASSERT_GT(host.port(), 0);
    std::ofstream(dir + "/bundle/telemetry.cfg") << "TelemetryAddress=127.0.0.1:" << host.port() << "\n"
                                                 << "TelemetryPassword=parlour-telemetry\n"
                                                 << "SamplerEnabled=1\n"
                                                 << "ScriptObjectAllocationTraces=1\n"
                                                 << "DisplayObjectCapture=1\n";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 60 --out " + dir + "/frames " + dir + "/bundle/clips.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = host.finish();
    auto has
        = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    auto count = [&](const char* prefix) {
        return std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); });
    };
    EXPECT_TRUE(has(".value .player.version 32,0,0,100"));
    EXPECT_TRUE(has(".value .player.type Zarn"));
    EXPECT_TRUE(has(".value .tlm.category.unavailable sampler"));
    EXPECT_TRUE(has(".value .tlm.category.enable sampler"));
    EXPECT_TRUE(has(".value .tlm.detailedMetrics.start true"));
    EXPECT_FALSE(has(".value .tlm.detailedMetrics.error Wrong password"));
    // The script's own metric, and its command's answer: params [21], id 4.
    EXPECT_TRUE(has(".value parlour.frame 2"));
    EXPECT_TRUE(has(".response 42 null 4"));
    EXPECT_TRUE(has(".value .trace registered true false"));
    EXPECT_TRUE(has(".value .trace reserved 2004"));
    EXPECT_NE(run.output.find("telemetry false 0"), std::string::npos) << run.output;
    // A thrown Error answers with its number and message, anything else
    // with the unknown error.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                  [](const std::string& l) {
                      return startsWith(l, ".response null {.error 1009 ") && l.ends_with("null} 5");
                  }),
        lines.end());
    EXPECT_TRUE(has(".response null {.error -1 Unknown error null} 6"));
    EXPECT_GT(count(".value .sampler.sample {Sampler_sample "), 0);
    EXPECT_GT(count(".value .memory.newObject {.memory.objectAllocation "), 0);
    // The objects are named by their types: script objects by their
    // class, strings by theirs.
    auto newObjectsOf = [&](const char* type) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return startsWith(l, ".value .memory.newObject {.memory.objectAllocation ")
                && l.find(type) != std::string::npos;
        });
    };
    EXPECT_GT(newObjectsOf(" [object "), 0);
    EXPECT_GT(newObjectsOf(" [class String]}"), 0);
    const auto names = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return startsWith(l, ".value .sampler.methodNameMap ")
            && l.find("HostDroppedClips") != std::string::npos;
    });
    EXPECT_NE(names, lines.end());
    // What was drawn, as regions in pixels: each frame's update, and the
    // nodes (the held sprite, named and of its class, changed in the frame
    // it joins the stage); the bitmap made on frame 2, drawn into and
    // copied within, with its number.
    auto spanWith = [&](const char* name, const std::string& value) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return startsWith(l, (std::string(".spanValue ") + name + " ").c_str())
                && l.find(value) != std::string::npos;
        });
    };
    EXPECT_GT(spanWith(".rend.update", "{.region 0 120 0 80 null null false}"), 0);
    EXPECT_GT(spanWith(".rend.update.object", "{.region 70 90 40 60 held vexa.display::Sprite true}"), 0);
    const auto created = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return startsWith(l, ".value .player.bitmapdata {.bitmapDataRegion 0 8 0 4 ");
    });
    ASSERT_NE(created, lines.end());
    const std::string id = created->substr(created->rfind(' ') + 1); // "N}"
    EXPECT_EQ(spanWith(".rend.bitmapdata.draw", "{.bitmapDataRegion 0 8 0 4 " + id), 1);
    EXPECT_EQ(spanWith(".rend.bitmapdata.copypixels", "{.bitmapDataRegion 4 8 0 4 " + id), 1);
    // The password is a setting: it never travels.
    for (const std::string& line : lines)
        EXPECT_EQ(line.find("parlour-telemetry"), std::string::npos) << line;
    std::filesystem::remove_all(dir);
}

TEST(TelemetryProgramTest, AWrongPasswordLeavesDetailedMetricsOff)
{
    const std::string dir = std::filesystem::temp_directory_path().string() + "/vh-telemetry-refused-"
        + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/bundle");
    std::filesystem::copy_file(VH_TELEMETRY_CLIPS_MOVIE, dir + "/bundle/clips.qmv",
        std::filesystem::copy_options::overwrite_existing);
    TelemetryHostProcess host("on connect send .bufferLength.set i:256 -\n"
                              "on .tlm.doplay*5 send parlour.double i:21 4\n"
                              "on .tlm.doplay*20 quit\n");
    ASSERT_GT(host.port(), 0);
    std::ofstream(dir + "/bundle/telemetry.cfg") << "TelemetryAddress=127.0.0.1:" << host.port() << "\n"
                                                 << "TelemetryPassword=another\n"
                                                 << "SamplerEnabled=1\n"
                                                 << "ScriptObjectAllocationTraces=1\n";
    const ProgramRun run
        = runProgramAt(VH_PARLOUR, "--frames 30 --out " + dir + "/frames " + dir + "/bundle/clips.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = host.finish();
    auto count = [&](const char* prefix) {
        return std::count_if(
            lines.begin(), lines.end(), [&](const std::string& l) { return startsWith(l, prefix); });
    };
    EXPECT_EQ(count(".value .tlm.detailedMetrics.error Wrong password"), 1);
    EXPECT_EQ(count(".value .tlm.detailedMetrics.start"), 0);
    EXPECT_EQ(count(".value .sampler.sample "), 0);
    EXPECT_EQ(count(".value .memory."), 0);
    // Script metrics and commands wait for detailed metrics: a reserved
    // name passes unchecked, nothing is sent, the command is refused.
    EXPECT_EQ(count(".value parlour.frame"), 0);
    EXPECT_EQ(count(".value .trace reserved accepted"), 1);
    EXPECT_EQ(count(".response null {.error -2 Invalid method null} 4"), 1);
    std::filesystem::remove_all(dir);
}

TEST(TelemetryProgramTest, AStage3DMoviesCallsAndResourceFiguresAreSent)
{
    if (!EAGLContext::create(EAGLContext::kAPI2))
        GTEST_SKIP() << "no headless GL ES 2 context on this host";
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-telemetry-3d-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/bundle");
    std::filesystem::copy_file(
        VH_STAGE3D_LAYER_MOVIE, dir + "/bundle/layer.qmv", std::filesystem::copy_options::overwrite_existing);
    std::ofstream(dir + "/app.xml") << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<application>\n"
                                       "  <initialWindow>\n    <renderMode>gpu</renderMode>\n"
                                       "    <depthAndStencil>true</depthAndStencil>\n"
                                       "  </initialWindow>\n</application>\n";
    TelemetryHostProcess host("on connect send .bufferLength.set i:256 -\n"
                              "on .tlm.doplay*12 quit\n");
    ASSERT_GT(host.port(), 0);
    std::ofstream(dir + "/bundle/telemetry.cfg") << "TelemetryAddress=127.0.0.1:" << host.port() << "\n"
                                                 << "Stage3DCapture=1\n";
    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames 14 --descriptor " + dir + "/app.xml --out " + dir + "/frames " + dir + "/bundle/layer.qmv");
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = host.finish();
    auto has
        = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    auto count = [&](const std::string& prefix, const std::string& suffix = {}) {
        return std::count_if(lines.begin(), lines.end(),
            [&](const std::string& l) { return startsWith(l, prefix.c_str()) && l.ends_with(suffix); });
    };
    // The request, the back buffer and what the movie sets each frame, with
    // the numbers the words stand for.
    for (const char* line :
        {
            ".value .3d.tx.Stage3D.requestContext3D {Stage3D_requestContext3D 0 1}",
            ".value .3d.tx.Context3D.configureBackBuffer {Context3D_configureBackBuffer 64 48 0 true}",
            ".value .3d.tx.Context3D.setStencilActions {Context3D_setStencilActions 3 0 7 0 0}",
            ".value .3d.tx.Context3D.setStencilActions {Context3D_setStencilActions 3 4 0 0 0}",
            ".value .3d.tx.Context3D.setStencilReferenceValue {Context3D_setStencilReferenceValue 1 255 255}",
            ".value .3d.tx.Context3D.setSamplerStateAt {Context3D_setSamplerStateAt 0 0 0 0}",
            ".value .3d.tx.Context3D.setProgramConstants {Context3D_setProgramConstants 0 0 bytes:64 4}",
            ".value .3d.tx.Context3D.setProgramConstants {Context3D_setProgramConstants 1 0 bytes:16 1}",
            ".value .3d.tx.Context3D.setColorMask {Context3D_setColorMask false false false false}",
            ".value .3d.tx.Context3D.present {Context3D_present}",
            ".value .3d.tx.Context3D.drawToBitmapData {Context3D_drawToBitmapData}",
            // The resource figures before the first present: three programs,
            // three vertex buffers, the render target.
            ".value .3d.resource.count.program 3",
            ".value .3d.resource.count.vertexbuffer 3",
            ".value .3d.resource.count.texture 1",
        })
        EXPECT_TRUE(has(line)) << line;
    EXPECT_EQ(count(".value .3d.tx.Context3D.setFillMode"), 0) << "the fill mode is not recorded";
    // The texture's uploads: level 0 whole, level 1 cut to its 16 x 16.
    EXPECT_EQ(
        count(".value .3d.tx.Texture.Upload {Texture3D_upload ", " bytes:4096 128 1 0 32 32 false 0}"), 1);
    EXPECT_EQ(
        count(".value .3d.tx.Texture.Upload {Texture3D_upload ", " bytes:1024 64 1 0 16 16 false 1}"), 1);
    // The buffer let go at once: disposed by its script, not collected.
    EXPECT_EQ(count(".value .3d.tx.IndexBuffer.dispose {IndexBuffer3D_dispose ", " false}"), 1);
    EXPECT_GT(count(".value .3d.tx.Context3D.drawTriangles {Context3D_drawTriangles "), 8);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::telemetryprogram
