// platform/api/clipboard/PlatformEClipboard.cpp
#include "platform/api/clipboard/PlatformEClipboard.h"

#include "platform/api/clipboard/ClipboardObject.h"
#include "platform/ios/PlatformClipboard.h"
#include "player/core/PlayerEntry.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/FunctionObject.h"
#include "runtime/gc/GC.h"
#include "runtime/vm/core/CountedRefs.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/StringCopies.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"

namespace tvmplus {

namespace {

constexpr char kTextFormat[] = "zarn:text";

bool isTextFormat(String* format)
{
    // The length leaves out the closing NUL, so nine characters are compared from index 0. A null
    // format matches nothing, which makes clearData and setHandler ignore it.
    return format && format->matchesLatin1(kTextFormat, int32_t(sizeof kTextFormat - 1), 0);
}

} // namespace

PlatformEClipboard::PlatformEClipboard(ClipboardObject* owner, bool privatePasteboard)
    : Clipboard(owner, privatePasteboard)
{
}

PlatformEClipboard::~PlatformEClipboard()
{
    // The field is a raw pointer whose count setHandler took through storeCountedField, so it has
    // to be given back here.
    releaseFieldOfDying(owner(), &m_textHandler);
}

std::string PlatformEClipboard::pasteboardText() const
{
    return privatePasteboard ? m_ownText : PlatformClipboard::text();
}

void PlatformEClipboard::setPasteboardText(const std::string& text)
{
    // The branch must test the same flag as pasteboardText, or a read would look in a different
    // store from the one just written.
    if (privatePasteboard)
        m_ownText = text;
    else
        PlatformClipboard::setText(text.c_str());
}

// Lists what is stored now without running the text handler: with a handler set and no text yet,
// the list is empty.
ArrayObject* PlatformEClipboard::formats()
{
    ArrayObject* list = arrayClassOf(owner()->toplevel())->newArray();
    // The pasteboard holds a string only while its text is not empty.
    if (!pasteboardText().empty())
        list->push(owner()->core()->internStringLatin1(kTextFormat)->toAtom());
    return list;
}

void PlatformEClipboard::clear()
{
    setPasteboardText("");
}

// Drops the text but keeps the handler, so the next getString can fill the pasteboard again.
void PlatformEClipboard::clearData(String* format)
{
    if (isTextFormat(format))
        setPasteboardText("");
}

String* PlatformEClipboard::getString()
{
    // This must come before the text is copied, because the handler may replace it.
    runTextHandler();
    const std::string text = pasteboardText();
    // The length is in UTF-8 bytes, not characters: "Pâte" passes 5.
    return owner()->core()->newStringUTF8(
        reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
}

void PlatformEClipboard::putString(String* text)
{
    // Null text is stored as empty, which formats() then reports as no text.
    setPasteboardText(text ? StringUtf8Copy(text).c_str() : "");
}

void PlatformEClipboard::setHandler(String* format, FunctionObject* handler)
{
    if (isTextFormat(format))
        storeCountedField(owner()->gc(), owner(), &m_textHandler, handler);
}

void PlatformEClipboard::gcTrace(VHgc::GC* gc)
{
    gc->traceObjectPointer(m_textHandler);
}

// The handler runs as a report from the platform would: through the
// player's entry (skipped when the heap refuses it), with whatever it
// raises caught and dropped, so the read goes on with the pasteboard as
// the handler left it.
void PlatformEClipboard::runTextHandler()
{
    FunctionObject* handler = m_textHandler;
    if (!handler)
        return;
    TvmCore* core = owner()->core();
    CorePlayer* player = PlayerTvmCore::of(core)->player();
    enterPlayer(player, [&] {
        ExceptionFrame frame;
        frame.beginTry(core, ExceptionFrame::kNativeHandler);
        try {
            // The argument count is 0, yet the array still needs its one slot for the receiver,
            // here null.
            Atom receiver[1] = { kNullObjectAtom };
            handler->call(0, receiver);
            frame.endTry();
        } catch (const ScriptException& e) {
            frame.beginCatch();
            // Uncatchable exceptions are the exception to dropping errors: they go on to the
            // caller, and getString then returns no text.
            if (e.isUncatchable())
                throw;
        }
    });
}

} // namespace tvmplus
