// platform/api/clipboard/Clipboard.cpp
#include "platform/api/clipboard/Clipboard.h"

namespace tvmplus {

// Stores the owner unchanged and turns the bool into the 0 or 1 byte flag.
Clipboard::Clipboard(ClipboardObject* owner, bool privatePasteboard)
    : privatePasteboard(privatePasteboard ? 1 : 0)
    , m_owner(owner)
{
}

Clipboard::~Clipboard() = default;

} // namespace tvmplus
