// platform/api/CTExtensionDescriptor.h
//
// CTExtensionDescriptor: a native extension's descriptor file
// ("META-INF/ZNE/extension.xml" in its package) read into what the launch
// needs: the extension's id and, per "platform" element in document order,
// its name, native library, initializer and finalizer names and kind of
// deployment. Elements are matched by local name at any depth:
//   <extension xmlns="...">     namespaceURI
//     <id>...</id>              extensionId (also versionNumber)
//     <platforms>               a new, empty platform list
//       <platform name="iPhone-ARM">
//         <applicationDeployment> or <deviceDeployment>
//         <nativeLibrary/> <initializer/> <finalizer/>
// The text of an element is taken as it stands, untrimmed; text between
// elements is ignored. A platform is listed at its end tag, and only inside
// a "platforms" element.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct CTExtensionPlatform {
    std::string platformName;
    std::optional<std::string> nativeLibrary;
    std::optional<std::string> initializerName;
    std::optional<std::string> finalizerName;
    bool extIsAppDeployed = false;
};

class CTExtensionDescriptor {
public:
    // Larger descriptors are refused: a real one is a few hundred bytes.
    static constexpr size_t kMaxBytes = size_t(1) << 20;

    // The descriptor in the file at path; nothing when it cannot be read or
    // is not well-formed XML.
    static std::optional<CTExtensionDescriptor> initWithContentsOfFile(const std::string& path);
    // The descriptor in length bytes of UTF-8 text; nothing when they are
    // not well-formed XML.
    static std::optional<CTExtensionDescriptor> parse(const char* text, size_t length);

    const std::string& namespaceURI() const { return m_namespaceURI; }
    const std::string& extensionId() const { return m_extensionId; }
    const std::string& versionNumber() const { return m_versionNumber; }
    const std::vector<CTExtensionPlatform>& platformInfoArray() const { return m_platforms; }

private:
    friend class CTExtensionDescriptorReader;

    std::string m_namespaceURI;
    std::string m_extensionId;
    std::string m_versionNumber;
    std::vector<CTExtensionPlatform> m_platforms;
};
