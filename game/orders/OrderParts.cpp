// game/orders/OrderParts.cpp
#include "game/orders/OrderParts.h"
#include "game/core/ScreenEdges.h"
#include "game/core/ScriptValues.h"
#include "gen/game/GameMembers.h"

#include "game/core/GameLog.h"
#include "game/core/ScriptCalls.h"
#include "gen/builtin/BuiltinBlock.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/VectorClass.h"
#include "runtime/vm/core/ScriptObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/core/TvmCore.h"

#include <string>

namespace tvmplus::game {

// The new vector has length 0 and is typed by the class that elementClass names. Both casts are
// unchecked, so that name must resolve to a class and not to some other definition.
Atom newVectorOf(Toplevel* toplevel, std::string_view elementClass)
{
    auto* vectors = static_cast<VectorClass*>(toplevel->builtinClass(builtinlib::classes::Vector));
    auto* element = static_cast<ClassClosure*>(objectOf(definition(toplevel, elementClass)));
    return vectors->newTypedVector(element, 0)->toAtom();
}

uint32_t lengthOf(Toplevel* toplevel, Atom list)
{
    // ToInt32 wraps modulo 2^32, so every length comes back whole.
    return uint32_t(toplevel->core()->atomToInt32(get(toplevel, list, "length")));
}

// By index, as script's list[i] reaches an Array's or a Vector's element
// (a Vector has no element named "0").
Atom elementAt(Toplevel* toplevel, Atom list, uint32_t index)
{
    // A null object pointer sends the read through the ordinary named lookup, with index 3
    // becoming the name "3".
    ScriptObject* object = objectOf(list);
    return object ? object->getUintProperty(index) : get(toplevel, list, std::to_string(index));
}

// Mirrors elementAt. An Array grows to take an index past its end, but a Vector follows its own
// bounds: with three elements, index 3 appends and index 4 throws a RangeError.
void setElement(Toplevel* toplevel, Atom list, uint32_t index, Atom value)
{
    if (ScriptObject* object = objectOf(list))
        object->setUintProperty(index, value);
    else
        set(toplevel, list, std::to_string(index), value);
}

// Does nothing when no model is held, so a second call in a row is harmless. The field is cleared
// last: destroyCustomerModel runs while the model is still in its parent and still in the field,
// and if that call throws, the field keeps the old model.
void dropSittingModel(ScriptObject* scene)
{
    Toplevel* t = scene->toplevel();
    const Atom self = scene->toAtom();
    const Atom old = get(t, self, gamelib::members::any::sittingModel);
    if (atomIsNullOrUndefined(old))
        return;
    call(t, self, gamelib::members::any::destroyCustomerModel, { old });
    removeFromParent(t, old);
    set(t, self, gamelib::members::any::sittingModel, kNullAtom);
}

// Adding and removing share one call, so both use the same event name and the same bound method.
// The dispatcher finds a listener to remove by that pair, and a different function would leave the
// old one registered.
void listenForOutfits(ScriptObject* scene, bool on)
{
    Toplevel* t = scene->toplevel();
    const Atom self = scene->toAtom();
    const Atom helper
        = get(t, get(t, self, gamelib::members::any::gameObj), gamelib::members::GameModule::apiHelper);
    call(t, get(t, helper, gamelib::members::APIHelper::api), on ? "addEventListener" : "removeEventListener",
        { textAtom(t, "eventOutfit"), method(t, self, gamelib::members::any::outfitChanged) });
}

void replaceSittingModel(ScriptObject* scene, String* clipName)
{
    Toplevel* t = scene->toplevel();
    const Atom self = scene->toAtom();
    // Must come before the field is overwritten below, since the field is where dropSittingModel
    // finds the old model.
    dropSittingModel(scene);
    const Atom model = construct(t, "customerMC");
    set(t, self, gamelib::members::any::sittingModel, model);
    // The field already holds the new model when buildCustomer runs. A null clipName is passed on
    // as script null, and the model is not added to a parent here.
    call(t, get(t, get(t, self, gamelib::members::any::gameObj), gamelib::members::GameModule::customerData),
        gamelib::members::any::buildCustomer,
        { clipName ? clipName->toAtom() : kNullAtom, model, kFalseAtom, kFalseAtom, kNullAtom });
}

void undressSittingModel(Toplevel* t, MovieClipObject* clip)
{
    // The part holders a customer model is dressed in.
    static constexpr const char* kBodyParts[]
        = { "body", "head", "eyes", "mouth", "neck", "front_shoe", "back_shoe", "fronthand", "backhand",
              "front_upperarm", "back_upperarm", "front_forearm", "back_forearm" };
    const Atom model = clip ? clip->toAtom() : kNullAtom;
    call(t, model, "stop");
    // One guard spans the whole loop, so the first part that throws, such as a holder with no
    // child at index 0, ends the stripping of the parts after it and logs one error. The hair
    // parts below are guarded one by one: a missing "hair" still lets "back_hair" be tried, and
    // nothing is logged.
    guarded(
        [&] {
            for (const char* part : kBodyParts)
                call(t, get(t, model, part), "removeChildAt", { number(t, 0) });
        },
        [&](const ScriptException&) { logError(t, text(t, "Error removing parts of customer")); });
    // Not every customer has hair.
    for (const char* part : { "hair", "back_hair" })
        guarded([&] { call(t, get(t, model, part), "removeChildAt", { number(t, 0) }); });
}

namespace scenefields {

Atom field(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), self->toAtom(), name);
}

void setField(ScriptObject* self, std::string_view name, Atom value)
{
    set(self->toplevel(), self->toAtom(), name, value);
}

// Two lookups: the scene's gameObj first, then the named member on it.
Atom moduleField(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::any::gameObj), name);
}

Atom child(ScriptObject* self, std::string_view name)
{
    return get(self->toplevel(), field(self, gamelib::members::any::clip), name);
}

double offStage(ScriptObject* self, bool left)
{
    return game::offStageX(self->toplevel(), field(self, gamelib::members::any::gameObj), left);
}

void dropBlur(ScriptObject* self)
{
    removeFromParent(self->toplevel(), field(self, gamelib::members::any::blurClip));
    setField(self, gamelib::members::any::blurClip, kNullAtom);
}

// Drops the previous blur first, so the field and the clip hold at most one from here. addChild
// places the new blur above the clip's existing children.
void putBlur(ScriptObject* self, bool leftEdge)
{
    Toplevel* t = self->toplevel();
    dropBlur(self);
    const Atom blur = game::edgeBlur(t, field(self, gamelib::members::any::gameObj), leftEdge);
    setField(self, gamelib::members::any::blurClip, blur);
    call(t, field(self, gamelib::members::any::clip), "addChild", { blur });
}

// The order matters. The size is reset before the new text goes in, so fitting does not start from
// what an earlier, longer name left behind, and the fitting step reads the text back from the
// field, so it must already be set.
void fitCustomerName(ScriptObject* self, Atom container, Atom customerType)
{
    Toplevel* t = self->toplevel();
    const Atom name = get(t, container, "customername_txt");
    const Atom strings = definition(t, "quillane.api.utils.StringUtility");
    call(t, strings, gamelib::members::StringUtility::resetTextSize,
        { name, number(t, 20), call(t, self->toAtom(), gamelib::members::any::getNameDefaultY) });
    set(t, name, "text",
        call(t, moduleField(self, gamelib::members::GameModule::customerData),
            gamelib::members::CustomerData::getCustomerName, { customerType, kTrueAtom }));
    call(t, strings, gamelib::members::StringUtility::resizeTextToFit,
        { name, t->core()->atomToString(get(t, name, "text"))->toAtom(), number(t, 5),
            textAtom(t, "center") });
    // Comes last because setTextFormat affects only characters already in the field; text assigned
    // afterwards would take the field's default format instead.
    call(t, name, "setTextFormat", { field(self, gamelib::members::any::kernFormat) });
}

} // namespace scenefields

} // namespace tvmplus::game
