// player/sharedobjects/SharedObjectFile.cpp: building and
// checking the bytes of a shared object's file.
#include "player/sharedobjects/SharedObjectFile.h"

#include "platform/ios/CTFileManager.h"
#include "player/sharedobjects/BigEndianWriter.h"

namespace tvmplus::SharedObjectFile {

namespace {

// Turns a shared object's name, body and optional long path into the bytes of its file, and checks
// such bytes when they come back. buildImage writes the file record and, when needed, the trailer;
// parseHeader undoes its header part, and trailerPath relies on parseHeader to find where the
// trailer starts. The functions share no state, so what one writes and another reads must be
// changed in both.
constexpr uint32_t kMaxName = 0xFFFF;

} // namespace

bool buildImage(BigEndianWriter& out, uint32_t extraWord, const std::string& name,
    const std::string& longPathName, const BodyWriter& body, bool& empty)
{
    // Set before any return, so a refused name also leaves empty true; the caller must look at the
    // answer before it trusts empty.
    empty = true;
    // A name or path the u16 length cannot hold would wrap into a file
    // that reads back as something else.
    if (name.size() > kMaxName || longPathName.size() > kMaxName)
        return false;
    out.beginRecord(kFileTag, true);
    out.writeU32(kMagic);
    out.writeU16(kVersion);
    out.writeU32(extraWord);
    out.writeString(name, BigEndianWriter::kShortString);
    empty = !body(out);
    out.endRecord();
    if (!longPathName.empty()) {
        out.beginRecord(kTrailerTag, true);
        out.writeString(longPathName, BigEndianWriter::kShortString);
        out.endRecord();
    }
    return !out.error();
}

Check parseHeader(const uint8_t* bytes, int64_t length, Header& header)
{
    header = Header();
    if (length < kShortestLoadable)
        return Check::TooShort;
    if (length > kLargestReadable)
        return Check::Malformed;
    // The size check above keeps length within 256 MiB, so the cast to int32_t cannot overflow.
    BigEndianWriter in(bytes, int32_t(length));
    int64_t recordLength = 0;
    if (in.readRecordHeader(recordLength) != kFileTag || in.position() + recordLength > length)
        return Check::Malformed;
    header.recordEnd = in.position() + recordLength;
    if (in.readU32() != kMagic)
        return Check::Malformed;
    header.version = in.readU16();
    if (header.version < 2 || header.version > 4)
        return Check::Malformed;
    // Versions 2 and 3 go straight from the version to the name; reading an extra word there would
    // swallow the name's length and first bytes.
    if (header.version == 4) {
        header.hasExtraWord = true;
        header.extraWord = in.readU32();
    }
    header.name = in.readString(BigEndianWriter::kShortString);
    header.bodyStart = in.position();
    // A name may lie within the buffer and still run past its record, so its end is checked
    // against recordEnd too.
    if (in.error() || header.bodyStart > header.recordEnd)
        return Check::Malformed;
    return Check::Loadable;
}

std::string trailerPath(const uint8_t* bytes, int64_t length)
{
    Header header;
    if (parseHeader(bytes, length, header) != Check::Loadable)
        return std::string();
    BigEndianWriter in(bytes, int32_t(length));
    in.setPosition(header.recordEnd);
    int64_t trailerLength = 0;
    if (in.readRecordHeader(trailerLength) != kTrailerTag || in.position() + trailerLength > length)
        return std::string();
    const int64_t end = in.position() + trailerLength;
    std::string path = in.readString(BigEndianWriter::kShortString);
    // The path must end inside the trailer record, not just inside the buffer; otherwise the
    // answer is empty, as for a missing trailer.
    return in.error() || in.position() > end ? std::string() : path;
}

bool sameNameIgnoringCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Only A to Z are folded, so letters outside ASCII must match byte for byte.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool readWholeFile(CTFileManager& files, const std::string& path, std::vector<uint8_t>& out)
{
    out.clear();
    auto file = files.openForReading(VexaFileString(path.c_str()));
    if (!file)
        return false;
    const int64_t size = file->size();
    if (size < 0 || size > kLargestReadable)
        return false;
    out.resize(size_t(size));
    // A short read answers false but leaves out at its full size, so its contents count only when
    // the answer is true.
    return file->read(out.data(), out.size()) == out.size();
}

} // namespace tvmplus::SharedObjectFile
