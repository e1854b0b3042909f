// platform/ios/text/PlatformFont.cpp
#include "platform/ios/text/PlatformFont.h"

namespace {
constexpr const char* kFallbackFace = "Helvetica";
}

// Keeps one face, keyed by version and both styles, so a change of any of them reopens it. A
// failed open leaves no face, and the next call tries again.
DeviceFontFace* PlatformFont::face(int version, bool bold, bool italic)
{
    if (m_face && m_faceVersion == version && m_faceBold == bold && m_faceItalic == italic)
        return m_face.get();
    m_face.reset(openDeviceFontFace(faceFor(version).c_str(), bold, italic));
    if (!m_face)
        m_face.reset(openDeviceFontFace(kFallbackFace, bold, italic));
    m_faceVersion = version;
    m_faceBold = bold;
    m_faceItalic = italic;
    return m_face.get();
}
