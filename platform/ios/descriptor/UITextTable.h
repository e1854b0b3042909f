// platform/ios/descriptor/UITextTable.h
//
// The runtime's own interface texts (the edit captions a text field offers)
// by key, from the bundle's "ContentUIText.xml": read on the first look-up
// into a key -> text table. Without the file, or with one that is not XML,
// every look-up answers "" and the next one looks for the file again, so a
// bundle that gains the file later is read then.
//
// The file, in UTF-8 (with or without its mark) or UTF-16 of either byte
// order with its mark:
//   <asf>                    any number of groups directly under the document
//     <str name="KEY">       an entry; one without a name is skipped
//       <val>TEXT</val>      its text: the val's first child, when that is text
//     </str>
//   </asf>
// A later entry of one key replaces an earlier one, and so does a later val
// of one str. Other elements are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

class CorePlayer;

// Reads the file's text (UTF-8) as a legacy XML document of player and
// fills out with its entries; false when it is no well-formed document. The
// legacy objects register it at start-up; without one (a table read with no
// player, as its own tests and fuzz target do) the table walks the
// tokenizer's tokens itself, by the same rules.
using InterfaceTextDocumentReader
    = bool (*)(CorePlayer* player, const std::string& text, std::map<std::string, std::string>& out);
void setInterfaceTextDocumentReader(InterfaceTextDocumentReader reader);

class InterfaceTextTable {
public:
    virtual ~InterfaceTextTable() = default;

    // The text of key; "" for a key the table does not hold. The first
    // look-up reads the file as a document of player, when there is one.
    const std::string& lookup(const std::string& key, CorePlayer* player = nullptr);
    bool loaded() const { return m_loaded; }

    // Fills the table from a file's bytes; false (the table unchanged and
    // still unloaded) when they are not an XML document.
    bool loadBytes(const char* bytes, size_t length, CorePlayer* player = nullptr);

protected:
    // Where the file is; false when there is none.
    virtual bool locateResource(std::string& path) = 0;
    // The file's size in bytes; false when it cannot be known.
    virtual bool resourceInfo(const std::string& path, int64_t& size) = 0;
    // Reads the whole file into buffer; false when it does not fit or cannot
    // be read.
    virtual bool readResource(const std::string& path, char* buffer, size_t capacity, size_t& read) = 0;

private:
    void load(CorePlayer* player);

    std::map<std::string, std::string> m_texts;
    bool m_loaded = false;
};

// The table over the application bundle's file (CTFileManager's bundle
// directory).
class BundleInterfaceTextTable : public InterfaceTextTable {
protected:
    bool locateResource(std::string& path) override;
    bool resourceInfo(const std::string& path, int64_t& size) override;
    bool readResource(const std::string& path, char* buffer, size_t capacity, size_t& read) override;
};

// The process's table, made on first use.
InterfaceTextTable& uiTextTable();
// Drops the process's table with the runtime that read it: the next run's
// bundle is read afresh.
void releaseUITextTable();
// The process table's text of key; "" for a null key or one it lacks.
const std::string& uiText(const char* key, CorePlayer* player = nullptr);
