// platform/ios/descriptor/CTAppDescriptorReader.h
//
// The application descriptor file read into CTAppDescriptor's element tree:
// each element with its name, its text (character data and CDATA joined,
// whitespace-only runs dropped), its attributes and its children; comments,
// declarations and processing instructions are not part of the tree.
//
// A file that is not well-formed enough to be a descriptor is refused with
// a one-line reason and leaves the descriptor as it was: a tokenizer error,
// a NUL byte, an end tag that closes no open element, an element left open
// at the end, text or a second element outside the root, no root at all,
// nesting deeper than kMaxDepth, or a file larger than kMaxBytes.
#pragma once

#include <cstddef>
#include <string>

class CTAppDescriptor;

namespace descriptorreader {

constexpr size_t kMaxBytes = size_t(4) << 20;
constexpr int kMaxDepth = 64;

// Reads text (length bytes, UTF-8) into out; false with error otherwise.
bool parse(const char* text, size_t length, CTAppDescriptor& out, std::string& error);
// Reads the file at path; false with error ("cannot read PATH: why", or
// "PATH is not XML: why").
bool readFile(const std::string& path, CTAppDescriptor& out, std::string& error);

} // namespace descriptorreader
