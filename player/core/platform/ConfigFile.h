// player/core/platform/ConfigFile.h
//
// Reading the configuration files "vh.cfg", "vhs.cfg" and "oem.cfg" into the
// platform globals. A file is text of key=value lines, read whole and
// converted to UTF-8; each line's first ASCII letter starts its key, '#'
// before it makes the line a comment, and a key matches when the line
// begins with it in any letter case (so 'MaxWarningsFoo=3' is MaxWarnings).
// A missing or unreadable file and unknown keys are skipped silently.
#pragma once

#include "platform/ios/CTFileManager.h"

#include <cstddef>

class CTGlobals;

// key: the line's first letter; text and length: the whole text, which is
// followed by a NUL byte.
using ConfigKeyHandler = void (*)(CTGlobals& globals, const char* key, const char* text, size_t length);

// Calls handler once for each line that has a key, up to the first NUL or
// length bytes. text[length] must be NUL.
void forEachConfigLine(const char* text, size_t length, ConfigKeyHandler handler, CTGlobals& globals);
// False when the file cannot be read.
bool parseConfigFile(
    CTFileManager& files, const VexaFileString& path, ConfigKeyHandler handler, CTGlobals& globals);

void applyUserConfigKey(CTGlobals& globals, const char* key, const char* text, size_t length);
void applyAdminConfigKey(CTGlobals& globals, const char* key, const char* text, size_t length);
void applyOemConfigKey(CTGlobals& globals, const char* key, const char* text, size_t length);

// Each reads its file from directory (nothing when directory is empty);
// readUserConfig then redirects trace output and empties the policy-file
// log as the settings ask.
void readUserConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory);
void readAdminConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory);
void readOemConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory);
