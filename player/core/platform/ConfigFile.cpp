/*
 * Reads the three configuration files and hands their settings to the shared globals. Each reader
 * names its file and key handler, and readConfig joins the name to the directory. parseConfigFile
 * then loads the text and forEachConfigLine calls the handler once for each line that holds a key.
 * applyConfigKey looks a key up in a table and stores its value in the configuration or passes it
 * to the row's own function. An empty directory or an unreadable file changes no setting.
 */
#include "player/core/platform/ConfigFile.h"

#include "player/core/base/VexaString.h"
#include "player/core/platform/CTGlobals.h"
#include "player/core/platform/ConfigKeyTable.h"
#include "player/core/platform/LogFiles.h"
#include "player/core/platform/PlayerFileRoutines.h"
#include "player/core/platform/TraceOutput.h"
#include "runtime/gc/SystemAlloc.h"

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void readConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory, const char* name,
    ConfigKeyHandler handler)
{
    if (directory.isEmpty())
        return;
    VexaFileString path = directory;
    path.appendComponent(name);
    parseConfigFile(files, path, handler, globals);
}

} // namespace

void forEachConfigLine(const char* text, size_t length, ConfigKeyHandler handler, CTGlobals& globals)
{
    bool atLineStart = true;
    // Scanning ends at the given length or at the first zero byte, whichever comes first.
    for (size_t i = 0; i < length && text[i]; ++i) {
        char c = text[i];
        if (!atLineStart) {
            if (c == '\r' || c == '\n')
                atLineStart = true;
            continue;
        }
        // Anything other than '#' or a letter leaves atLineStart set, so in "  Key=1" the blanks
        // are passed over and the key starts at 'K'. After "\r\n" the '\n' is passed over
        // likewise.
        if (c == '#') {
            atLineStart = false;
        } else if (isAsciiLetter(c)) {
            handler(globals, text + i, text, length);
            atLineStart = false;
        }
    }
}

bool parseConfigFile(
    CTFileManager& files, const VexaFileString& path, ConfigKeyHandler handler, CTGlobals& globals)
{
    size_t length = 0;
    char* text = readTextFile(files, path, &length);
    if (!text)
        return false;
    forEachConfigLine(text, length, handler, globals);
    // Handlers receive pointers into this buffer, so they must not keep them beyond the call.
    VHgc::systemFree(text);
    return true;
}

bool applyConfigKey(
    const ConfigKey* table, size_t count, CTGlobals& globals, const char* key, const char* end)
{
    for (size_t i = 0; i < count; ++i) {
        const ConfigKey& row = table[i];
        // The first row that accepts the key ends the search, so row order decides when one name
        // is a prefix of another.
        const char* after = VexaString::stripPrefixNoCase(key, row.name);
        if (!after)
            continue;
        ConfigValue value(after, end);
        // A row with neither a flag nor a number member must supply apply, which is called
        // unchecked.
        if (row.flag)
            globals.config().*row.flag = value.asBool();
        else if (row.number)
            globals.config().*row.number = value.asInt();
        else
            row.apply(globals, value);
        return true;
    }
    return false;
}

void readUserConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory)
{
    if (directory.isEmpty())
        return;
    readConfig(globals, files, directory, "vh.cfg", applyUserConfigKey);
    // This follows the read because the file can change the trace settings.
    redirectTraceOutput(globals);
    const PlayerConfiguration& config = globals.config();
    // With appending on, this write is left out.
    if (config.policyFileLog && !config.policyFileLogAppend)
        writeTextToLogFile(files, "policyfiles.txt", "", 1);
}

void readAdminConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory)
{
    readConfig(globals, files, directory, "vhs.cfg", applyAdminConfigKey);
}

void readOemConfig(CTGlobals& globals, CTFileManager& files, const VexaFileString& directory)
{
    readConfig(globals, files, directory, "oem.cfg", applyOemConfigKey);
}
