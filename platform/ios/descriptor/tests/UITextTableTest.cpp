// platform/ios/descriptor/tests/UITextTableTest.cpp: the interface text
// table: a bundle without the file answers "" and looks again next time;
// the file's encodings read as one text; which entries and values count.
#include "platform/ios/descriptor/UITextTable.h"

#include "platform/ios/CTFileManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace tvmplus::platformtest::uitexttable {

// Checks the look-up of interface texts by key, mostly on a table whose file is a string in
// memory. MemoryTable replaces the three steps of finding, sizing and reading the resource and
// counts the searches, so a test can swap the bytes between look-ups and see when the table reads
// again. The last test uses the process-wide table on a real bundle folder. This sample, with one
// non-ASCII letter, is the valid document that the encoding and reloading tests share.
const char kTexts[] = "<?xml version=\"1.0\"?>\n"
                      "<asf><str name=\"EDIT__CUT\"><val>Couper \xC3\xA9</val></str>\n"
                      "<str name=\"EDIT__COPY\"><val>Copy</val></str></asf>\n";

// The UTF-16 form of ASCII and "é" text, with its mark.
std::string utf16(const std::string& utf8, bool bigEndian)
{
    // The byte order mark comes first, and its own byte order tells the two forms apart.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (size_t i = 0; i < utf8.size(); ++i) {
        char16_t unit = char16_t(static_cast<unsigned char>(utf8[i]));
        // The two bytes C3 A9 become the single unit 00E9, and the extra step of i skips the
        // second byte. In little-endian form that is E9 00, in big-endian form 00 E9. Any other
        // non-ASCII letter would be turned into one wrong unit per byte.
        if (utf8.compare(i, 2, "\xC3\xA9") == 0) {
            unit = 0xE9;
            ++i;
        }
        const char high = char(unit >> 8), low = char(unit & 0xFF);
        // Built from a list of chars, so the zero high byte of each ASCII letter is kept; a C
        // string would end there.
        out += bigEndian ? std::string { high, low } : std::string { low, high };
    }
    return out;
}

// A table over bytes held in memory; no bytes is no file.
class MemoryTable : public InterfaceTextTable {
public:
    // Must hold a value before resourceInfo or readResource is called, since both dereference it.
    // locateResource returning true is what promises that.
    std::optional<std::string> bytes;
    int searches = 0;

protected:
    bool locateResource(std::string& path) override
    {
        // Counted even when there is no file, so failed searches show up too.
        ++searches;
        path = "memory";
        return bytes.has_value();
    }
    bool resourceInfo(const std::string&, int64_t& size) override
    {
        size = int64_t(bytes->size());
        return true;
    }
    bool readResource(const std::string&, char* buffer, size_t capacity, size_t& read) override
    {
        // Nothing is copied if the buffer is too small, and read is left as it was.
        if (capacity < bytes->size())
            return false;
        bytes->copy(buffer, bytes->size());
        read = bytes->size();
        return true;
    }
};

TEST(UITextTable, EveryEncodingReadsAsItsUtf8Form)
{
    // All forms carry the same two entries, so the same answers are expected from each. In the
    // odd-length case the added byte 0A and a zero after it form a line break, which is harmless
    // behind the root.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "UTF-8", kTexts },
        { "UTF-8 with its mark", std::string("\xEF\xBB\xBF") + kTexts },
        { "UTF-16 little-endian", utf16(kTexts, false) },
        { "UTF-16 big-endian", utf16(kTexts, true) },
        // A stray last byte makes a unit with the first zero after it.
        { "UTF-16 of an odd length", utf16(kTexts, false) + "\n" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryTable table;
        table.bytes = c.bytes;
        EXPECT_EQ(table.lookup("EDIT__CUT"), "Couper \xC3\xA9");
        EXPECT_EQ(table.lookup("EDIT__COPY"), "Copy");
        // A key the document lacks gives "" from a loaded table too, so an empty answer alone does
        // not say that loading failed.
        EXPECT_EQ(table.lookup("EDIT__PASTE"), "");
        EXPECT_TRUE(table.loaded());
    }
}

// Without a document every look-up answers "" and searches again, so the
// file is read once it is there; a loaded table searches no more.
TEST(UITextTable, WithoutADocumentEachLookUpSearchesAgain)
{
    // No bytes, a str element that is never closed, and a group left open: none of them may leave
    // the table loaded.
    for (const char* broken : { "", "<asf><str name=\"EDIT__CUT\"><val>Cut</val></asf>", "<asf>" }) {
        SCOPED_TRACE(broken);
        MemoryTable table;
        EXPECT_EQ(table.lookup("EDIT__CUT"), "");
        table.bytes = broken;
        EXPECT_EQ(table.lookup("EDIT__CUT"), "");
        EXPECT_FALSE(table.loaded());
        table.bytes = kTexts;
        EXPECT_EQ(table.lookup("EDIT__COPY"), "Copy");
        EXPECT_EQ(table.lookup("EDIT__CUT"), "Couper \xC3\xA9");
        // One search with no file, one with the broken bytes and one that loads. The fourth
        // look-up is answered from the loaded table.
        EXPECT_EQ(table.searches, 3);
    }
}

TEST(UITextTable, WhichEntriesAndValuesCount)
{
    MemoryTable table;
    // Of two equal names the later wins, and so does the later val in one entry. A val holding
    // only an element has no text: alone it gives "", and after an earlier entry it leaves "old"
    // in place. Entries are read from each top-level asf group, but not from one nested in another
    // element.
    table.bytes = "<asf>"
                  "<str name=\"twice\"><val>first</val></str>"
                  "<str name=\"twice\"><val>second</val></str>"
                  "<str name=\"vals\"><val>one</val><val>two</val></str>"
                  "<str name=\"element\"><val><b>bold</b></val></str>"
                  "<str name=\"kept\"><val>old</val></str><str name=\"kept\"><val><i/></val></str>"
                  "<str><val>no name</val></str>"
                  "<other name=\"other\"><val>not an entry</val></other>"
                  "<str name=\"entity\"><val>Cut &amp; paste</val></str>"
                  "</asf>"
                  "<asf><str name=\"second group\"><val>read</val></str></asf>"
                  "<top><asf><str name=\"deep\"><val>too deep</val></str></asf></top>";
    const struct {
        const char* key;
        const char* text;
    } cases[] = {
        { "twice", "second" },
        { "vals", "two" },
        { "element", "" },
        { "kept", "old" },
        { "other", "" },
        { "entity", "Cut & paste" },
        { "second group", "read" },
        { "deep", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(table.lookup(c.key), c.text) << c.key;
}

// The process's table reads the bundle's file.
TEST(UITextTable, TheProcessTableReadsTheBundle)
{
    const std::string bundle
        = std::filesystem::temp_directory_path().string() + "/vh-uitext-" + std::to_string(getpid());
    std::filesystem::create_directories(bundle);
    CTFileManager::setBundlePath(bundle.c_str());
    // Drops a table that an earlier use in this process may have loaded, so the look-ups below go
    // to the new bundle path.
    releaseUITextTable();
    // The folder exists but the file does not yet. This miss must not stick, or the next look-up
    // would not see the file written in between.
    EXPECT_EQ(uiText("EDIT__COPY"), "");
    std::ofstream(bundle + "/ContentUIText.xml") << kTexts;
    EXPECT_EQ(uiText("EDIT__COPY"), "Copy");
    EXPECT_EQ(uiText(nullptr), "");
    // Table and bundle path belong to the whole process, so both are reset before the folder goes,
    // and later tests do not see this bundle's texts.
    releaseUITextTable();
    CTFileManager::setBundlePath(nullptr);
    std::filesystem::remove_all(bundle);
}

} // namespace tvmplus::platformtest::uitexttable
