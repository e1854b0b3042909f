// text/classic/natives/TextFieldImages.cpp: the display objects of a
// script field's img tags: class instances, file loads through a Loader and
// their masks, all children of the field's node.
#include <algorithm>
#include <optional>

#include "gen/platform/ApplicationDomain.h"
#include "gen/platform/Graphics.h"
#include "gen/platform/Loader.h"
#include "gen/platform/LoaderContext.h"
#include "gen/platform/URLRequest.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlatformNativeClasses.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/SObject.h"
#include "player/display/natives/GraphicsObject.h"
#include "player/display/natives/SpriteObject.h"
#include "player/events/natives/ListenerErrors.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptThread.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/ScriptException.h"
#include "runtime/vm/core/TvmCore.h"
#include "runtime/vm/exec/ExceptionFrame.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFieldObject.h"

namespace tvmplus {

namespace {

namespace classes = platformlib::classes;

constexpr int32_t kChildIsSelf = 2024;
constexpr int32_t kNotAChild = 2025;
constexpr int32_t kCyclicChild = 2150;
constexpr int32_t kNotADisplayObject = 2022;

// The field's images are made as code of its movie: the running code when
// there is some, else a frame of the movie's own code context is entered
// for the guard's life. Unusable when neither exists.
class FieldCode {
public:
    FieldCode(PlayerTvmCore* core, RichEdit& field)
    {
        if (core->currentCodeContext()) {
            m_usable = true;
            return;
        }
        PlayerToplevel* top = field.movie() ? core->getToplevel(field.movie()) : nullptr;
        if (top && top->codeContext()) {
            m_frame.emplace(core, top->codeContext());
            m_usable = true;
        }
    }
    bool usable() const { return m_usable; }

private:
    std::optional<CodeContextFrameGuard> m_frame;
    bool m_usable = false;
};

void nameObject(PlayerToplevel* top, DisplayObjectObject* object, String* id)
{
    if (id && id->length())
        top->setPublicProperty(object->toAtom(), top->core()->internStringLatin1("name"), id->toAtom());
}

} // namespace

// The two child hooks report their errors as uncaught, as a listener's
// are, and the field's layout goes on.
bool TextFieldObject::addImageChild(DisplayObjectObject* child)
{
    PlayerToplevel* top = toplevelOf();
    bool added = false;
    reportingListenerErrors(top->playerCore(), this, [&] {
        top->checkNull(child, "child");
        if (child == this)
            top->throwArgumentError(kChildIsSelf);
        SObject* childNode = child->node();
        if (childNode->contains(node()))
            top->throwArgumentError(kCyclicChild);
        uint32_t count = 0;
        for (SObject* each = node()->firstChild(); each; each = each->nextSibling())
            ++count;
        added = corePlayer()->insertChild(childNode, node(), count, true) == CorePlayer::ChildStatus::Done;
    });
    return added;
}

void TextFieldObject::removeImageChild(DisplayObjectObject* child)
{
    PlayerToplevel* top = toplevelOf();
    reportingListenerErrors(top->playerCore(), this, [&] {
        top->checkNull(child, "child");
        if (child->node()->parent() != node())
            top->throwArgumentError(kNotAChild);
        corePlayer()->removeChild(child->node(), true);
    });
}

SObject* TextFieldObject::createImageFromClass(String* className, String* id, int32_t width, int32_t height)
{
    PlayerToplevel* top = toplevelOf();
    FieldCode code(top->playerCore(), field());
    if (!code.usable())
        return nullptr;
    ClassClosure* type = top->getClassByName(className);
    ClassClosure* displayObject = top->platformClass(classes::DisplayObject);
    // A Video is made at the tag's own size: nothing else tells its size
    // before a stream or camera is attached. A side the tag leaves out (0)
    // is the Video's own default.
    Atom arguments[3] = { type->toAtom(), intToAtom(std::max(width, 0)), intToAtom(std::max(height, 0)) };
    const bool video = type == top->platformClass(classes::Video);
    const Atom made = type->construct(video ? 2 : 0, arguments);
    if (!displayObject->isInstance(made))
        top->throwTypeError1(kNotADisplayObject, top->core()->formatTraitsName(type->instanceTraits()));
    auto* object = DisplayObjectObject::of(atomPointer<ScriptObject>(made));
    SObject* madeNode = object->node();
    // A Video made where no movie runs the code has no node to show.
    if (!madeNode)
        return nullptr;
    // An image shows the clip's current frame, not its animation.
    const int32_t kind = madeNode->characterType();
    if ((kind == CharacterDefinition::kSprite || kind == CharacterDefinition::kLoadedMovieRoot)
        && madeNode->thread())
        madeNode->thread()->stop();
    if (!addImageChild(object))
        return nullptr;
    nameObject(top, object, id);
    return madeNode;
}

SObject* TextFieldObject::createImageMask(int32_t width, int32_t height)
{
    PlayerToplevel* top = toplevelOf();
    FieldCode code(top->playerCore(), field());
    if (!code.usable())
        return nullptr;
    ClassClosure* type = top->platformClass(classes::Sprite);
    Atom receiver = type->toAtom();
    auto* sprite = static_cast<SpriteObject*>(atomPointer<ScriptObject>(type->construct(0, &receiver)));
    ScriptObject* graphics = sprite->getGraphics();
    TvmCore* vm = top->core();
    using platformlib::GraphicsDispatch;
    const Atom white = uintToAtom(0xFFFFFF);
    const Atom opaque = vm->doubleToAtom(100);
    callByDispatchId(top, graphics, GraphicsDispatch::beginFill, white, opaque);
    // Pixel hinting off, no scale mode, caps or joints, miter limit 0.
    callByDispatchId(top, graphics, GraphicsDispatch::lineStyle, vm->doubleToAtom(0), white, opaque,
        kFalseAtom, kNullObjectAtom, kNullObjectAtom, kNullObjectAtom, vm->doubleToAtom(0));
    callByDispatchId(top, graphics, GraphicsDispatch::drawRect, vm->doubleToAtom(0), vm->doubleToAtom(0),
        vm->doubleToAtom(width / 20.0), vm->doubleToAtom(height / 20.0));
    callByDispatchId(top, graphics, GraphicsDispatch::endFill);
    if (!addImageChild(sprite))
        return nullptr;
    return sprite->node();
}

SObject* TextFieldObject::loadImage(String* url, String* id, bool checkPolicyFile)
{
    PlayerToplevel* top = toplevelOf();
    top->checkNull(url, "url");
    FieldCode code(top->playerCore(), field());
    if (!code.usable())
        return nullptr;
    Atom argv[1] = { kUndefinedAtom };
    ScriptObject* request = atomPointer<ScriptObject>(platformlib::URLRequest_new(top, 0, argv));
    platformlib::URLRequestSlotsAccess<>(request).setM_url(url);
    auto* loader = DisplayObjectObject::of(atomPointer<ScriptObject>(platformlib::Loader_new(top, 0, argv)));
    nameObject(top, loader, id);
    const Atom current = callByDispatchId(top, platformlib::ApplicationDomain_class(top),
        platformlib::ApplicationDomainDispatch::class_currentDomain_get);
    Atom domainArgs[2] = { kUndefinedAtom, current };
    const Atom domain = platformlib::ApplicationDomain_new(top, 1, domainArgs);
    ScriptObject* context = atomPointer<ScriptObject>(platformlib::LoaderContext_new(top, 0, argv));
    platformlib::LoaderContextSlotsAccess<> slots(context);
    slots.setCheckPolicyFile(checkPolicyFile);
    slots.setApplicationDomain(atomPointer<ApplicationDomainObject>(domain));
    slots.setImageDecodingPolicy(top->core()->internStringLatin1("onDemand"));
    addImageChild(loader);
    runCatchingErrors(top->core(), [&] {
        callByDispatchId(
            top, loader, platformlib::LoaderDispatch::load, request->toAtom(), context->toAtom());
    });
    return loader->node();
}

} // namespace tvmplus
