// player/core/platform/PlayerFileRoutines.h
//
// The player core's small file routines over the host's file layer. Buffers
// they return come from VHgc::systemAlloc and are the caller's (freed with
// VHgc::systemFree). Every failure is quiet: null, false or 0.
#pragma once

#include "platform/ios/CTFileManager.h"

#include <cstddef>
#include <cstdint>

// The whole file followed by two NUL bytes (*length counts the file only);
// null when it cannot be opened, its size is unknown or above 4294967295
// bytes, or fewer bytes than its size could be read.
char* readWholeFile(CTFileManager& files, const VexaFileString& path, size_t* length);
// The whole file as UTF-8, by its first bytes: EF BB BF (the rest as it
// is), FF FE or FE FF (UTF-16, little- or big-endian), else the system's
// 8-bit code page; followed by a NUL byte that *length does not count. A
// NUL inside the file ends the converted text of the last two forms.
char* readTextFile(CTFileManager& files, const VexaFileString& path, size_t* length);
// The decoding of readTextFile, of rawLength bytes at raw (which need no
// terminator).
char* decodeTextToUtf8(const char* raw, size_t rawLength, size_t* length);
// Up to count bytes into buffer; true only when exactly count were read.
bool readBytesFromFile(CTFileManager& files, const VexaFileString& path, void* buffer, size_t count);
// Opens with mode (CTFileManager::kTruncate or kAppend) and writes; the
// bytes written, 0 when the file did not open.
size_t writeBytesToFile(
    CTFileManager& files, const VexaFileString& path, const void* data, size_t count, int mode);
// Creates the directory that holds path; false when path has no parent.
bool ensureParentDirectory(CTFileManager& files, const VexaFileString& path);
// Resolves the case of path's components again and again until the result
// stops changing, at most 30 times; true with out set when it settled.
bool resolvePathCaseStable(CTFileManager& files, const VexaFileString& path, VexaFileString& out);
// Read (1) or write (2) requested; 0x10-0x80 only with write; nothing
// outside 0xF3.
bool isValidOpenMode(uint32_t flags);
// The documents directory plus "Logs", created; false when that fails.
bool getLogDirectory(CTFileManager& files, VexaFileString& out);
