// tools/movie/description/MovieTool.h
//
// The movie tool's command line:
//   vh_movie [--stub LIBRARY=FILE]... -o OUTPUT DESCRIPTION
// Reads the description, writes the movie to OUTPUT (through a temporary
// file renamed into place, so an interrupted run leaves no half movie) and
// returns 0; on any error prints "DESCRIPTION:LINE: message" (or a usage or
// file error) to err, writes no file and returns 1.
#pragma once

#include <ostream>
#include <span>
#include <string>

namespace qmvwriter {

int runMovieTool(std::span<const std::string> args, std::ostream& err);

} // namespace qmvwriter
