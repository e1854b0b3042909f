// Texture container files end to end: the document class of the KTF loader
// movie traces the length of 16 secure random bytes and loads a texture
// file beside the movie into a Loader at (10, 10), played by the main
// program. The file is a code-0 texture whose level is a JPEG XR plane
// (made by the encoder tool of libjxr-tools): the load completes with the
// preview sheet's size (the level above, room for a mip chain below), the
// stage shows the level as the decoder tool decodes the plane, and every
// frame equals the same run repainted whole. A block texture's sheet shows
// its DXT and ETC1 columns as the system's GL driver decodes the same
// blocks.
#include "media/jpegxr/tests/oracle/JxrOracle.h"
#include "platform/ios/gl/EAGLContext.h"
#include "platform/linux/tests/ProgramFrames.h"
#include "platform/linux/tests/ProgramRun.h"
#include "render/3d/ktf/tests/KtfWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <unistd.h>

namespace linuxhost::ktfbitmapsprogram {
namespace {

constexpr int kFrames = 6;
constexpr uint32_t kSide = 32;

TEST(KtfBitmapsProgramTest, ALoadedTextureFileCompletesWithItsPreviewSheetSize)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-ktf-loader-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    const std::vector<uint8_t> plane
        = jxrtest::encodeWithTool(jxrtest::pattern(kSide, kSide, 3, 4), "-q 1 -s 3 -l 1 -f -c 0");
    ASSERT_FALSE(plane.empty()) << "the tools (libjxr-tools) must be installed";
    // The short form: the movie's version (16) is below the long form's.
    const jxrtest::Raster level = jxrtest::decodeWithTool(plane, 3);
    ASSERT_EQ(level.samples.size(), size_t(kSide) * kSide * 3);
    const std::vector<uint8_t> file = ktftest::KtfWriter(false, 0, 0, 5, 5, 1).section(plane).finish();
    const std::filesystem::path picture
        = std::filesystem::path(VH_KTF_LOADER_MOVIE).parent_path() / "ktf-loader.ktf";
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + VH_KTF_LOADER_MOVIE);
    std::filesystem::remove(picture);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostKtfLoader random 16\n"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("HostKtfLoader complete 32 48\n"), std::string::npos) << run.output;
    const std::string frames = dir + "/dirty";
    int mismatches = 0;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x) {
            const int32_t* s = &level.samples[(y * kSide + x) * 3];
            const uint32_t want = uint32_t(s[0]) << 16 | uint32_t(s[1]) << 8 | uint32_t(s[2]);
            const uint32_t got = rgbAt(frames, kFrames, 10 + int32_t(x), 10 + int32_t(y));
            if (got != want && mismatches++ < 3)
                ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << got << " want " << want;
        }
    EXPECT_EQ(mismatches, 0);
    // The room for the mip chain is opaque white; past the sheet, the stage.
    EXPECT_EQ(rgbAt(frames, kFrames, 10, 10 + 40), 0xFFFFFFu);
    EXPECT_EQ(rgbAt(frames, kFrames, 10 + 33, 20), rgbAt(frames, kFrames, 5, 5));
    EXPECT_EQ(framesDifferingFromWhole(frames, dir + "/whole", kFrames), "");
    std::filesystem::remove_all(dir);
}

constexpr GLenum kEtc1Rgb8 = 0x8D64;

GLuint compiledShader(GLenum type, const char* source)
{
    const GLuint shader = gl().glCreateShader(type);
    gl().glShaderSource(shader, 1, &source, nullptr);
    gl().glCompileShader(shader);
    return shader;
}

// The driver samples the blocks as a compressed texture, one texel per
// pixel, into an RGBA target that is read back (rows come back bottom
// first, which is the texture's first row); empty when it cannot.
std::vector<uint8_t> decodedByDriver(GLenum format, const std::vector<uint8_t>& blocks)
{
    GLuint textures[2] = {}, framebuffer = 0;
    gl().glGenTextures(2, textures);
    gl().glBindTexture(GL_TEXTURE_2D, textures[1]);
    gl().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSide, kSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl().glGenFramebuffers(1, &framebuffer);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl().glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[1], 0);
    gl().glBindTexture(GL_TEXTURE_2D, textures[0]);
    gl().glCompressedTexImage2D(
        GL_TEXTURE_2D, 0, format, kSide, kSide, 0, GLsizei(blocks.size()), blocks.data());
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    const GLuint program = gl().glCreateProgram();
    const GLuint vs = compiledShader(GL_VERTEX_SHADER,
        "attribute vec2 a_position;\nvarying vec2 v_uv;\n"
        "void main() { v_uv = a_position * 0.5 + 0.5; gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    const GLuint fs = compiledShader(GL_FRAGMENT_SHADER,
        "precision highp float;\nvarying vec2 v_uv;\nuniform sampler2D u_blocks;\n"
        "void main() { gl_FragColor = texture2D(u_blocks, v_uv); }\n");
    gl().glAttachShader(program, vs);
    gl().glAttachShader(program, fs);
    gl().glBindAttribLocation(program, 0, "a_position");
    gl().glLinkProgram(program);
    gl().glUseProgram(program);
    gl().glUniform1i(gl().glGetUniformLocation(program, "u_blocks"), 0);
    const GLfloat corners[8] = { -1, -1, 1, -1, -1, 1, 1, 1 };
    gl().glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    gl().glEnableVertexAttribArray(0);
    gl().glViewport(0, 0, kSide, kSide);
    gl().glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<uint8_t> rgba(size_t(kSide) * kSide * 4);
    gl().glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    const bool drawn = gl().glGetError() == GL_NO_ERROR;
    gl().glDisableVertexAttribArray(0);
    gl().glUseProgram(0);
    gl().glDeleteProgram(program);
    gl().glDeleteShader(vs);
    gl().glDeleteShader(fs);
    gl().glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl().glDeleteFramebuffers(1, &framebuffer);
    gl().glDeleteTextures(2, textures);
    return drawn ? rgba : std::vector<uint8_t>();
}

TEST(KtfBitmapsProgramTest, ABlockTextureFilesColumnsShowAsTheGLDriverDecodesTheirBlocks)
{
    const std::string dir
        = std::filesystem::temp_directory_path().string() + "/vh-ktf-blocks-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    // A raw block texture (code 3): one level of DXT1, PVRTC and ETC1
    // blocks, random bytes each, beside a copy of the movie.
    std::mt19937 random(288);
    std::vector<std::vector<uint8_t>> families(3, std::vector<uint8_t>(size_t(kSide / 4) * (kSide / 4) * 8));
    for (auto& blocks : families)
        for (uint8_t& b : blocks)
            b = uint8_t(random());
    // An ETC1 block in the differential form whose second colour falls
    // outside five bits is no ETC1 block (decoders differ on it): such
    // blocks take the individual form.
    for (size_t at = 0; at < families[2].size(); at += 8) {
        uint8_t* block = &families[2][at];
        for (int c = 0; c < 3; ++c) {
            const int second = (block[c] >> 3) + (int(block[c] << 29) >> 29);
            if ((block[3] & 2) && (second < 0 || second > 31))
                block[3] &= uint8_t(~2);
        }
    }
    const std::vector<uint8_t> file = ktftest::KtfWriter(false, 0, 3, 5, 5, 1)
                                          .section(families[0])
                                          .section(families[1])
                                          .section(families[2])
                                          .finish();
    const std::string movie = dir + "/ktf-loader.qmv";
    std::filesystem::copy_file(VH_KTF_LOADER_MOVIE, movie);
    std::ofstream(dir + "/ktf-loader.ktf", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));

    const ProgramRun run = runProgramAt(VH_PARLOUR,
        "--frames " + std::to_string(kFrames) + wholeBeside(dir + "/whole") + " --out " + dir + "/dirty "
            + movie);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("HostKtfLoader complete 96 48\n"), std::string::npos) << run.output;
    EXPECT_EQ(framesDifferingFromWhole(dir + "/dirty", dir + "/whole", kFrames), "");

    std::unique_ptr<EAGLContext> context = EAGLContext::create(EAGLContext::kAPI2);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(EAGLContext::setCurrentContext(context.get()));
    const std::shared_ptr<const PngImage> frame = decodedPng(framePath(dir + "/dirty", kFrames));
    ASSERT_TRUE(frame);
    // Columns: DXT at the sheet's left, PVRTC beside it, ETC1 third. DXT1's
    // thirds between endpoints may round one level apart; ETC1 is exact.
    for (const auto& [column, format, blocks, within] :
        { std::tuple { 0u, GLenum(GL_COMPRESSED_RGB_S3TC_DXT1_EXT), &families[0], 1 },
            std::tuple { 2u, kEtc1Rgb8, &families[2], 0 } }) {
        const std::vector<uint8_t> want = decodedByDriver(format, *blocks);
        ASSERT_FALSE(want.empty()) << "the GL driver decodes no blocks of format " << std::hex << format;
        int worst = 0;
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x) {
                const uint32_t got = rgbAt(*frame, 10 + int32_t(column * kSide + x), 10 + int32_t(y));
                const uint8_t* w = &want[(y * kSide + x) * 4];
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(uint8_t(got >> (16 - 8 * c))) - int(w[c])));
            }
        EXPECT_LE(worst, within) << "column " << column;
    }
    EAGLContext::setCurrentContext(nullptr);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace linuxhost::ktfbitmapsprogram
