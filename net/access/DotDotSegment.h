// net/access/DotDotSegment.h
//
// Whether a URL names a ".." path segment, written literally or with
// percent escapes ("%2e", "%u002e" and the overlong "%c0%ae" for a dot;
// "%2f" and "%5c" as separators beside "/" and "\"). A redirect or a load
// with such a segment could climb out of the folder its policy covers.
#pragma once

#include <string_view>

// strict: only the part before the first "?" is searched, and any such
// segment answers true. Without strict the whole text is searched.
bool containsDotDotSegment(std::string_view url, bool strict);
