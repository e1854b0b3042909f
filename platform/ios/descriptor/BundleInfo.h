// platform/ios/descriptor/BundleInfo.h
//
// The bundle's settings on this host. The bundle is the root movie's
// folder (a movie path alone is a bundle of that movie). Its settings come
// from an XML property list, "Info.plist", in that folder; a key the list
// lacks comes from the XML descriptor as the packager maps it
// (CTAppDescriptorKeys.inc), then from the descriptor's "iPhone" /
// "InfoAdditions" entries. The XML descriptor is
// "META-INF/ZARN/application.xml" in the bundle, else "application.xml"
// beside the movie.
//
// A property list that cannot be read is refused with a one-line reason and
// leaves the descriptor's settings as they were.
#pragma once

#include <cstddef>
#include <string>

class CTAppDescriptor;

namespace bundleinfo {

// A property list's entries (a "plist" root holding one "dict") into out's
// settings, replacing keys out has; false with error otherwise.
bool parsePlist(const char* text, size_t length, CTAppDescriptor& out, std::string& error);
// The keys out lacks, from its XML descriptor tree: the table's mapping
// (which reads also do), then the "InfoAdditions" entries; false with error
// when those are no property list.
bool fillFromDescriptor(CTAppDescriptor& out, std::string& error);
// The XML descriptor's path for a movie's bundle; empty when there is none.
std::string descriptorPath(const std::string& moviePath);
// For the movie at moviePath: the bundle's Info.plist (when there is one,
// found true), then fillFromDescriptor; the process's default descriptor is
// told the bundle (the movie's name stands for the executable's).
bool readBundle(const std::string& moviePath, CTAppDescriptor& out, bool& found, std::string& error);

} // namespace bundleinfo
