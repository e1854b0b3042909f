// platform/ios/services/tests/ListenBacklog.h: the backlog a listening
// TCP socket on a local port was given, as the system's socket statistics
// tool reports it (-1 when it cannot tell).
#pragma once

#include <cstdio>
#include <string>

inline int listenBacklog(int port)
{
    const std::string command = "ss -Hltn 'sport = :" + std::to_string(port) + "' 2>/dev/null";
    FILE* output = ::popen(command.c_str(), "r");
    if (!output)
        return -1;
    char state[32] = {};
    int queued = -1;
    int backlog = -1;
    if (std::fscanf(output, "%31s %d %d", state, &queued, &backlog) != 3)
        backlog = -1;
    ::pclose(output);
    return backlog;
}
