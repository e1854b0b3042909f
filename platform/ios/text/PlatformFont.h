// platform/ios/text/PlatformFont.h
//
// PlatformFont: the platform's EFont. Besides the names it keeps the
// device face opened for them (made on first use by the text renderer) and
// the version the face was opened for; every change of names drops the
// face so that it is looked up again.
#pragma once

#include <memory>

#include "platform/ios/text/DeviceFontFace.h"
#include "text/classic/EFont.h"

class PlatformFont final : public EFont {
public:
    explicit PlatformFont(ECharFormat* owner)
        : EFont(owner)
    {
    }

    void setFace(const char* name, int version) override
    {
        refresh();
        setFaceName(name, version);
    }
    void copyFrom(const EFont& other) override
    {
        copyNames(other);
        refresh();
    }
    void refresh() override
    {
        m_face.reset();
        m_faceVersion = 0;
    }

    // The face for the names in force at version, in the given style:
    // "Helvetica" when the named face cannot be opened; null when neither.
    DeviceFontFace* face(int version, bool bold, bool italic);

private:
    std::unique_ptr<DeviceFontFace> m_face;
    int32_t m_faceVersion = 0;
    bool m_faceBold = false;
    bool m_faceItalic = false;
};
