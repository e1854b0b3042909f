// media/stream/netstream/NetStreamDisplay.cpp: the stream's pictures on the
// Videos that show it. Each shown picture is converted into the node's own
// 32-bit bitmap, sized to the picture; the node's character stretches it
// over the Video's rectangle when it draws.
#include "media/stream/netstream/NetStreamDisplays.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "render/bitmap/core/SBitmapCore.h"
#include "runtime/gc/GC.h"
#include "runtime/gc/GCWeakRef.h"

#include <algorithm>

namespace {

// Pictures larger than this in either dimension are not drawn.
constexpr int32_t kLargestSide = 32766;

} // namespace

// Registers a Video with the stream. A null argument or a display already in the list changes
// nothing, so a display has at most one entry. The closing draw puts the current picture, if there
// is one, on the new Video at once instead of at the next frame.
void NetStream::attachDisplay(void* display, DisplayNodeOf nodeOf)
{
    if (!display || !nodeOf)
        return;
    // The list is made on the first attach, since it needs the collector that manages the display
    // to register itself as a root.
    if (!m_displays)
        m_displays = std::make_unique<StreamDisplays>(VHgc::GC::getGC(display));
    auto& entries = m_displays->entries;
    for (const StreamDisplays::Entry& entry : entries)
        if (entry.ref && entry.ref->peek() == display)
            return;
    // New entries go in front, so walks meet the latest attached display first.
    entries.insert(entries.begin(), { VHgc::GC::getWeakRef(display), nodeOf });
    // The insert may have moved the vector's storage. The root must cover the new block before the
    // collector scans again, or the weak references in it would go unseen.
    m_displays->changed();
    setDisplayAttached(true, true);
    drawCurrentFrame();
}

// Shares the list with the Videos, but the entry has a null nodeOf. Code that looks for a node
// therefore passes over it, and drawCurrentFrame hands it pixels instead.
void NetStream::attachPictureSink(void* display, PictureSink sink)
{
    if (!display || !sink)
        return;
    if (!m_displays)
        m_displays = std::make_unique<StreamDisplays>(VHgc::GC::getGC(display));
    auto& entries = m_displays->entries;
    for (const StreamDisplays::Entry& entry : entries)
        if (entry.ref && entry.ref->peek() == display)
            return;
    entries.insert(entries.begin(), { VHgc::GC::getWeakRef(display), nullptr, sink });
    m_displays->changed();
    setDisplayAttached(true, true);
    drawCurrentFrame();
}

void NetStream::detachDisplay(const void* display)
{
    if (!m_displays)
        return;
    auto& entries = m_displays->entries;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (!it->ref || it->ref->peek() != display)
            continue;
        // The Video shows nothing of this stream from now on.
        if (SObject* node = it->nodeOf ? it->nodeOf(display) : nullptr) {
            if (SBitmapCore* core = node->videoCoreIfAny())
                core->releasePixels(true);
            node->invalidate();
        }
        entries.erase(it);
        // The entries behind the erased one moved down and the list is shorter, so the root is set
        // again. The loop must then end, because the erase invalidated its iterator.
        m_displays->changed();
        break;
    }
    if (entries.empty())
        setDisplayAttached(false, false);
}

// Counts sinks as well as Videos, but only those still alive. Entries of collected displays can
// stay in the list until drawCurrentFrame prunes them, so this can be less than the list's size.
int32_t NetStream::displayCount() const
{
    if (!m_displays)
        return 0;
    int32_t count = 0;
    for (const StreamDisplays::Entry& entry : m_displays->entries)
        if (entry.ref && entry.ref->peek())
            ++count;
    return count;
}

// Every Video is marked for redrawing even when there is no current picture, in which case the
// draw at the end does nothing.
void NetStream::regiveDisplays()
{
    if (!m_displays)
        return;
    for (const StreamDisplays::Entry& entry : m_displays->entries)
        if (void* display = entry.ref ? entry.ref->get() : nullptr)
            if (SObject* node = entry.nodeOf ? entry.nodeOf(display) : nullptr)
                node->invalidate();
    drawCurrentFrame();
}

// Drops the pixels but keeps the displays attached, so a later picture is drawn on them again.
// Sinks have no node and are not told.
void NetStream::clearDisplayedPictures()
{
    if (!m_displays)
        return;
    for (const StreamDisplays::Entry& entry : m_displays->entries)
        if (void* display = entry.ref ? entry.ref->get() : nullptr)
            if (SObject* node = entry.nodeOf ? entry.nodeOf(display) : nullptr) {
                if (SBitmapCore* core = node->videoCoreIfAny())
                    core->releasePixels(true);
                node->invalidate();
            }
}

// A picture sink (a video texture) has no node: only Videos count.
SObject* NetStream::attachedVideoNode() const
{
    if (!m_displays)
        return nullptr;
    // With several Videos attached, the one attached last wins, provided its node can be found.
    for (const StreamDisplays::Entry& entry : m_displays->entries)
        if (const void* display = entry.ref ? entry.ref->peek() : nullptr)
            if (SObject* node = entry.nodeOf ? entry.nodeOf(display) : nullptr)
                return node;
    return nullptr;
}

// Returns true if the picture reached at least one display. Sinks share a single conversion, while
// each Video gets its own into its node's bitmap.
bool NetStream::drawCurrentFrame()
{
    if (!m_displays || !m_currentFrame.planarImage)
        return false;
    auto& entries = m_displays->entries;
    // Videos the collector took drop out.
    const size_t before = entries.size();
    // After this no entry has a null ref, which the walk below relies on when it calls get()
    // unchecked.
    std::erase_if(
        entries, [](const StreamDisplays::Entry& entry) { return !entry.ref || !entry.ref->get(); });
    if (entries.size() != before)
        m_displays->changed();
    const PlanarImage& image = *m_currentFrame.planarImage;
    const int32_t width = image.width;
    const int32_t height = image.height;
    // The conversion needs all three planes. The size limit also keeps the arithmetic below in
    // range: a row of 32766 pixels is 131064 bytes.
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide || !image.planes[0]
        || !image.planes[1] || !image.planes[2])
        return false;
    CodecPicture picture;
    picture.y = image.planes[0];
    picture.u = image.planes[1];
    picture.v = image.planes[2];
    picture.lumaStride = image.pitches[0];
    picture.chromaStride = image.pitches[1];
    picture.width = width;
    picture.height = height;
    YUVPlanes& planes = m_displays->planes;
    planes.borrow(picture, width, height);
    // The chroma planes share one stride in a codec picture; a decoder
    // that gives V another keeps it.
    planes.pitches[2] = image.pitches[2];
    planes.setColorSpace(m_currentFrame.colourSpace, m_currentFrame.fullRange);
    bool drawn = false;
    bool converted = false;
    // A listener a sink runs may detach displays: walk a copy.
    const std::vector<StreamDisplays::Entry> walked = entries;
    for (const StreamDisplays::Entry& entry : walked) {
        if (entry.sink) {
            std::vector<uint32_t>& pixels = m_displays->sinkPixels;
            if (!converted) {
                pixels.assign(size_t(width) * size_t(height), 0);
                converted = planes.convertToArgb(pixels.data(), width);
                if (!converted)
                    continue;
            }
            // The matrices 0 to 3 are the index's own; full range adds 16.
            const int32_t matrix = m_currentFrame.colourSpace;
            // Matrix 1 in full range gives 17. A matrix outside 0 to 3 becomes 5, or 21 in full
            // range.
            const int32_t space
                = (matrix >= 0 && matrix <= 3 ? matrix : 5) + (m_currentFrame.fullRange ? 16 : 0);
            if (void* display = entry.ref->get())
                entry.sink(display, reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width, height,
                    space);
            drawn = true;
            continue;
        }
        if (!entry.nodeOf)
            continue;
        SObject* node = entry.nodeOf(entry.ref->get());
        const CharacterDefinition* character = node ? node->character() : nullptr;
        if (!character || character->kind != CharacterDefinition::kVideo)
            continue;
        SBitmapCore* core = node->videoCore();
        // While size and format stay the same, the bitmap is reused and overwritten in place. A
        // change from 640x360 to 1280x720 makes it anew.
        if (core->getWidth() != width || core->getHeight() != height
            || core->format() != SBitmapCore::kFormat32 || !core->hasBits()) {
            // A new picture size: a bitmap of its own size, whose edges
            // are made again.
            node->freeEdges();
            core->releasePixels(true);
            if (!core->setup(SBitmapCore::kFormat32, width, height))
                continue;
            core->setDynamicFrame(true);
            core->setTransparent(false);
        }
        core->lockBits(true);
        uint8_t* pixels = core->getPixelBuffer();
        // The stride is passed in pixels, from the bitmap's own row length, which need not equal
        // the picture's width: 2560 bytes give 640.
        const bool into
            = pixels && planes.convertToArgb(reinterpret_cast<uint32_t*>(pixels), core->rowBytes() / 4);
        // Unlocked before the result is looked at, so a failed conversion doesn't leave the bitmap
        // locked.
        core->unlockBits();
        if (!into)
            continue;
        node->invalidate();
        drawn = true;
    }
    return drawn;
}
