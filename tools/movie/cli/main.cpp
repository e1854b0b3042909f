// tools/movie/cli/main.cpp: the movie tool (see description/MovieTool.h).
#include "tools/movie/description/MovieTool.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    return qmvwriter::runMovieTool(args, std::cerr);
}
