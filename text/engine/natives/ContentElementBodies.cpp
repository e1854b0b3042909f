// text/engine/natives/ContentElementBodies.cpp: the script halves of the
// content elements: constructors that take every argument through its
// setter in declaration order (so a constructor refuses what the setter
// would), and the search of a group's children by identity.
#include "gen/platform/ContentElement.h"
#include "gen/platform/GraphicElement.h"
#include "gen/platform/GroupElement.h"
#include "gen/platform/TextElement.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/events/natives/EventDispatcherObject.h"
#include "runtime/vm/exec/BodyScope.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "text/engine/natives/ContentElementObject.h"
#include "text/engine/natives/GraphicElementObject.h"
#include "text/engine/natives/GroupElementObject.h"
#include "text/engine/natives/TextElementObject.h"

namespace tvmplus {

// Only its kinds are made; a ContentElement itself holds nothing to lay out.
void ContentElement_construct(ContentElementObject* self, ElementFormatObject* p_elementFormat,
    EventDispatcherObject* p_eventMirror, String* p_textRotation, MethodEnv* env)
{
    BodyScope s(env);
    platformlib::ContentElementSlotsAccess<>(self).setUserData(kUndefinedAtom);
    ContentElementClass* type = platformlib::ContentElement_class(s.toplevel());
    if (self->vtable() == type->ivtable())
        type->throwCantInstantiate();
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    self->setElementFormat(p_elementFormat);
    self->setEventMirror(p_eventMirror);
    self->setTextRotation(p_textRotation);
}

namespace {

// The base constructor with the three arguments every kind passes on.
void constructElement(ContentElementObject* self, BodyScope& s, ElementFormatObject* format,
    EventDispatcherObject* mirror, String* rotation, MethodEnv* env)
{
    Atom argv[4] = { self->toAtom(), format ? format->toAtom() : kNullObjectAtom,
        mirror ? mirror->toAtom() : kNullObjectAtom, s.atom(rotation) };
    callSuperConstructor(env, self->toAtom(), 3, argv);
}

} // namespace

void TextElement_construct(TextElementObject* self, String* p_text, ElementFormatObject* p_elementFormat,
    EventDispatcherObject* p_eventMirror, String* p_textRotation, MethodEnv* env)
{
    BodyScope s(env);
    constructElement(self, s, p_elementFormat, p_eventMirror, p_textRotation, env);
    self->setText(p_text);
}

void GraphicElement_construct(GraphicElementObject* self, DisplayObjectObject* p_graphic,
    double p_elementWidth, double p_elementHeight, ElementFormatObject* p_elementFormat,
    EventDispatcherObject* p_eventMirror, String* p_textRotation, MethodEnv* env)
{
    BodyScope s(env);
    constructElement(self, s, p_elementFormat, p_eventMirror, p_textRotation, env);
    self->setElementWidth(p_elementWidth);
    self->setElementHeight(p_elementHeight);
    self->setGraphic(p_graphic);
}

void GroupElement_construct(GroupElementObject* self, ScriptObject* p_elements,
    ElementFormatObject* p_elementFormat, EventDispatcherObject* p_eventMirror, String* p_textRotation,
    MethodEnv* env)
{
    BodyScope s(env);
    constructElement(self, s, p_elementFormat, p_eventMirror, p_textRotation, env);
    self->setElements(p_elements);
}

// The count is read again at every step: a child's edit may change it.
int32_t GroupElement_getElementIndex(
    GroupElementObject* self, ContentElementObject* p_element, MethodEnv* env)
{
    BodyScope s(env);
    for (int32_t i = 0; i < self->getElementCount(); ++i) {
        if (self->getElementAt(i) == p_element)
            return i;
    }
    return -1;
}

} // namespace tvmplus
