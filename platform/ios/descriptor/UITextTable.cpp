// platform/ios/descriptor/UITextTable.cpp
#include "platform/ios/descriptor/UITextTable.h"

#include "platform/ios/CTFile.h"
#include "platform/ios/CTFileManager.h"
#include "platform/ios/ConvertToUtf8.h"
#include "platform/ios/VexaFileString.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>
#include <memory>
#include <vector>

namespace uitexttable {

// UTF-8 text for the tokenizer: from version 6 it reads 8-bit text so.
constexpr int kUtf8Version = 10;

// The file's bytes as UTF-8, by the mark they begin with; bytes ends in two
// zero bytes, so UTF-16 text ends in a zero unit.
std::string asUtf8(const std::vector<char>& bytes, size_t length)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    int encoding = -1;
    if (length >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        encoding = kTextUtf16BigEndian;
    else if (length >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        encoding = kTextUtf16LittleEndian;
    if (encoding < 0) {
        const bool marked = length >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF;
        return std::string(bytes.data() + (marked ? 3 : 0));
    }
    // The units start at the third byte, which keeps them 16-bit aligned.
    char* converted = convertToUtf8(bytes.data() + 2, encoding, false);
    if (!converted)
        return std::string();
    std::string text(converted);
    VHgc::systemFree(converted);
    return text;
}

// The table's entries from the document's tokens; false when the tokens are
// no well-formed document (an error status, an end tag that closes nothing
// open, an element left open).
bool readEntries(const std::string& text, std::map<std::string, std::string>& out)
{
    XMLParser parser;
    parser.setInput(text.c_str(), kUtf8Version, false, true, false);
    std::vector<std::string> open;
    std::string key;
    bool inEntry = false;
    // Within a val: whether its first child has been seen.
    bool valOpen = false;
    XMLTag tag;
    for (;;) {
        const int status = parser.getNext(tag, XMLEntityTable::player());
        if (status == kXMLEnd)
            break;
        if (status != kXMLToken)
            return false;
        const bool isText = tag.type == kXMLText || tag.type == kXMLCData;
        if (tag.type != kXMLElement && !isText)
            continue;
        const char* name = tag.text ? tag.text : "";
        if (tag.type == kXMLElement && (name[0] == '?' || name[0] == '!'))
            continue;
        // The val's first child decides its text.
        if (valOpen) {
            valOpen = false;
            if (isText)
                out[key] = tag.text ? tag.text : "";
        }
        if (isText)
            continue;
        if (name[0] == '/') {
            if (open.empty() || open.back() != name + 1)
                return false;
            open.pop_back();
            // A str closed: the next one names its own key.
            if (open.size() == 1)
                inEntry = false;
            continue;
        }
        const size_t depth = open.size();
        const bool entry = depth == 1 && open[0] == "asf" && std::strcmp(name, "str") == 0;
        if (entry) {
            inEntry = false;
            for (const XMLTagAttribute* a = tag.attributes; a; a = a->next)
                if (a->name && std::strcmp(a->name, "name") == 0) {
                    key = a->value ? a->value : "";
                    inEntry = true;
                }
        }
        valOpen = depth == 2 && inEntry && open[1] == "str" && std::strcmp(name, "val") == 0 && !tag.empty;
        if (!tag.empty)
            open.emplace_back(name);
    }
    return open.empty();
}

InterfaceTextDocumentReader& documentReader()
{
    static InterfaceTextDocumentReader reader = nullptr;
    return reader;
}

} // namespace uitexttable

void setInterfaceTextDocumentReader(InterfaceTextDocumentReader reader)
{
    uitexttable::documentReader() = reader;
}

const std::string& InterfaceTextTable::lookup(const std::string& key, CorePlayer* player)
{
    static const std::string kNone;
    if (!m_loaded)
        load(player);
    const auto found = m_texts.find(key);
    return found == m_texts.end() ? kNone : found->second;
}

void InterfaceTextTable::load(CorePlayer* player)
{
    std::string path;
    if (!locateResource(path))
        return;
    int64_t size = 0;
    if (!resourceInfo(path, size) || size < 0)
        size = 0;
    // Two zero bytes end the text whatever its encoding; a failed or short
    // read leaves an empty text.
    std::vector<char> bytes(size_t(size) + 2, 0);
    size_t read = 0;
    if (size > 0 && (!readResource(path, bytes.data(), size_t(size), read) || read != size_t(size)))
        read = 0;
    loadBytes(bytes.data(), read, player);
}

bool InterfaceTextTable::loadBytes(const char* bytes, size_t length, CorePlayer* player)
{
    // Two zero bytes end a text or UTF-16 units; a third ends the units of
    // an odd length too, whose last unit takes the first zero.
    std::vector<char> ended(bytes, bytes + length);
    ended.resize(length + 3, 0);
    const std::string text = uitexttable::asUtf8(ended, length);
    std::map<std::string, std::string> texts;
    // An empty text is no document.
    if (text.find('<') == std::string::npos)
        return false;
    const InterfaceTextDocumentReader reader = uitexttable::documentReader();
    if (!(reader && player ? reader(player, text, texts) : uitexttable::readEntries(text, texts)))
        return false;
    m_texts = std::move(texts);
    m_loaded = true;
    return true;
}

bool BundleInterfaceTextTable::locateResource(std::string& path)
{
    CTFileManager files;
    VexaFileString found;
    if (!files.getBundleDirectory(found))
        return false;
    found.appendComponent("ContentUIText.xml");
    if (!files.exists(found) || files.isDirectory(found))
        return false;
    path = found.utf8();
    return true;
}

bool BundleInterfaceTextTable::resourceInfo(const std::string& path, int64_t& size)
{
    CTFileManager files;
    size = files.fileSize(VexaFileString(path.c_str()));
    return size >= 0;
}

bool BundleInterfaceTextTable::readResource(
    const std::string& path, char* buffer, size_t capacity, size_t& read)
{
    read = 0;
    int64_t size = 0;
    if (!resourceInfo(path, size) || uint64_t(size) > capacity)
        return false;
    CTFileManager files;
    std::unique_ptr<CTFile> file = files.openForReading(VexaFileString(path.c_str()));
    if (!file)
        return false;
    read = file->read(buffer, size_t(size));
    return read == size_t(size);
}

namespace uitexttable {

std::unique_ptr<InterfaceTextTable>& processTable()
{
    static std::unique_ptr<InterfaceTextTable> table;
    return table;
}

} // namespace uitexttable

InterfaceTextTable& uiTextTable()
{
    std::unique_ptr<InterfaceTextTable>& table = uitexttable::processTable();
    if (!table)
        table = std::make_unique<BundleInterfaceTextTable>();
    return *table;
}

void releaseUITextTable()
{
    uitexttable::processTable().reset();
}

const std::string& uiText(const char* key, CorePlayer* player)
{
    static const std::string kNone;
    return key ? uiTextTable().lookup(key, player) : kNone;
}
