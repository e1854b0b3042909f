// tools/movie/description/MovieTool.cpp
#include "tools/movie/description/MovieTool.h"

#include "tools/movie/BitWriter.h"
#include "tools/movie/DebugInfo.h"
#include "tools/movie/description/Description.h"

#include <fstream>
#include <sstream>
#include <system_error>

namespace qmvwriter {

namespace {

// Parses the command line, compiles the description in memory and puts the results on disk.
// runMovieTool finishes checking arguments and compiling before it touches an output file, so a
// usage error or a faulty description leaves earlier outputs as they were. The debug block is
// dealt with first and the movie last, both through writeFile, which reports its own failures to
// err.
constexpr const char* kUsage
    = "usage: vh_movie [--stub LIBRARY=FILE]... [--code NAME=FILE]... -o OUTPUT DESCRIPTION\n";

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::ostream& err)
{
    // The suffix is appended to the whole name, so the temporary file is in the target's directory
    // and the rename stays within one file system.
    std::filesystem::path temporary = path;
    temporary += ".part";
    {
        // The enclosing block ends before the rename, so the stream is flushed and closed by then.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good()) {
            err << path.string() << ": cannot write the movie\n";
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        err << path.string() << ": " << ec.message() << "\n";
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

} // namespace

int runMovieTool(std::span<const std::string> args, std::ostream& err)
{
    DescriptionOptions options;
    std::filesystem::path output;
    std::filesystem::path description;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Checked once for the three options that take a value, so the ++i in the branches below
        // cannot run past the arguments.
        if ((arg == "--stub" || arg == "--code" || arg == "-o") && i + 1 == args.size()) {
            err << arg << " needs a value\n" << kUsage;
            return 1;
        }
        if (arg == "--stub" || arg == "--code") {
            const std::string& value = args[++i];
            const size_t equals = value.find('=');
            // Both sides must be non-empty: "=f", "a" and "a=" are refused. Only the first equals
            // sign splits, so "a=b=c" names a with the file "b=c".
            if (equals == 0 || equals == std::string::npos || equals + 1 == value.size()) {
                err << arg << (arg == "--stub" ? " takes LIBRARY=FILE, not " : " takes NAME=FILE, not ")
                    << value << "\n";
                return 1;
            }
            auto& files = arg == "--stub" ? options.stubs : options.codes;
            // A repeated name replaces the file given earlier.
            files[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (arg == "-o") {
            output = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            err << "unknown option " << arg << "\n" << kUsage;
            return 1;
        } else if (description.empty()) {
            // The first argument that is not an option is the description; a second one is a usage
            // error.
            description = arg;
        } else {
            err << kUsage;
            return 1;
        }
    }
    if (output.empty() || description.empty()) {
        err << kUsage;
        return 1;
    }
    std::ifstream in(description, std::ios::binary);
    if (!in) {
        err << description.string() << ": cannot read the description\n";
        return 1;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<uint8_t> movie;
    std::vector<uint8_t> debugInfo;
    try {
        movie = compileDescription(text.str(), options, &debugInfo);
    } catch (const DescriptionError& e) {
        // The same "file:line: message" shape that compilers print.
        err << description.string() << ":" << e.line() << ": " << e.what() << "\n";
        return 1;
    }
    // A movie built for debugging has its debug information beside it,
    // where a debugging player asks for it; a movie without leaves no
    // stale block of an earlier build.
    const std::filesystem::path debugPath = debugInfoPathFor(output.string());
    if (debugInfo.empty()) {
        // There is often no old block to remove, and a failed removal does not fail the build.
        std::error_code ignored;
        std::filesystem::remove(debugPath, ignored);
    } else if (!writeFile(debugPath, debugInfo, err)) {
        // Stops before the movie is written, so an existing movie stays in place when its debug
        // block cannot be stored.
        return 1;
    }
    return writeFile(output, movie, err) ? 0 : 1;
}

} // namespace qmvwriter
