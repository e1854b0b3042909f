// player/sharedobjects/SharedObjectFile.h
//
// The bytes of a shared object's file and their way to disk. The file is
// one long-form record of tag 2 ("TCSO", the u16 version 4, the u32 extra
// word, the u16-length name, the body), then, for an object whose path was
// shortened, a record of tag 3 holding its relative path. Integers are big
// endian.
//
// The disk write never leaves a slot without a whole file: the image goes
// to a temporary file of this writer's own, is synced and closed, and is
// renamed over the target, whose directory is synced next. Any failed step
// removes the temporary file and leaves the old file where it was. Only an
// empty image deletes the target.
//
// The syncs wait for the disk: beside another program's writes, tens of
// milliseconds, a frame's whole budget. With background writes on, the
// caller's thread writes the temporary file (every failure it can see, no
// folder, no space, refused access, a short write, is answered at once)
// and the process's one save writer does the rest, the writes in the order
// they were made, so a later save is never overwritten by an earlier one.
// Until a write lands its image is the newest save of its target (a reader
// of the target asks for it first); a write that fails there is kept as
// the target's late failure until its object's next flush takes it, or a
// later write of the target lands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CTFileManager;

namespace tvmplus {

class BigEndianWriter;

namespace SharedObjectFile {

constexpr uint32_t kMagic = 0x5443534F; // "TCSO"
constexpr uint32_t kVersion = 4;
constexpr int32_t kFileTag = 2;
constexpr int32_t kTrailerTag = 3;
constexpr int64_t kShortestLoadable = 10;
// Larger files are not read: no save comes near it.
constexpr int64_t kLargestReadable = int64_t(256) << 20;

// Writes the body into the buffer; answers whether a member was written.
using BodyWriter = std::function<bool(BigEndianWriter&)>;

// The whole image into out (cleared first). False, with out empty, when
// the name is too long for its u16 length or the buffer could not hold
// the image: such an image must never reach the disk.
bool buildImage(BigEndianWriter& out, uint32_t extraWord, const std::string& name,
    const std::string& longPathName, const BodyWriter& body, bool& empty);

enum class Check {
    Loadable, // the header is whole and names a version this reader knows
    TooShort, // fewer than 10 bytes
    Malformed, // not a shared object's file, or a version this reader does not know
};

struct Header {
    uint32_t version = 0;
    bool hasExtraWord = false;
    uint32_t extraWord = 0;
    std::string name;
    int64_t bodyStart = 0; // first byte after the name
    int64_t recordEnd = 0; // first byte after the record
};

Check parseHeader(const uint8_t* bytes, int64_t length, Header& header);
// The relative path of the trailer record after the file record; empty
// when there is none or the bytes are not such a file.
std::string trailerPath(const uint8_t* bytes, int64_t length);

// ASCII case is ignored when names are compared.
bool sameNameIgnoringCase(const std::string& a, const std::string& b);

// The whole file; false when it is missing, unreadable or larger than
// kLargestReadable.
bool readWholeFile(CTFileManager& files, const std::string& path, std::vector<uint8_t>& out);

// The steps of the disk write, as the step hook sees them.
enum class WriteStep { TemporaryFile, Sync, Close, Rename, DirectorySync, Done };
// Called before each step (tests stop the writer there); null by default.
using WriteStepHook = void (*)(WriteStep step);
void setWriteStepHook(WriteStepHook hook);

// The store's side of a flush: writes bytes to target, or with empty
// deletes target (and firstRootPath when not empty). False when the image
// could not be made durable (with background writes on: could not reach
// its temporary file); the old file then stays. An empty image waits for
// the target's pending writes, so none lands after the delete.
bool replaceOnDisk(CTFileManager& files, const std::string& target, const uint8_t* bytes, size_t length,
    bool empty, const std::string& firstRootPath);

// Off by default (each write is durable when replaceOnDisk answers); the
// played game's host turns it on before its first frame.
void setBackgroundWrites(bool on);
// The image of the newest write of target still pending; false when none is.
bool pendingImage(const std::string& target, std::vector<uint8_t>& out);
// Waits until no write of target (with an empty target: none at all) is
// pending; false when one failed late and its failure was not yet taken.
bool finishWrites(const std::string& target);
// Takes target's late failure: true once after a write of it failed late.
bool takeLateFailure(const std::string& target);
// Takes every late failure: the targets whose saves were lost.
std::vector<std::string> takeLateFailures();

// Deletes the temporary files of target's writes that a process which has
// since gone (killed mid-write) left beside it; target itself is never
// touched. Answers how many went.
size_t removeLeftoverTemporaries(CTFileManager& files, const std::string& target);

// Moves a file that cannot be read as a shared object's aside, to a name
// beside it that no write or clear of an object touches. Answers the new
// path, empty when the rename failed.
std::string setAside(CTFileManager& files, const std::string& path);

} // namespace SharedObjectFile

} // namespace tvmplus
