// platform/ios/CTAppDescriptor.h
//
// CTAppDescriptor: the application descriptor. It holds two things:
//  - the XML descriptor as a tree of elements, each with its name, its text,
//    its attributes and its children in document order. The shell builds it
//    from the descriptor file; the player reads settings from it
//    ("initialWindow" / "renderMode", "depthAndStencil", the application's
//    "name").
//  - the bundle's settings by key, as its Info.plist has them (the bundle
//    reader fills in keys the plist lacks from the XML descriptor), read
//    through the properties below.
//
// Each property reads its key at most once: the first read fills a cache
// that nothing clears. A missing key takes the default descriptor's value,
// except for the properties that say otherwise. An integer setting of -1
// is no cached value, so such a key is read again (to the same value).
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CTAppDescriptor {
public:
    struct Element {
        std::string name;
        std::string text;
        std::vector<Element> children;
        // In document order; a name written twice keeps both.
        std::vector<std::pair<std::string, std::string>> attributes;

        // The first child named name, or null.
        const Element* child(const char* childName) const;
        // The value of the first attribute named name, or null.
        const std::string* attribute(const char* attributeName) const;
        // The element a path of child names ("a/b") names; this for "".
        const Element* at(const std::string& path) const;
        // Appends a child and answers it.
        Element& add(const char* childName, const char* childText = "");
    };

    // One setting as the plist stores it: a string, a boolean (<true/>,
    // <false/>), an integer or an array of strings.
    struct Value {
        enum class Kind { Text, Bool, Integer, Array };
        Kind kind = Kind::Text;
        std::string text;
        int64_t number = 0;
        std::vector<std::string> items;

        static Value ofText(std::string text);
        // As a string answers to boolValue: leading space, then "Y", "y",
        // "T", "t" or a digit other than 0 after optional sign and zeros.
        bool boolValue() const;
        // The leading decimal number, held to int32's range; 0 without one.
        int32_t intValue() const;
    };

    // Which property reads which key: one row of CTAppDescriptorKeys.inc.
    enum class Key {
#define DESCRIPTOR_KEY(property, key, kind, hasDefault, defaultText, defaultNumber, xmlPath) property,
#include "platform/ios/CTAppDescriptorKeys.inc"
#undef DESCRIPTOR_KEY
        Count
    };
    struct KeyInfo {
        const char* property;
        const char* key;
        Value::Kind kind;
        bool hasDefault;
        const char* defaultText;
        int32_t defaultNumber;
        const char* xmlPath;
    };
    static const KeyInfo& keyInfo(Key key);
    static constexpr size_t kKeyCount = size_t(Key::Count);

    CTAppDescriptor();
    CTAppDescriptor(const CTAppDescriptor& other);
    CTAppDescriptor& operator=(const CTAppDescriptor& other);
    CTAppDescriptor(CTAppDescriptor&& other) noexcept;
    CTAppDescriptor& operator=(CTAppDescriptor&& other) noexcept;

    // The descriptor the shell made active before the player was made, with
    // its tree. Null until then; the caller keeps it alive.
    static const CTAppDescriptor* active();
    static void setActive(CTAppDescriptor* descriptor);
    // The descriptor everybody reads properties from: the active one, else
    // a process-wide one without settings (every property its default).
    static CTAppDescriptor& activeDescriptor();
    // The process-wide defaults, made on first use for the bundle last set
    // (the default content is "<bundle folder's name>/<executable>.qmv").
    static const CTAppDescriptor& defaultDescriptor();
    static void setBundle(const std::string& bundlePath, const std::string& executableName);
    // Defaults for a bundle folder and executable name.
    static CTAppDescriptor makeDefault(const std::string& bundlePath, const std::string& executableName);
    // Which descriptor a missing key falls back to; the process's defaults
    // unless set (the caller keeps it alive).
    void setDefaults(const CTAppDescriptor* defaults)
    {
        m_defaults = defaults;
    }

    // The root element ("application"), null when the descriptor has none.
    const Element* root() const
    {
        return m_hasRoot ? &m_root : nullptr;
    }
    Element& makeRoot(const char* name);

    // The bundle's settings by key; a later set of a key replaces it. A key
    // the settings lack is taken from the element tree as the table maps it.
    void setValue(const std::string& key, Value value);
    const Value* value(const std::string& key) const;
    bool hasValue(const std::string& key) const
    {
        return value(key) != nullptr;
    }

    // Read-only properties.
    std::string initialWindowContent() const
    {
        return text(Key::initialWindowContent);
    }
    std::string initialWindowTitle() const
    {
        return text(Key::initialWindowTitle);
    }
    std::string version() const
    {
        return text(Key::version);
    }
    std::string namespaceURI() const
    {
        return text(Key::namespaceURI);
    }
    std::string appID() const
    {
        return text(Key::appID);
    }
    // "cpu" on a machine the forced-CPU list names, else the setting.
    std::string renderMode() const;
    std::optional<std::string> forceRenderModeCPUDevices() const
    {
        return optionalText(Key::forceRenderModeCPUDevices);
    }
    std::string softKeyboardBehavior() const
    {
        return text(Key::softKeyboardBehavior);
    }
    std::string displayMode() const
    {
        return text(Key::displayMode);
    }
    std::optional<std::string> displayModeExcludedDevices() const
    {
        return optionalText(Key::displayModeExcludedDevices);
    }
    std::optional<std::string> debugHost() const
    {
        return optionalText(Key::debugHost);
    }
    bool debugMode() const
    {
        return flag(Key::debugMode);
    }
    int32_t incomingDebugPort() const
    {
        return number(Key::incomingDebugPort);
    }
    bool enablePingback() const
    {
        return flag(Key::enablePingback);
    }
    bool pushNotificationEnabled() const
    {
        return flag(Key::pushNotificationEnabled);
    }
    bool autoOrients() const
    {
        return flag(Key::autoOrients);
    }
    bool wantsLandscape() const
    {
        return optionalText(Key::aspectRatio) == "landscape";
    }
    bool wantsPortrait() const
    {
        return optionalText(Key::aspectRatio) == "portrait";
    }
    bool hasDefaultOrientation() const
    {
        return hasValue(keyInfo(Key::defaultOrientation).key);
    }
    bool wantsFullScreen() const
    {
        return flag(Key::wantsFullScreen);
    }
    bool exitsOnSuspend() const
    {
        return flag(Key::exitsOnSuspend);
    }
    // The modes the application declares it runs on in the background in
    // ("audio", "location", ...): the entries of the bundle's array, in
    // order; none without one.
    std::vector<std::string> backgroundModes() const;
    bool resolveURLAgainstRootQMV() const
    {
        return flag(Key::resolveURLAgainstRootQMV);
    }
    int32_t maxQMVMajorVersion() const
    {
        return number(Key::maxQMVMajorVersion);
    }
    bool wantsTextureUploadTracking() const
    {
        return flag(Key::wantsTextureUploadTracking);
    }
    // Nil (not an empty list) without the key.
    std::optional<std::vector<std::string>> extensions() const;
    // The device's model is a tablet's.
    static bool isPadDevice();
    bool initialWindowVisible() const
    {
        return m_initialWindowVisible;
    }

    // Read-write: how the application was opened.
    std::optional<std::vector<std::string>> args() const;
    void setArgs(std::optional<std::vector<std::string>> args);
    std::optional<std::string> urlToOpen() const;
    void setUrlToOpen(std::optional<std::string> url);
    std::optional<std::string> sourceApp() const;
    void setSourceApp(std::optional<std::string> app);
    std::optional<std::string> annotation() const;
    void setAnnotation(std::optional<std::string> annotation);
    std::optional<std::map<std::string, std::string>> notificationPayload() const;
    void setNotificationPayload(std::optional<std::map<std::string, std::string>> payload);
    bool landscapeImageAbsent() const
    {
        return m_landscapeImageAbsent;
    }
    void setLandscapeImageAbsent(bool absent)
    {
        m_landscapeImageAbsent = absent;
    }

    // Whether an entry of a space-separated device list names machine: one
    // with a comma only the identical identifier, another every identifier
    // that begins with it.
    static bool deviceListNames(const std::string& list, const std::string& machine);

private:
    const CTAppDescriptor& defaults() const;
    std::string text(Key key) const;
    std::optional<std::string> optionalText(Key key) const;
    bool flag(Key key) const;
    int32_t number(Key key) const;
    void copyFrom(const CTAppDescriptor& other);
    std::optional<Value> mappedValue(const std::string& key) const;

    Element m_root;
    bool m_hasRoot = false;
    mutable std::map<std::string, Value> m_values;
    const CTAppDescriptor* m_defaults = nullptr;
    // A default descriptor answers a missing key with the table's default.
    bool m_isDefault = false;

    // Caches by key; an object cache starts empty, a number one at -1.
    mutable std::mutex m_mutex;
    mutable std::optional<std::string> m_textCache[kKeyCount];
    mutable int32_t m_numberCache[kKeyCount];
    mutable std::optional<std::vector<std::string>> m_extensionsCache;
    mutable bool m_renderModeChecked = false;

    std::optional<std::vector<std::string>> m_args;
    std::optional<std::string> m_urlToOpen;
    std::optional<std::string> m_sourceApp;
    std::optional<std::string> m_annotation;
    std::optional<std::map<std::string, std::string>> m_notificationPayload;
    bool m_landscapeImageAbsent = false;
    bool m_initialWindowVisible = false;
};
