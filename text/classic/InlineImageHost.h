// text/classic/InlineImageHost.h
//
// InlineImageHost: what a text field needs of the display list and the
// loaders to show its inline images: making the display object of an image
// (a library symbol or script class, or a holder that a file load fills),
// its clipping mask, moving and sizing it, and removing both. The field
// decides what to make and where it goes; the host does the making. The
// display list's and the loader's side register one host for the process
// (setHost); without one, images keep their place in the text and show
// nothing.
//
// A file load finishes later: the host then calls
// RichEdit::onImageLoaded with the holder clip (named by the image's id)
// and the content's size in pixels.
#pragma once

#include <cstdint>

class ImageTag;
class RichEdit;
class SObject;

class InlineImageHost {
public:
    virtual ~InlineImageHost() = default;

    // The display object of a symbol or class image (src names it), or
    // null when there is none by that name. A host whose making of it
    // failed on an error sets image.loadFromUrl: the image then loads src
    // as a file.
    virtual SObject* createFromLibrary(RichEdit& field, ImageTag& image) = 0;
    // Starts loading src into a new holder clip and gives the holder (or
    // null when no load can start).
    virtual SObject* loadFromUrl(RichEdit& field, const ImageTag& image) = 0;
    // The clip's instance name ("" when it has none).
    virtual const char* nameOf(SObject* clip) = 0;
    // Size and place in pixels of the field's local space.
    virtual void setSize(SObject* clip, int32_t width, int32_t height) = 0;
    virtual void getSize(SObject* clip, int32_t* width, int32_t* height) = 0;
    virtual void setX(SObject* clip, double x) = 0;
    virtual void setY(SObject* clip, double y) = 0;
    // Percent scales of a loaded clip whose tag gave both sizes.
    virtual void setScale(SObject* clip, double xScale, double yScale) = 0;
    // A mask of width × height twips set as clip's mask.
    virtual SObject* createMask(RichEdit& field, SObject* clip, int32_t width, int32_t height) = 0;
    // Takes clip (and its mask, when not null) out of the display list.
    virtual void remove(RichEdit& field, SObject* clip, SObject* mask) = 0;
    // Whether clip (an address the field kept, compared and never read) is
    // still where the host put it for field. The display list may since
    // have removed and freed it (script took it away, the timeline replaced
    // it): the field then leaves it alone.
    virtual bool holds(RichEdit& field, SObject* clip) { return clip != nullptr; }

    static InlineImageHost* host();
    static void setHost(InlineImageHost* host);
};
