// platform/ios/descriptor/BundleInfo.cpp
#include "platform/ios/descriptor/BundleInfo.h"

#include "platform/ios/CTAppDescriptor.h"
#include "platform/ios/descriptor/CTAppDescriptorReader.h"

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

namespace bundleinfo {

namespace {

using Element = CTAppDescriptor::Element;
using Value = CTAppDescriptor::Value;

// One property-list value; false for a kind the settings cannot hold.
bool readValue(const Element& element, Value& out, std::string& error)
{
    // The text and dict branches set no kind, so they rely on the default one this reset restores.
    out = Value();
    if (element.name == "string" || element.name == "real" || element.name == "date"
        || element.name == "data") {
        out.text = element.text;
    } else if (element.name == "integer") {
        out.kind = Value::Kind::Integer;
        out.number = Value::ofText(element.text).intValue();
    } else if (element.name == "true" || element.name == "false") {
        out.kind = Value::Kind::Bool;
        // The element's name alone decides: true stores 1 and false stores 0.
        out.number = element.name == "true";
    } else if (element.name == "array") {
        out.kind = Value::Kind::Array;
        // Items keep only their own text, whatever their element: <integer>3</integer> becomes
        // "3", and a nested dict adds none of its entries.
        for (const Element& item : element.children)
            out.items.push_back(item.text);
    } else if (element.name == "dict") {
        // No setting is a dictionary: kept as present, with no text.
    } else {
        error = "<" + element.name + "> is no property-list value";
        return false;
    }
    return true;
}

// The entries of a dict: key, value, key, value...
bool readDict(const Element& dict, CTAppDescriptor& out, bool replace, std::string& error)
{
    // Pairs are collected here and applied only once the whole dict has been read, so a bad last
    // pair leaves out unchanged.
    std::vector<std::pair<std::string, Value>> entries;
    // Even positions hold keys and odd ones their values: four children give the pairs (0, 1) and
    // (2, 3), while with three the key at 2 is refused for having no value.
    for (size_t i = 0; i < dict.children.size(); i += 2) {
        const Element& key = dict.children[i];
        if (key.name != "key") {
            error = "<" + key.name + "> where a <key> belongs";
            return false;
        }
        if (i + 1 >= dict.children.size()) {
            error = "the key \"" + key.text + "\" has no value";
            return false;
        }
        Value value;
        if (!readValue(dict.children[i + 1], value, error))
            return false;
        entries.emplace_back(key.text, std::move(value));
    }
    // Pairs apply in file order. With replace, a repeated key ends with its last value; without
    // it, a key out already holds is skipped.
    for (auto& [key, value] : entries)
        if (replace || !out.hasValue(key))
            out.setValue(key, std::move(value));
    return true;
}

bool parseInto(const std::string& text, CTAppDescriptor& out, bool replace, std::string& error)
{
    // The list gets a tree of its own and only its entries pass to out. That keeps out's element
    // tree intact while fillFromDescriptor merges text taken from that very tree.
    CTAppDescriptor list;
    if (!descriptorreader::parse(text.data(), text.size(), list, error))
        return false;
    const Element* root = list.root();
    const Element* dict = root && root->name == "plist" ? root->child("dict") : nullptr;
    // The count refuses anything beside the dict, such as a second one; an empty dict passes and
    // sets nothing.
    if (!dict || root->children.size() != 1) {
        error = "not a property list of one <dict>";
        return false;
    }
    return readDict(*dict, out, replace, error);
}

// Reads at most 4194305 bytes. A longer file is cut to that length, which descriptorreader::parse
// then refuses as over its limit.
bool readFileText(const std::filesystem::path& path, std::string& out, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path.string();
        return false;
    }
    // One byte more than a descriptor may have tells a file too large.
    out.assign(descriptorreader::kMaxBytes + 1, '\0');
    file.read(out.data(), std::streamsize(out.size()));
    out.resize(size_t(file.gcount()));
    // A file shorter than the buffer ends the read with eof and fail set, so only bad() tells a
    // real read error; testing the stream itself would refuse every file of allowed size.
    if (file.bad()) {
        error = "cannot read " + path.string();
        return false;
    }
    return true;
}

} // namespace

bool parsePlist(const char* text, size_t length, CTAppDescriptor& out, std::string& error)
{
    return parseInto(std::string(text, length), out, true, error);
}

bool fillFromDescriptor(CTAppDescriptor& out, std::string& error)
{
    // Having no element tree is a success: there is simply nothing to add.
    const Element* root = out.root();
    if (!root)
        return true;
    // The table's keys first: they win over the additions.
    for (size_t i = 0; i < CTAppDescriptor::kKeyCount; ++i)
        out.value(CTAppDescriptor::keyInfo(CTAppDescriptor::Key(i)).key);
    const Element* device = root->child("iPhone");
    const Element* additions = device ? device->child("InfoAdditions") : nullptr;
    // The additions are bare key and value markup held as character data, so <key>A</key><true/>
    // needs the plist and dict wrapper to become a document parseInto accepts. Passing false for
    // replace keeps every key set before.
    if (additions && !additions->text.empty()) {
        std::string why;
        if (!parseInto("<plist><dict>" + additions->text + "</dict></plist>", out, false, why)) {
            error = "the descriptor's InfoAdditions: " + why;
            return false;
        }
    }
    return true;
}

std::string descriptorPath(const std::string& moviePath)
{
    const std::filesystem::path bundle = std::filesystem::path(moviePath).parent_path();
    // With an error code, a path that cannot be examined counts as absent instead of throwing. The
    // META-INF path is tried first and wins when both files exist.
    std::error_code failure;
    for (const std::filesystem::path& path :
        { bundle / "META-INF" / "ZARN" / "application.xml", bundle / "application.xml" })
        if (std::filesystem::is_regular_file(path, failure))
            return path.string();
    return {};
}

bool readBundle(const std::string& moviePath, CTAppDescriptor& out, bool& found, std::string& error)
{
    const std::filesystem::path movie(moviePath);
    const std::filesystem::path plist = movie.parent_path() / "Info.plist";
    // For "/apps/Game/main.swf" this passes "/apps/Game" and "main". It runs before any step that
    // can fail, so the bundle stays set even when the call returns false.
    CTAppDescriptor::setBundle(movie.parent_path().string(), movie.stem().string());
    std::error_code failure;
    found = std::filesystem::is_regular_file(plist, failure);
    // All work goes into a copy that is moved to out only at the end, so a failure in either step
    // leaves the caller's settings alone; found is already set by then.
    CTAppDescriptor read = out;
    if (found) {
        std::string text;
        std::string why;
        if (!readFileText(plist, text, error))
            return false;
        if (!parsePlist(text.data(), text.size(), read, why)) {
            error = plist.string() + " is not a property list: " + why;
            return false;
        }
    }
    // This must follow the property list, because it only fills keys that are still lacking.
    if (!fillFromDescriptor(read, error))
        return false;
    out = std::move(read);
    return true;
}

} // namespace bundleinfo
