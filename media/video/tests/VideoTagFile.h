// media/video/tests/VideoTagFile.h: the video payloads of a fixture file of
// tagged media (a 9-byte header and its previous-tag size, then tags of an
// 11-byte header and a body, each followed by its size), as the `ffmpeg`
// CLI writes the fixtures the decoders are checked with.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace videotest {

// Each video tag's body (its video byte first) whose codec id is codec
// (any when -1), in file order; none when the file cannot be read. A tag
// running past the file's end ends the list.
inline std::vector<std::vector<uint8_t>> videoTagPayloads(const std::string& path, int codec = -1)
{
    std::vector<std::vector<uint8_t>> payloads;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return payloads;
    std::vector<uint8_t> all;
    uint8_t chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        all.insert(all.end(), chunk, chunk + n);
    std::fclose(file);
    for (size_t at = 13; at + 11 <= all.size();) {
        const size_t size = size_t(all[at + 1]) << 16 | size_t(all[at + 2]) << 8 | all[at + 3];
        if (at + 11 + size > all.size())
            break;
        if (all[at] == 9 && size > 1 && (codec < 0 || (all[at + 11] & 0x0F) == codec))
            payloads.emplace_back(all.begin() + long(at + 11), all.begin() + long(at + 11 + size));
        at += 11 + size + 4;
    }
    return payloads;
}

} // namespace videotest
