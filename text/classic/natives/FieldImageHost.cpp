// text/classic/natives/FieldImageHost.cpp
#include "text/classic/natives/FieldImageHost.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "net/access/SecurityContext.h"
#include "net/access/UrlResolution.h"
#include "net/access/UrlStreamSecurity.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/net/PlayerPolicyFiles.h"
#include "player/core/net/URLRequest.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/display/PlaceInfo.h"
#include "player/display/SObject.h"
#include "player/display/VectorDrawing.h"
#include "player/display/natives/DisplayObjectObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/natives/LoaderObject.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/TvmCore.h"
#include "text/classic/ImageTag.h"
#include "text/classic/InlineImageHost.h"
#include "text/classic/RichEdit.h"
#include "text/classic/natives/TextFieldObject.h"

namespace {

using tvmplus::DisplayObjectObject;
using tvmplus::TextFieldObject;

// Legacy images take depths below the reserved top of the depth range.
constexpr int32_t kHighestImageDepth = 0x7EFFFFFD;

// The script object of a field of the newer VM, or null for a legacy field.
TextFieldObject* scriptFieldOf(RichEdit& field)
{
    SObject* node = field.node();
    if (!node || node->characterType() != CharacterDefinition::kEditText || !node->scriptObject())
        return nullptr;
    return static_cast<TextFieldObject*>(node->scriptObject());
}

DisplayObjectObject* scriptClipOf(SObject* clip)
{
    return clip->scriptObject() ? DisplayObjectObject::of(clip->scriptObject()) : nullptr;
}

tvmplus::String* scriptString(TextFieldObject* object, const std::string& text)
{
    return object->core()->newStringUTF8(
        reinterpret_cast<const uint8_t*>(text.data()), int32_t(std::min<size_t>(text.size(), INT32_MAX)));
}

// The lowest depth from 1 up that no child of parent holds.
int32_t lowestFreeDepth(SObject* parent)
{
    for (int32_t depth = 1; depth < kHighestImageDepth; ++depth) {
        bool used = false;
        for (SObject* child = parent->firstChild(); child && !used; child = child->nextSibling())
            used = child->depth == depth;
        if (!used)
            return depth;
    }
    return -1;
}

// A legacy image's sprite under the field's parent, named id, at depth
// (the lowest free one when negative).
SObject* placeLegacyClip(
    RichEdit& field, CharacterDefinition* character, const std::string& id, int32_t depth = -1)
{
    SObject* node = field.node();
    CorePlayer* player = field.player();
    SObject* parent = node ? node->parent() : nullptr;
    if (!parent || !player || !character || character->kind != CharacterDefinition::kSprite)
        return nullptr;
    if (depth < 0)
        depth = lowestFreeDepth(parent);
    if (depth < 0)
        return nullptr;
    PlaceInfo info;
    info.matrix.setIdentity(player);
    info.character = character;
    info.depth = depth;
    info.flags = PlaceInfo::kHasCharacter | PlaceInfo::kHasMatrix | PlaceInfo::kCreatedByScript;
    if (!id.empty()) {
        info.flags |= PlaceInfo::kHasName;
        info.name = player->internString(id.c_str());
    }
    info.scriptFlag = true;
    return player->placeObject(parent, info);
}

// The movie's empty sprite that holds loaded files and masks, made on
// first use (null when the id holds another kind of character).
CharacterDefinition* holderOf(ScriptPlayer& movie)
{
    CharacterDefinition* holder = movie.character(CharacterDefinition::kPlaceholderId);
    if (!holder)
        holder = movie.defineCharacter(CharacterDefinition::kPlaceholderId, CharacterDefinition::kSprite);
    return holder;
}

// A mask stands this far above the depth of the clip it masks.
constexpr int32_t kMaskDepthOffset = 10000;

std::string maskName(SObject* clip)
{
    return "clipper-o-Depth" + std::to_string(clip->depth);
}

class FieldImageHost final : public InlineImageHost {
public:
    SObject* createFromLibrary(RichEdit& field, ImageTag& image) override
    {
        m_lastPlayer = field.player();
        if (TextFieldObject* object = scriptFieldOf(field)) {
            SObject* made = nullptr;
            const bool finished = tvmplus::runCatchingErrors(object->core(), [&] {
                made = object->createImageFromClass(scriptString(object, image.src),
                    scriptString(object, image.id), image.width, image.height);
            });
            if (!finished)
                image.loadFromUrl = true;
            return made;
        }
        ScriptPlayer* movie = field.movie();
        CharacterDefinition* exported = movie ? movie->lookupExport(image.src.c_str()) : nullptr;
        return placeLegacyClip(field, exported ? exported->resolved() : nullptr, image.id);
    }

    SObject* loadFromUrl(RichEdit& field, const ImageTag& image) override
    {
        m_lastPlayer = field.player();
        if (TextFieldObject* object = scriptFieldOf(field)) {
            SObject* made = nullptr;
            tvmplus::runCatchingErrors(object->core(), [&] {
                made = object->loadImage(
                    scriptString(object, image.src), scriptString(object, image.id), image.checkPolicyFile);
            });
            return made;
        }
        ScriptPlayer* movie = field.movie();
        if (!movie)
            return nullptr;
        SObject* clip = placeLegacyClip(field, holderOf(*movie), image.id);
        if (!clip)
            return nullptr;
        // The file loads into the holder by its path, for the field's
        // content.
        CorePlayer* player = field.player();
        auto* request = new URLRequest(player);
        request->setUrl(image.src.c_str());
        request->setTarget(player->getTargetPath(clip->thread(), '.').c_str());
        request->flags = URLRequest::kStringTarget;
        SecurityContext* context = movie->securityContext();
        request->setSecurityContext(context);
        if (image.checkPolicyFile && context)
            checkPolicyThenLoad(*player, context, request);
        else
            player->queueURLRequest(request);
        return clip;
    }

    const char* nameOf(SObject* clip) override
    {
        m_name.clear();
        if (clip->hasTextName())
            m_name = std::string(clip->name().resolved().stringValue()->utf8());
        return m_name.c_str();
    }

    void setSize(SObject* clip, int32_t width, int32_t height) override
    {
        if (DisplayObjectObject* object = scriptClipOf(clip)) {
            object->setWidth(width);
            object->setHeight(height);
            return;
        }
        clip->setTransformProperty(playerOf(clip), SObject::kWidthProperty, width);
        clip->setTransformProperty(playerOf(clip), SObject::kHeightProperty, height);
    }

    void getSize(SObject* clip, int32_t* width, int32_t* height) override
    {
        const SRECT r = clip->getTreeBounds(clip->matrix, true);
        *width = r.isEmpty() ? 0 : int32_t((int64_t(r.xmax) - r.xmin) / 20);
        *height = r.isEmpty() ? 0 : int32_t((int64_t(r.ymax) - r.ymin) / 20);
    }

    void setX(SObject* clip, double x) override { moveTo(clip, false, x); }
    void setY(SObject* clip, double y) override { moveTo(clip, true, y); }

    void setScale(SObject* clip, double xScale, double yScale) override
    {
        if (DisplayObjectObject* object = scriptClipOf(clip)) {
            object->setScaleX(xScale / 100);
            object->setScaleY(yScale / 100);
            return;
        }
        clip->setTransformProperty(playerOf(clip), SObject::kXScaleProperty, xScale);
        clip->setTransformProperty(playerOf(clip), SObject::kYScaleProperty, yScale);
    }

    SObject* createMask(RichEdit& field, SObject* clip, int32_t width, int32_t height) override
    {
        TextFieldObject* object = scriptFieldOf(field);
        if (!object)
            return createLegacyMask(field, clip, width, height);
        SObject* mask = nullptr;
        tvmplus::runCatchingErrors(object->core(), [&] {
            mask = object->createImageMask(width, height);
            if (mask) {
                mask->setName(playerOf(clip)->internString(maskName(clip).c_str()));
                clip->setMask(mask);
            }
        });
        return mask;
    }

    void remove(RichEdit& field, SObject* clip, SObject* mask) override
    {
        if (TextFieldObject* object = scriptFieldOf(field)) {
            for (SObject* each : { mask, clip })
                if (DisplayObjectObject* shown = each ? scriptClipOf(each) : nullptr)
                    object->removeImageChild(shown);
            return;
        }
        CorePlayer* player = field.player();
        for (SObject* each : { mask, clip })
            if (each && each->parent())
                player->removeObjectAtDepth(each->parent(), each->depth, nullptr);
    }

    bool holds(RichEdit& field, SObject* clip) override
    {
        SObject* node = field.node();
        if (!clip || !node)
            return false;
        // A script field's images are its node's children, a legacy field's
        // its siblings.
        SObject* parent = scriptFieldOf(field) ? node : node->parent();
        for (SObject* child = parent ? parent->firstChild() : nullptr; child; child = child->nextSibling())
            if (child == clip)
                return true;
        return false;
    }

private:
    // A legacy clip's mask: a holder instance beside it, above its depth,
    // with a white rectangle of width × height twips drawn into it from
    // its origin. A depth already taken there leaves the clip unmasked.
    SObject* createLegacyMask(RichEdit& field, SObject* clip, int32_t width, int32_t height)
    {
        ScriptPlayer* movie = field.movie();
        if (!movie || clip->depth < 0 || clip->depth > INT32_MAX - kMaskDepthOffset)
            return nullptr;
        SObject* mask
            = placeLegacyClip(field, holderOf(*movie), maskName(clip), clip->depth + kMaskDepthOffset);
        VectorDrawing* drawing = mask ? mask->ensureVectorDrawing() : nullptr;
        if (!drawing)
            return mask;
        drawing->lineStyle(mask, 0, 0, true, 0, 0, 100.0f);
        drawing->beginFill(mask, 0xFFFFFF, false, 100.0f);
        drawing->moveTo(mask, 0, 0);
        drawing->lineTo(mask, width, 0);
        drawing->lineTo(mask, width, height);
        drawing->lineTo(mask, 0, height);
        drawing->lineTo(mask, 0, 0);
        drawing->endFill(mask);
        clip->setMask(mask);
        return mask;
    }

    // An image that asked for its policy file loads once the request
    // policy allows the file; refused (or dropped unanswered) it loads
    // nothing and its holder stays empty.
    static void checkPolicyThenLoad(CorePlayer& player, SecurityContext* context, URLRequest* request)
    {
        const UrlResolution resolved = player.resolveURLForContext(request->url(), context);
        const std::string target = resolved.isValid() ? resolved.text() : std::string(request->url());
        auto check = std::make_unique<UrlStreamSecurity>(context, context->getUrl(), target);
        check->requesterUrl = context->getIdentityUrl();
        check->reportUrl = request->url();
        // The check holds the request until it is answered.
        auto held = std::make_shared<std::unique_ptr<URLRequest>>(request);
        check->setCompletion([held](UrlStreamSecurity&, int32_t verdict) {
            if (verdict == UrlStreamSecurity::kGranted)
                RichEdit::loadDeferredImage(held->release());
        });
        player.policyFiles().checkRequestPolicy(std::move(check));
    }

    // A legacy clip is a sprite with its own timeline, which knows the
    // player; the last field's player serves a clip without one.
    CorePlayer* playerOf(SObject* clip) const
    {
        return clip->thread() && clip->thread()->player() ? clip->thread()->player() : m_lastPlayer;
    }

    void moveTo(SObject* clip, bool yAxis, double pixels)
    {
        if (DisplayObjectObject* object = scriptClipOf(clip)) {
            yAxis ? object->setY(pixels) : object->setX(pixels);
            return;
        }
        const double twips = std::nearbyint(pixels * 20);
        const int32_t value
            = std::isfinite(twips) ? int32_t(std::fmax(std::fmin(twips, INT32_MAX), INT32_MIN)) : 0;
        int32_t& slot = yAxis ? clip->matrix.ty : clip->matrix.tx;
        if (slot != value) {
            slot = value;
            clip->invalidate(SObject::kPositionChanged);
        }
    }

    std::string m_name;
    CorePlayer* m_lastPlayer = nullptr;
};

FieldImageHost s_host;

// The Loader of a script field's file image has its content: the field
// whose child it is takes the content's size.
void loaderSized(SObject* loaderNode, int32_t width, int32_t height)
{
    if (RichEdit* field = loaderNode->parent() ? loaderNode->parent()->editText() : nullptr)
        field->onImageLoaded(loaderNode, width, height);
}

} // namespace

void installFieldImageHost()
{
    InlineImageHost::setHost(&s_host);
    tvmplus::LoaderObject::setInlineImageSized(&loaderSized);
}

void uninstallFieldImageHost()
{
    if (InlineImageHost::host() == &s_host)
        InlineImageHost::setHost(nullptr);
    tvmplus::LoaderObject::setInlineImageSized(nullptr);
}
