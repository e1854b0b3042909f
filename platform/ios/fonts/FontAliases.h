// platform/ios/fonts/FontAliases.h
//
// The alias table: each platform font name the content or the font engine
// may ask for, with the PostScript name of the Debian font that stands in
// for it. Kept as data in FontAliases.cpp, sorted by platform name.
#pragma once

#include <cstddef>

struct FontAlias {
    const char* platformName;
    const char* installedName;
};

const FontAlias* fontAliases(size_t* count);
