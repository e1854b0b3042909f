// net/access/url/LocalFilePath.h
//
// The file a local URL names. "app:/" and "app-storage:/" paths lie inside
// their folder: the path is percent-decoded and its "." and ".." segments
// removed before it is joined to the folder, and a path that would climb
// out of it names no file at all.
#pragma once

#include <string>

class UrlResolution;

// The path with its "." and ".." segments removed, relative to the folder
// (no leading "/"); false when a ".." would leave the folder or the path
// holds a NUL byte.
bool confinedRelativePath(const std::string& path, std::string& out);

// The file path of a "file:", "app:/" or "app-storage:/" URL (the last two
// under their folder, which must be given); empty when there is none.
std::string localFilePath(
    const UrlResolution& url, const std::string& applicationDirectory, const std::string& storageDirectory);

// text with its "%XX" escapes decoded.
std::string decodePercentEscapes(const std::string& text);
