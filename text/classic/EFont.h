// text/classic/EFont.h
//
// EFont: the font handle a character format owns. The base keeps the face
// names (faceName in the system code page for movies up to version 5,
// faceNameUtf8 from version 6); the platform subclass adds the platform
// font it opens for them and drops it on refresh.
//
// Fonts are made through create(), which asks the factory the platform's
// text renderer registers; without one a font keeps its names only.
#pragma once

#include "player/core/base/VexaString.h"

struct ECharFormat;

class EFont {
public:
    using Factory = EFont* (*)(ECharFormat* owner);
    static void setFactory(Factory factory);
    static EFont* create(ECharFormat* owner);

    // Destroys the font (through its deleting destructor).
    void release() { delete this; }
    virtual ~EFont() = default;
    EFont(const EFont&) = delete;
    EFont& operator=(const EFont&) = delete;

    virtual void setFace(const char* name, int version) = 0;
    virtual void copyFrom(const EFont& other) = 0;
    // Drops any cached platform font, so that it is looked up again.
    virtual void refresh() = 0;

    // Both names emptied; name goes to faceName for version 5 and below,
    // else to faceNameUtf8, cut to 127 bytes.
    void setFaceName(const char* name, int version);
    void copyNames(const EFont& other);
    bool namesEqual(const EFont& other) const;

    ECharFormat* owner() const { return m_owner; }
    // The name in force for version.
    const VexaString& faceFor(int version) const { return version <= 5 ? faceName : faceNameUtf8; }

    VexaString faceName { "" };
    VexaString faceNameUtf8 { "" };

protected:
    explicit EFont(ECharFormat* owner)
        : m_owner(owner)
    {
    }

private:
    ECharFormat* m_owner;
};
