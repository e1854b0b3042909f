// platform/linux/tests/ProgramRun.h: runs a built program the way a user
// does, for the tests of the main program: its exit status, and its output
// and errors together.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <istream>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <vector>

struct ProgramRun {
    int status = -1;
    std::string output;
};

// The program with arguments (trusted test text); a status of 128 when it
// did not exit by itself. The program's user data folder ($XDG_DATA_HOME,
// where the main program keeps saves without --data) is dataHome when
// given, so that runs may share it; else a fresh one, removed after the run,
// so that no test reads another's saves or writes the user's own.
inline ProgramRun runProgramAt(
    const char* program, const std::string& arguments, const std::string& dataHome = "")
{
    ProgramRun run;
    std::string home = dataHome;
    if (home.empty()) {
        char made[] = "/tmp/vh-data-home-XXXXXX";
        if (!mkdtemp(made))
            return run;
        home = made;
    }
    const std::string command
        = "XDG_DATA_HOME='" + home + "' " + std::string(program) + " " + arguments + " 2>&1";
    if (FILE* pipe = popen(command.c_str(), "r")) {
        std::array<char, 512> buffer;
        while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
            run.output.append(buffer.data(), n);
        const int status = pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    }
    if (dataHome.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    return run;
}

// The arguments that make a run also write each frame it writes from
// frame first to last (0: to the run's end), every every-th from first,
// painted whole beside the run, under its name into dir (`--whole-out`):
// the reference what the run painted of what changed is compared with.
inline std::string wholeBeside(const std::string& dir, int last = 0, int first = 1, int every = 1)
{
    std::string arguments = " --whole-out " + dir;
    if (last > 0 || first > 1 || every > 1)
        arguments += " --whole-frames " + std::to_string(first) + "-"
            + std::to_string(last > 0 ? last : 100000) + "/" + std::to_string(every);
    return arguments;
}

// Frames from first to last, every every-th from first, as the main
// program's frame options take them.
struct FrameSpan {
    int first, last, every;
};
inline std::string frameSpans(std::initializer_list<FrameSpan> spans)
{
    std::string text;
    for (const FrameSpan& span : spans)
        text += (text.empty() ? "" : ",") + std::to_string(span.first) + "-" + std::to_string(span.last) + "/"
            + std::to_string(span.every);
    return text;
}

// The arguments that make a run write only the frames in spans (in place
// of --png-every): the frames a test reads.
inline std::string pngFrames(std::initializer_list<FrameSpan> spans)
{
    return " --png-frames " + frameSpans(spans);
}

// The same as wholeBeside for the frames written in any of spans: only the
// frames a test compares are painted twice.
inline std::string wholeBeside(const std::string& dir, std::initializer_list<FrameSpan> spans)
{
    return " --whole-out " + dir + " --whole-frames " + frameSpans(spans);
}

// The lines of a run's output that start with prefix, in order.
inline std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.rfind(prefix, 0) == 0)
            lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// Every line of a stream (a run's output, a kept trace), in order.
inline std::vector<std::string> linesOf(std::istream& in)
{
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
