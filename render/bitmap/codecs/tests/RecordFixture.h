// render/bitmap/codecs/tests/RecordFixture.h: bitmap definition records
// made by the movie writer (image files by the reference libraries), and
// movie bitmap cores over them for a test player.
#pragma once

#include "render/bitmap/codecs/tests/CodecTestPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

class SBitmapCore;
class ScriptPlayer;

namespace recordtest {

// A tag (header included) of any code with the long header form.
std::vector<uint8_t> rawTag(uint16_t code, const std::vector<uint8_t>& body);
// Little-endian pieces of record bodies.
void putU16(std::vector<uint8_t>& out, uint32_t value);
void putU32(std::vector<uint8_t>& out, uint32_t value);
std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes);

// The lossless record of code 20 or 36 of format 3 (count entries, rows
// of indices), 4 or 5 (big-endian samples): body after the id.
std::vector<uint8_t> losslessTag(uint16_t code, uint32_t format, uint32_t width, uint32_t height,
    const std::vector<uint8_t>& table, uint32_t countByte, const std::vector<uint8_t>& rows);

// Image files: a JPEG of smooth colours, an RGBA PNG, a GIF of the given
// indices over a grey palette (transparentIndex -1 for none).
std::vector<uint8_t> jpegFile(int width, int height, uint32_t seed = 1);
std::vector<uint8_t> pngFile(int width, int height, bool alpha);
std::vector<uint8_t> gifFile(int width, int height, int transparentIndex);

// Tags of codes 21, 35 and 90 over image bytes.
std::vector<uint8_t> jpeg2Tag(const std::vector<uint8_t>& image);
std::vector<uint8_t> jpeg3Tag(const std::vector<uint8_t>& image, const std::vector<uint8_t>& alpha);
std::vector<uint8_t> jpeg4Tag(
    const std::vector<uint8_t>& image, const std::vector<uint8_t>& alpha, uint16_t deblock);

// The pixels of a core, read under a lock: 32-bit words (format 5), the
// palette's words (format 3) or the 16-bit words (format 4).
std::vector<uint32_t> wordsOf(SBitmapCore& core);

// A core over one tag held by the fixture.
class Records : public ::testing::Test {
protected:
    CorePlayer* player() { return m_player.player(10); }
    SBitmapCore* coreOver(const std::vector<uint8_t>& tag, ScriptPlayer* movie = nullptr);
    ~Records() override;

private:
    CodecTestPlayer m_player;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_tags;
    std::vector<SBitmapCore*> m_cores;
};

} // namespace recordtest
