// platform/linux/tests/ProgramRun.h: runs a built program the way a user
// does, for the tests of the main program: its exit status, and its output
// and errors together.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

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
