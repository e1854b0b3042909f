// platform/api/fuzz/BundleTextsFuzz.cpp: the bundle's two small XML files.
// The input's first byte says which the rest is: even, a "ContentUIText.xml"
// (UTF-16 text holds NUL bytes, so no separator would do); odd, an
// extension's "extension.xml". Whatever they hold, the text
// table loads or stays unloaded and answers its look-ups, and the extension
// descriptor is read or refused, without a fault.
#include "platform/api/CTExtensionDescriptor.h"
#include "platform/ios/descriptor/UITextTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bundletextsfuzz {

// A table fed only through loadBytes: it never looks for a file.
class BytesTable : public InterfaceTextTable {
protected:
    bool locateResource(std::string&) override { return false; }
    bool resourceInfo(const std::string&, int64_t&) override { return false; }
    bool readResource(const std::string&, char*, size_t, size_t&) override { return false; }
};

} // namespace bundletextsfuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    size_t read = 0;
    if ((data[0] & 1) == 0) {
        bundletextsfuzz::BytesTable table;
        const bool loaded = table.loadBytes(text, length);
        if (loaded != table.loaded())
            std::abort();
        read = table.lookup("EDIT__CUT").size() + table.lookup("").size();
    } else if (const auto descriptor = CTExtensionDescriptor::parse(text, length)) {
        read = descriptor->extensionId().size() + descriptor->namespaceURI().size();
        for (const CTExtensionPlatform& platform : descriptor->platformInfoArray())
            read += platform.platformName.size() + platform.nativeLibrary.value_or("").size()
                + platform.initializerName.value_or("").size() + platform.finalizerName.value_or("").size();
    }
    // Every read is kept: an answer that reads nothing would not be tried.
    return read == size_t(-1) ? 1 : 0;
}
