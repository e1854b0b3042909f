// media/stagevideo/MovieFilePath.h: the file an application URL names, for
// the device's movie players (the stage video's view and the video
// texture's player), found as the content's own File would find it.
#pragma once

#include <string>

namespace tvmplus {
class Toplevel;
}

namespace movieurl {

// The path of the file url names ("app:", "app-storage:", "file:"), once a
// File of the content has taken it and checked that the content may read
// it; empty when it names no file or any script error comes (a refused
// access among them).
std::string checkedFilePath(tvmplus::Toplevel* toplevel, const std::string& url);

} // namespace movieurl
