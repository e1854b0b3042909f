// File streams end to end: the main program plays the file-streams movie,
// whose document class writes an int, a UTF text and an object with
// FileStream into its storage directory, traces the bytes a ByteArray
// holds after the same writes, and reads the file back with openAsync,
// tracing the values once it completes. The file's bytes are the byte
// array's.
#include "platform/linux/tests/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

std::string hexOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::string hex;
    for (const char c : bytes) {
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(c));
        hex += pair;
    }
    return hex;
}

TEST(FileStreamsEndToEndTest, TheMainProgramWritesARecordAndReadsItBackAsynchronously)
{
    const std::string home
        = std::filesystem::temp_directory_path().string() + "/vh-file-streams-" + std::to_string(getpid());
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    const ProgramRun run = runProgramAt(
        VH_PARLOUR, std::string("--frames 4 --out ") + home + "/frames " + VH_FILE_STREAMS_MOVIE, home);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("read 7 pistachio mango 2\n"), std::string::npos) << run.output;
    std::string record;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home))
        if (entry.path().filename() == "record.bin")
            record = entry.path().string();
    ASSERT_FALSE(record.empty());
    EXPECT_NE(record.find("/Local Store/record.bin"), std::string::npos) << record;
    const std::string hex = hexOf(record);
    ASSERT_FALSE(hex.empty());
    EXPECT_NE(run.output.find("bytes " + hex + "\n"), std::string::npos) << run.output << "\nfile: " << hex;
    std::filesystem::remove_all(home);
}

} // namespace
