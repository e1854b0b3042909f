// tools/fuzz/ReplayMain.cpp
//
// The replay driver of a fuzz target outside libFuzzer: every file named on
// the command line, and every file in every folder named there (names
// starting with a dot skipped), goes once through LLVMFuzzerTestOneInput,
// in name order. A fault shows as a crash or a sanitizer report, as it would
// under the fuzzer. No input at all is a failure: a lost seed folder must
// not pass unseen.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Optional in a target, as under libFuzzer.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

namespace fs = std::filesystem;

bool hidden(const fs::path& path)
{
    const std::string name = path.filename().string();
    return !name.empty() && name[0] == '.';
}

// Files of arg (itself, or a folder's regular files), sorted; false when
// arg names nothing readable.
bool collect(const fs::path& arg, std::vector<fs::path>& files)
{
    std::error_code error;
    if (fs::is_regular_file(arg, error)) {
        files.push_back(arg);
        return true;
    }
    if (!fs::is_directory(arg, error))
        return false;
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(arg, error))
        if (entry.is_regular_file(error) && !hidden(entry.path()))
            found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return !error;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> files;
    for (int i = 1; i < argc; ++i) {
        if (!collect(argv[i], files)) {
            std::fprintf(stderr, "replay: cannot read %s\n", argv[i]);
            return 2;
        }
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no inputs\n");
        return 2;
    }
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> chars { std::istreambuf_iterator<char>(in),
            std::istreambuf_iterator<char>() };
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "replay: cannot read %s\n", file.c_str());
            return 2;
        }
        const std::vector<uint8_t> bytes(chars.begin(), chars.end());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replay: %zu inputs\n", files.size());
    return 0;
}
