// platform/api/clipboard/PlatformEClipboard.h
//
// PlatformEClipboard: this device's platform clipboard, which carries text
// only. The general clipboard's pasteboard is the process's general one
// (PlatformClipboard); a private clipboard has a pasteboard of its own,
// one text held here. Every other format is accepted and dropped, and
// reads of it give nothing.
//
// A text handler (any format that begins with "zarn:text") is kept and
// runs before every read of the text; an error it raises is dropped, and
// the read gives what the pasteboard holds then. It is never cleared, only
// replaced.
#pragma once

#include "platform/api/clipboard/Clipboard.h"

#include <string>

namespace tvmplus {

class PlatformEClipboard final : public Clipboard {
public:
    PlatformEClipboard(ClipboardObject* owner, bool privatePasteboard);
    ~PlatformEClipboard() override;

    ArrayObject* formats() override;
    void clear() override;
    void clearData(String* format) override;
    String* getString() override;
    void putString(String* text) override;
    void setHandler(String* format, FunctionObject* handler) override;
    void gcTrace(VHgc::GC* gc) override;

private:
    std::string pasteboardText() const;
    void setPasteboardText(const std::string& text);
    void runTextHandler();

    std::string m_ownText;
    FunctionObject* m_textHandler = nullptr;
};

} // namespace tvmplus
