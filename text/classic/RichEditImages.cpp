// text/classic/RichEditImages.cpp: inline images: making their display
// objects, placing them beside the text while lines are laid out (the text
// flows around them through per-line margins), following scrolling, the
// arrival of a loaded file, and removing them with their text.
#include <algorithm>
#include <cmath>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/net/URLRequest.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "text/classic/EDevice.h"
#include "text/classic/ImageTag.h"
#include "text/classic/InlineImageHost.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextFieldHooks.h"

namespace {

InlineImageHost* s_imageHost = nullptr;

// The part of the field mask that the bottom border keeps free, in twips.
constexpr int32_t kMaskBottomTwips = 60;
constexpr int kStackingVersion = 9;

} // namespace

InlineImageHost* InlineImageHost::host()
{
    return s_imageHost;
}

void InlineImageHost::setHost(InlineImageHost* host)
{
    s_imageHost = host;
}

// The paragraph's margin is part of the sum because geometryOf takes the larger of the two margins
// instead of adding them. Width 100, hspace 8 and a left margin of 20 pixels give 136 pixels, or
// 2720 twips. Margin entries have 16 bits, hence the cap.
int32_t RichEdit::imageMarginTwips(const ImageTag& image)
{
    const int64_t pixels = int64_t(image.width) + 2 * int64_t(image.hspace)
        + (image.alignRight ? image.rightMarginPx : image.leftMarginPx);
    return int32_t(std::clamp<int64_t>(pixels * 20, 0, UINT16_MAX));
}

// Order matters: flowAroundImages looks for an image at the text's start only at the head of the
// list. The field owns the tag from here on.
void RichEdit::appendImage(ImageTag* image)
{
    ImageTag** tail = &images;
    while (*tail)
        tail = &(*tail)->next;
    *tail = image;
}

void RichEdit::deleteImages()
{
    while (images) {
        ImageTag* next = images->next;
        delete images;
        images = next;
    }
}

// Needed before a layout from the top: a state left from the last one would make stacking count
// old positions and placeTrailingImages skip the image. Clips and y values stay.
void RichEdit::unplaceImages()
{
    for (ImageTag* each = images; each; each = each->next)
        each->placement = ImageTag::kNotPlaced;
}

// Rebuilds the running totals that flowAroundImages adds to, as they must stand when layout
// resumes at line.
void RichEdit::sumLinesBefore(int32_t line)
{
    int64_t height = 0;
    int64_t characters = 0;
    for (int32_t l = 0; l < std::min(line, lineCount()); ++l) {
        LineMetrics m;
        getLineMetrics(l, &m);
        height += m.height;
        characters += lines[size_t(l)]->count();
    }
    layoutHeightTotal = int32_t(std::min<int64_t>(height, INT32_MAX));
    layoutCharTotal = int32_t(std::min<int64_t>(characters, INT32_MAX));
}

// An image that has its clip is left alone, so repeated layouts do not make a second one. A failed
// creation leaves clip null and is tried again at the next call.
void RichEdit::createImage(ImageTag* image)
{
    InlineImageHost* host = InlineImageHost::host();
    if (!host || image->clip)
        return;
    // 1. The application and runtime sandboxes load every image as a file.
    const SecurityContext* security = m_movie ? m_movie->securityContext() : nullptr;
    if (security && security->isApplicationSandbox())
        image->loadFromUrl = true;
    SObject* clip = image->loadFromUrl ? nullptr : host->createFromLibrary(*this, *image);
    if (image->loadFromUrl)
        clip = host->loadFromUrl(*this, *image);
    // Script code may have run (a class's constructor) and changed the
    // field's formats: the device selects its format again when it next
    // measures.
    if (m_device)
        m_device->forgetFormat();
    if (!clip)
        return;
    // 3. The image holds its clip, named and sized.
    image->clip = clip;
    // onImageLoaded finds its tag by this name, so a tag without an id takes the one the host
    // gave.
    if (image->id.empty())
        image->id = host->nameOf(clip);
    const bool sized = image->width && image->height;
    // A library clip has its size at once: it is set to the tag's size, or, if either number is
    // missing, both are taken from the clip. An unsized file waits for onImageLoaded.
    if (!image->loadFromUrl) {
        if (sized)
            host->setSize(clip, image->width, image->height);
        else
            host->getSize(clip, &image->width, &image->height);
    }
    if (!image->loadFromUrl || sized) {
        setImageX(image);
        setImageY(image, heightAboveScroll());
    }
    if (!image->loadFromUrl)
        image->mask = host->createMask(
            *this, clip, bounds.xmax - bounds.xmin, bounds.ymax - bounds.ymin - kMaskBottomTwips);
}

// Sets the margin entry of line for image (growing the arrays as needed)
// in the paragraph format the line shows.
static void reserveLineMargin(RichEdit& field, int32_t line, const ImageTag& image)
{
    // The line may not exist yet, as flowAroundImages asks for the one after the line just
    // measured. Then the line before lends its format, and failing that the current format serves.
    EParaFormat* para = nullptr;
    if (line < field.lineCount() && field.line(line)->count())
        para = field.paraFormatAt((*field.line(line))[0].paraFormat);
    else if (line > 0 && line - 1 < field.lineCount() && field.line(line - 1)->count())
        para = field.paraFormatAt((*field.line(line - 1))[0].paraFormat);
    if (!para)
        para = &field.currentParaFormat;
    if (uint32_t(line) >= para->lineMarginCount())
        para->growLineMargins(uint32_t(line));
    auto& entries = image.alignRight ? para->rightLineMargins : para->leftLineMargins;
    entries[size_t(line)] = uint16_t(RichEdit::imageMarginTwips(image));
    // The line's cached layout was made with the old margin. If the line is not there yet, the
    // last one is invalidated instead, so the field must have a line.
    field.line(std::min(line, field.lineCount() - 1))->invalidateLayout();
}

// The margins in pixels of the paragraph format line shows.
static void takeParagraphMargins(RichEdit& field, int32_t line, ImageTag& image)
{
    const EParaFormat* para = nullptr;
    if (line < field.lineCount() && field.line(line)->count())
        para = field.paraFormatAt((*field.line(line))[0].paraFormat);
    if (!para)
        para = &field.currentParaFormat;
    // Both setImageX and imageMarginTwips read these fields, so they must be set before either
    // runs.
    image.leftMarginPx = para->leftMargin / 20;
    image.rightMarginPx = para->rightMargin / 20;
}

void RichEdit::flowAroundImages(int32_t characters, int32_t line, bool first)
{
    if (!images)
        return;
    const bool stacking = movieVersion() >= kStackingVersion;
    // The vertical room of an image in layout units.
    auto extent = [&](const ImageTag& image) {
        return toDevice(int32_t(std::clamp<int64_t>(
                            int64_t(image.height) * 20 + int64_t(image.vspace) * 40, 0, INT32_MAX)),
            true);
    };
    // Where an image's room ends; a tall image's end stops at the int limit
    // rather than wrapping above its top.
    auto bottom = [&](const ImageTag& image) {
        return int32_t(std::min<int64_t>(int64_t(image.y) + extent(image), INT32_MAX));
    };
    if (first) {
        ImageTag* image = images;
        if (!image->atTextStart)
            return;
        image->y = 0;
        image->placement = ImageTag::kPlaced;
        // The margins come first, as createImage positions the clip with them; the reservation
        // comes last, as createImage may fill in the width.
        takeParagraphMargins(*this, 0, *image);
        createImage(image);
        reserveLineMargin(*this, 0, *image);
        return;
    }
    LineMetrics m;
    getLineMetrics(line, &m);
    layoutHeightTotal += m.height;
    layoutCharTotal += characters;
    const int32_t next = line + 1;
    for (ImageTag* image = images; image; image = image->next) {
        // The range is open at its start and closed at its end: after 10 characters, a line of 5
        // takes the images at 11 to 15.
        if (image->charIndex <= layoutCharTotal - characters || image->charIndex > layoutCharTotal)
            continue;
        image->y = layoutHeightTotal;
        image->placement = ImageTag::kPlaced;
        // Version 9 stacks an image below one on the same side.
        if (stacking) {
            for (ImageTag* other = images; other; other = other->next) {
                if (other == image || other->alignRight != image->alignRight
                    || other->placement == ImageTag::kNotPlaced)
                    continue;
                const int32_t below = bottom(*other);
                // The lowest bottom wins, whatever the list order. With the text at 600 and
                // another image ending at 1720, this one gets y 1720 and waits; no margin is
                // reserved for it until the lines reach it.
                if (below > layoutHeightTotal && below > image->y) {
                    image->y = below;
                    image->placement = ImageTag::kWaiting;
                }
            }
        }
        takeParagraphMargins(*this, next, *image);
        createImage(image);
    }
    // This pass also covers images from earlier lines. The height total is now the top of the next
    // line, which needs a margin while that top is above the image's bottom. After that the image
    // drops out and stacking ignores it.
    for (ImageTag* image = images; image; image = image->next) {
        if (image->placement == ImageTag::kWaiting && layoutHeightTotal >= image->y)
            image->placement = ImageTag::kPlaced;
        if (image->placement != ImageTag::kPlaced || image->height <= 0)
            continue;
        if (layoutHeightTotal < bottom(*image))
            reserveLineMargin(*this, next, *image);
        else
            image->placement = ImageTag::kNotPlaced;
    }
}

// Places the images anchored in the last line that has text, below all lines or below a placed
// image on their side. Placement stays kNotPlaced, so the next call works out y again.
void RichEdit::placeTrailingImages()
{
    if (!images)
        return;
    int32_t last = lineCount() - 1;
    if (last > 0 && lines[size_t(last)]->count() == 0)
        --last;
    int64_t before = 0;
    int64_t total = 0;
    for (int32_t l = 0; l < lineCount(); ++l) {
        LineMetrics m;
        getLineMetrics(l, &m);
        total += m.height;
        if (l < last)
            before += lines[size_t(l)]->count();
    }
    const bool stacking = movieVersion() >= kStackingVersion;
    for (ImageTag* image = images; image; image = image->next) {
        if (image->charIndex <= before || image->placement != ImageTag::kNotPlaced)
            continue;
        int64_t y = total;
        if (stacking)
            for (ImageTag* other = images; other; other = other->next)
                if (other != image && other->alignRight == image->alignRight
                    && other->placement != ImageTag::kNotPlaced)
                    y = std::max<int64_t>(y,
                        int64_t(other->y)
                            + toDevice(
                                int32_t(std::clamp<int64_t>(
                                    int64_t(other->height) * 20 + int64_t(other->vspace) * 40, 0, INT32_MAX)),
                                true));
        image->y = int32_t(std::min<int64_t>(y, INT32_MAX));
        // createImage positions only a clip it has just made, so one from an earlier layout needs
        // its y set here.
        createImage(image);
        setImageY(image, heightAboveScroll());
    }
}

// Whether the image's clip can be placed: the host still holds it, and a
// file load has arrived or the tag gave its size.
static bool positionable(RichEdit& field, InlineImageHost& host, const ImageTag& image)
{
    return host.holds(field, image.clip)
        && (!image.loadFromUrl || image.loaded || (image.width && image.height));
}

// Pixels per layout unit vertically (1 when the scale gives nothing).
static double pixelsPerUnit(RichEdit& field)
{
    const int32_t units = field.toDevice(2000, true);
    return units ? 100.0 / units : 1.0;
}

void RichEdit::setImageX(ImageTag* image)
{
    InlineImageHost* host = InlineImageHost::host();
    if (!host || !positionable(*this, *host, *image))
        return;
    const SRECT b = bounds;
    const int version = movieVersion();
    double x = 0;
    // In a field 200 pixels wide from 0, an image of width 50 with hspace 8 and no margin gets x
    // 200 - 4 - 50 - 8 = 138 up to version 8, and 142 from version 9.
    if (image->alignRight)
        x = double(b.xmax - b.xmin) / 20 + (version <= 8 ? -4 : b.xmin / 20) - image->width - image->hspace
            - image->rightMarginPx;
    else
        x = image->hspace + image->leftMarginPx + (version >= 9 ? b.xmin / 20 + 2 : 0);
    host->setX(image->clip, x);
}

void RichEdit::setImageY(ImageTag* image, int32_t aboveScroll)
{
    InlineImageHost* host = InlineImageHost::host();
    if (!host || !positionable(*this, *host, *image))
        return;
    const double s = pixelsPerUnit(*this);
    double y = s * image->y + image->vspace - std::trunc(s * aboveScroll);
    if (movieVersion() >= 9) {
        y += 2;
        // The 2 pixels stand only while the field's top is 0: with ymin at -40 the whole shift is
        // 2 + (-2 - 2) = -2, the top alone.
        if (bounds.ymin != 0)
            y += bounds.ymin / 20 - 2;
    }
    host->setY(image->clip, y);
}

void RichEdit::repositionImages()
{
    const int32_t above = images ? heightAboveScroll() : 0;
    for (ImageTag* image = images; image; image = image->next) {
        setImageX(image);
        setImageY(image, above);
    }
}

void RichEdit::onImageLoaded(SObject* clip, int32_t width, int32_t height)
{
    InlineImageHost* host = InlineImageHost::host();
    if (!host || !clip)
        return;
    const std::string name = host->nameOf(clip);
    ImageTag* image = images;
    while (image && !(image->loadFromUrl && image->id == name))
        image = image->next;
    if (!image)
        return;
    image->clip = clip;
    image->loaded = true;
    image->mask = host->createMask(*this, clip, int32_t(std::min<int64_t>(int64_t(width) * 20, INT32_MAX)),
        int32_t(std::min<int64_t>(int64_t(height) * 20, INT32_MAX)));
    // A tag that gave both sizes scales the content to them.
    if (image->width && image->height) {
        // Percent of the file's own size: a tag of 200 over a file of 400 gives 50. The text
        // already left room for the tag's size, so no new layout is needed.
        host->setScale(
            clip, width ? image->width * 100.0 / width : 0, height ? image->height * 100.0 / height : 0);
        return;
    }
    // Otherwise the real size takes the room and the text wraps again.
    image->width = width;
    image->height = height;
    if (autoSize)
        applyAutoSize();
    // Margins and placements of the old layout must go first, or lines would keep room for a
    // position the image no longer has.
    clearLineMargins();
    unplaceImages();
    relayoutFrom(0, 0);
    notifiedMaxScrollV = getMaxScrollV();
    // The text's layout changed as an edit would change it.
    const TextFieldHooks& hooks = textFieldHooks();
    if (hooks.hasScriptObject && hooks.hasScriptObject(this)) {
        if (hooks.dispatchScriptEvent)
            hooks.dispatchScriptEvent(this, "change", "[textChangeEvent]");
    } else if (hooks.queueLegacyNotification) {
        hooks.queueLegacyNotification(this, "onChanged", TextFieldHooks::kChangedKind);
    }
    // repositionImages sets x for each image; placeTrailingImages then works out y again for those
    // below the text, so it runs second.
    repositionImages();
    placeTrailingImages();
    if (m_node)
        m_node->invalidate();
    if (autoSize)
        boundsChanged = true;
}

// Takes over the request: it is either queued or deleted, so the caller must not use it
// afterwards. A null request ends in delete, which does nothing.
void RichEdit::loadDeferredImage(URLRequest* request)
{
    CorePlayer* player = request ? request->player() : nullptr;
    if (player && !player->isShuttingDown() && !player->isClosing())
        player->queueURLRequest(request);
    else
        delete request;
}

// Removes the images anchored in [begin, end) and moves later ones back with the text. For 5 to 8,
// an image at 6 goes, one at 8 becomes 5 and one at 10 becomes 7. The text is not laid out again
// here.
void RichEdit::removeImagesInRange(int64_t begin, int64_t end)
{
    InlineImageHost* host = InlineImageHost::host();
    ImageTag** link = &images;
    while (ImageTag* image = *link) {
        if (image->charIndex >= begin && image->charIndex < end) {
            *link = image->next;
            if (host) {
                // If the host holds only the mask any more, the mask is passed in the clip's
                // place.
                SObject* clip = host->holds(*this, image->clip) ? image->clip : nullptr;
                SObject* mask = host->holds(*this, image->mask) ? image->mask : nullptr;
                if (clip || mask)
                    host->remove(*this, clip ? clip : mask, clip ? mask : nullptr);
            }
            delete image;
            continue;
        }
        if (image->charIndex >= end)
            image->charIndex -= int32_t(end - begin);
        link = &image->next;
    }
}
