// platform/linux/tests/ProgramRun.h: runs a built program the way a user
// does, for the tests of the main program: its exit status, and its output
// and errors together.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <vector>

struct ProgramRun {
    int status = -1;
    std::string output;
};

// The program with arguments (trusted test text); a status of 128 when it
// did not exit by itself.
inline ProgramRun runProgramAt(const char* program, const std::string& arguments)
{
    ProgramRun run;
    const std::string command = std::string(program) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 512> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe))
        run.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return run;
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
