// player/movie/UncompiledCodeNotice.cpp
#include "player/movie/UncompiledCodeNotice.h"

#include <atomic>
#include <cstdio>

namespace {

// Prints one fixed notice to the error stream, guarded by a process-wide flag.
constexpr char kTitle[] = "Uncompiled Tessic";
constexpr char kMessage[]
    = "Your application is attempting to run uncompiled Tessic, probably due to the use of "
      "an embedded QMV. This is unsupported on iOS. See the Pellworth website for more info.";

std::atomic<bool> g_noticeShown { false };

} // namespace

void showUncompiledCodeNotice()
{
    // The exchange tests and sets in one step, so of two racing threads only one gets false and
    // prints.
    if (g_noticeShown.exchange(true))
        return;
    std::fprintf(stderr, "%s: %s\n", kTitle, kMessage);
}
