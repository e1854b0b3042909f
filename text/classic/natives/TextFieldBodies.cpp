// text/classic/natives/TextFieldBodies.cpp: TextField's compiled members:
// the constructor, the class initialiser and the methods built on the
// natives. Calls that a subclass may override go through the method table,
// as script code calls them.
#include "text/classic/natives/TextFieldObject.h"

#include <initializer_list>

#include "player/core/vm/PlatformNativeClasses.h"
#include "runtime/builtins/classes/ArrayClass.h"
#include "runtime/builtins/classes/ArrayObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"

namespace tvmplus {

using platformlib::TextFieldDispatch;

namespace {

// The format properties that travel in rich text (no bullet, no tab stops).
constexpr const char* kRichTextFields[] = { "font", "size", "color", "bold", "italic", "underline", "url",
    "target", "align", "leftMargin", "rightMargin", "indent", "leading", "blockIndent", "kerning",
    "letterSpacing", "display" };

} // namespace

void TextField_construct(TextFieldObject* self, MethodEnv* env)
{
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->ctor();
}

void TextField_cinit(TextFieldClass* self, MethodEnv* env)
{
    BodyScope s(env);
    constexpr uint32_t n = sizeof kRichTextFields / sizeof kRichTextFields[0];
    Atom names[n];
    for (uint32_t i = 0; i < n; ++i)
        names[i] = s.atom(kRichTextFields[i]);
    ArrayObject* array = arrayClassOf(s.toplevel())->newArrayFromValues(names, n);
    platformlib::TextFieldClassSlotsAccess<>(self).setRichTextFields(array);
}

// replaceText(text.length, text.length, newText), the text read twice.
void TextField_appendText(TextFieldObject* self, String* p_newText, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    const Atom first = s.get(callByDispatchId(top, self, TextFieldDispatch::text_get), "length");
    const Atom second = s.get(callByDispatchId(top, self, TextFieldDispatch::text_get), "length");
    callByDispatchId(top, self, TextFieldDispatch::replaceText, first, second, s.atom(p_newText));
}

String* TextField_get_selectedText(TextFieldObject* self, MethodEnv* env)
{
    BodyScope s(env);
    Toplevel* top = s.toplevel();
    const Atom text = callByDispatchId(top, self, TextFieldDispatch::text_get);
    const Atom begin = callByDispatchId(top, self, TextFieldDispatch::selectionBeginIndex_get);
    const Atom end = callByDispatchId(top, self, TextFieldDispatch::selectionEndIndex_get);
    return s.to<String*>(s.call(text, "substring", { begin, end }));
}

} // namespace tvmplus
