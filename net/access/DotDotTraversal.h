// net/access/DotDotTraversal.h
//
// Whether a URL steps up a folder with a ".." path segment, written
// literally or with percent escapes ("%2e", "%u002e" and the overlong
// "%c0%ae" for a dot; "%2f" and "%5c" as separators beside "/" and "\").
// A redirect or a load with such a segment could climb out of the folder
// its policy covers.
#pragma once

#include <string_view>

// strict: the scan ends at the first "?" and any ".." segment before it
// answers true. Otherwise the whole text is read and only a ".." that
// climbs above the second segment answers true; deeper ones go up a level.
bool hasDotDotTraversal(std::string_view url, bool strict);
