// platform/ios/CTAppDescriptor.cpp
#include "platform/ios/CTAppDescriptor.h"

#include "platform/ios/PlatformCapabilities.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>

namespace ctappdescriptor {

const CTAppDescriptor::KeyInfo kKeys[] = {
#define DESCRIPTOR_KEY(property, key, kind, hasDefault, defaultText, defaultNumber, xmlPath)                 \
    { #property, key, CTAppDescriptor::Value::Kind::kind, hasDefault, defaultText, defaultNumber, xmlPath },
#include "platform/ios/CTAppDescriptorKeys.inc"
#undef DESCRIPTOR_KEY
};

CTAppDescriptor* g_active = nullptr;
std::mutex g_bundleLock;
std::string g_bundlePath;
std::string g_executableName;

} // namespace ctappdescriptor

const CTAppDescriptor::Element* CTAppDescriptor::Element::child(const char* childName) const
{
    if (!childName)
        return nullptr;
    for (const Element& element : children)
        if (element.name == childName)
            return &element;
    return nullptr;
}

const std::string* CTAppDescriptor::Element::attribute(const char* attributeName) const
{
    if (!attributeName)
        return nullptr;
    for (const auto& [name, value] : attributes)
        if (name == attributeName)
            return &value;
    return nullptr;
}

CTAppDescriptor::Element& CTAppDescriptor::Element::add(const char* childName, const char* childText)
{
    children.push_back(Element { childName, childText ? childText : "", {}, {} });
    return children.back();
}

CTAppDescriptor::Value CTAppDescriptor::Value::ofText(std::string text)
{
    Value value;
    value.text = std::move(text);
    return value;
}

bool CTAppDescriptor::Value::boolValue() const
{
    if (kind == Kind::Bool || kind == Kind::Integer)
        return number != 0;
    if (kind == Kind::Array)
        return false;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && std::strchr("YyTt", text[i]))
        return true;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    return i < text.size() && text[i] >= '1' && text[i] <= '9';
}

int32_t CTAppDescriptor::Value::intValue() const
{
    if (kind == Kind::Bool || kind == Kind::Integer)
        return int32_t(std::clamp<int64_t>(number, INT32_MIN, INT32_MAX));
    if (kind == Kind::Array)
        return 0;
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        n = std::min<int64_t>(n * 10 + (text[i] - '0'), int64_t(INT32_MAX) + 1);
    n = negative ? -n : n;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

const CTAppDescriptor::KeyInfo& CTAppDescriptor::keyInfo(Key key)
{
    return ctappdescriptor::kKeys[size_t(key)];
}

CTAppDescriptor::CTAppDescriptor()
{
    std::fill(std::begin(m_numberCache), std::end(m_numberCache), -1);
}

// The caches go along: what was read stays read.
void CTAppDescriptor::copyFrom(const CTAppDescriptor& other)
{
    std::lock_guard lock(other.m_mutex);
    m_root = other.m_root;
    m_hasRoot = other.m_hasRoot;
    m_values = other.m_values;
    m_defaults = other.m_defaults;
    m_isDefault = other.m_isDefault;
    std::copy(std::begin(other.m_textCache), std::end(other.m_textCache), std::begin(m_textCache));
    std::copy(std::begin(other.m_numberCache), std::end(other.m_numberCache), std::begin(m_numberCache));
    m_extensionsCache = other.m_extensionsCache;
    m_renderModeChecked = other.m_renderModeChecked;
    m_args = other.m_args;
    m_urlToOpen = other.m_urlToOpen;
    m_sourceApp = other.m_sourceApp;
    m_annotation = other.m_annotation;
    m_notificationPayload = other.m_notificationPayload;
    m_landscapeImageAbsent = other.m_landscapeImageAbsent;
    m_initialWindowVisible = other.m_initialWindowVisible;
}

CTAppDescriptor::CTAppDescriptor(const CTAppDescriptor& other)
{
    copyFrom(other);
}

CTAppDescriptor& CTAppDescriptor::operator=(const CTAppDescriptor& other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

CTAppDescriptor::CTAppDescriptor(CTAppDescriptor&& other) noexcept
{
    copyFrom(other);
}

CTAppDescriptor& CTAppDescriptor::operator=(CTAppDescriptor&& other) noexcept
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

CTAppDescriptor::Element& CTAppDescriptor::makeRoot(const char* name)
{
    m_root = Element { name, "", {}, {} };
    m_hasRoot = true;
    return m_root;
}

const CTAppDescriptor* CTAppDescriptor::active()
{
    return ctappdescriptor::g_active;
}

void CTAppDescriptor::setActive(CTAppDescriptor* descriptor)
{
    ctappdescriptor::g_active = descriptor;
}

CTAppDescriptor& CTAppDescriptor::activeDescriptor()
{
    if (ctappdescriptor::g_active)
        return *ctappdescriptor::g_active;
    // Never released: a property read at exit still finds it.
    static CTAppDescriptor* const empty = new CTAppDescriptor();
    return *empty;
}

CTAppDescriptor CTAppDescriptor::makeDefault(const std::string& bundlePath, const std::string& executableName)
{
    CTAppDescriptor made;
    made.m_isDefault = true;
    const std::string folder = std::filesystem::path(bundlePath).filename().string();
    made.setValue(
        keyInfo(Key::initialWindowContent).key, Value::ofText(folder + "/" + executableName + ".qmv"));
    return made;
}

void CTAppDescriptor::setBundle(const std::string& bundlePath, const std::string& executableName)
{
    std::lock_guard lock(ctappdescriptor::g_bundleLock);
    ctappdescriptor::g_bundlePath = bundlePath;
    ctappdescriptor::g_executableName = executableName;
}

const CTAppDescriptor& CTAppDescriptor::defaultDescriptor()
{
    static const CTAppDescriptor* const made = [] {
        std::lock_guard lock(ctappdescriptor::g_bundleLock);
        return new CTAppDescriptor(
            makeDefault(ctappdescriptor::g_bundlePath, ctappdescriptor::g_executableName));
    }();
    return *made;
}

const CTAppDescriptor& CTAppDescriptor::defaults() const
{
    return m_defaults ? *m_defaults : defaultDescriptor();
}

void CTAppDescriptor::setValue(const std::string& key, Value value)
{
    std::lock_guard lock(m_mutex);
    m_values[key] = std::move(value);
}

const CTAppDescriptor::Element* CTAppDescriptor::Element::at(const std::string& path) const
{
    const Element* found = this;
    size_t start = 0;
    while (found && start < path.size()) {
        const size_t slash = std::min(path.find('/', start), path.size());
        found = found->child(path.substr(start, slash - start).c_str());
        start = slash + 1;
    }
    return found;
}

std::optional<CTAppDescriptor::Value> CTAppDescriptor::mappedValue(const std::string& key) const
{
    if (!m_hasRoot)
        return std::nullopt;
    const KeyInfo* info = nullptr;
    for (const KeyInfo& row : ctappdescriptor::kKeys)
        if (key == row.key)
            info = &row;
    if (!info || !*info->xmlPath)
        return std::nullopt;
    std::string path = info->xmlPath;
    if (path.back() == '*') {
        // Every element of that name under its parent, as a list.
        path.pop_back();
        const size_t slash = path.rfind('/');
        const Element* parent = m_root.at(slash == std::string::npos ? "" : path.substr(0, slash));
        const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (!parent || !parent->child(name.c_str()))
            return std::nullopt;
        Value list;
        list.kind = Value::Kind::Array;
        for (const Element& item : parent->children)
            if (item.name == name)
                list.items.push_back(item.text);
        return list;
    }
    const size_t at = path.find('@');
    const Element* element = m_root.at(path.substr(0, at));
    if (!element)
        return std::nullopt;
    const std::string* found
        = at == std::string::npos ? &element->text : element->attribute(path.substr(at + 1).c_str());
    return found ? std::optional<Value>(Value::ofText(*found)) : std::nullopt;
}

const CTAppDescriptor::Value* CTAppDescriptor::value(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_values.find(key);
    // A key the settings lack is the descriptor's, as the packager maps it.
    if (found == m_values.end()) {
        std::optional<Value> mapped = mappedValue(key);
        if (!mapped)
            return nullptr;
        found = m_values.emplace(key, std::move(*mapped)).first;
    }
    // Values are never removed, so the pointer stays good.
    return &found->second;
}

std::optional<std::string> CTAppDescriptor::optionalText(Key key) const
{
    const KeyInfo& info = keyInfo(key);
    {
        std::lock_guard lock(m_mutex);
        if (m_textCache[size_t(key)])
            return m_textCache[size_t(key)];
    }
    std::optional<std::string> read;
    if (const Value* stored = value(info.key))
        read = stored->kind == Value::Kind::Text ? stored->text : std::string();
    else if (m_isDefault && info.hasDefault)
        read = std::string(info.defaultText);
    else if (!m_isDefault && info.hasDefault)
        read = defaults().optionalText(key);
    std::lock_guard lock(m_mutex);
    if (read)
        m_textCache[size_t(key)] = read;
    return read;
}

std::string CTAppDescriptor::text(Key key) const
{
    return optionalText(key).value_or(std::string());
}

int32_t CTAppDescriptor::number(Key key) const
{
    const KeyInfo& info = keyInfo(key);
    {
        std::lock_guard lock(m_mutex);
        if (m_numberCache[size_t(key)] != -1)
            return m_numberCache[size_t(key)];
    }
    int32_t read = 0;
    if (const Value* stored = value(info.key))
        read = info.kind == Value::Kind::Bool ? int32_t(stored->boolValue()) : stored->intValue();
    else if (m_isDefault)
        read = info.defaultNumber;
    else
        read = defaults().number(key);
    std::lock_guard lock(m_mutex);
    m_numberCache[size_t(key)] = read;
    return read;
}

bool CTAppDescriptor::flag(Key key) const
{
    return number(key) != 0;
}

bool CTAppDescriptor::deviceListNames(const std::string& list, const std::string& machine)
{
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string part = list.substr(start, end - start);
        if (!part.empty()) {
            const bool exact = part.find(',') != std::string::npos;
            if (exact ? machine == part : machine.rfind(part, 0) == 0)
                return true;
        }
        start = end + 1;
    }
    return false;
}

std::string CTAppDescriptor::renderMode() const
{
    std::string mode = text(Key::renderMode);
    {
        std::lock_guard lock(m_mutex);
        if (m_renderModeChecked)
            return *m_textCache[size_t(Key::renderMode)];
        m_renderModeChecked = true;
    }
    // The forced-CPU list is looked at once, and never for "cpu" itself.
    if (mode != "cpu") {
        if (const std::optional<std::string> forced = forceRenderModeCPUDevices();
            forced && deviceListNames(*forced, PlatformCapabilities::device().model)) {
            mode = "cpu";
            std::lock_guard lock(m_mutex);
            m_textCache[size_t(Key::renderMode)] = mode;
        }
    }
    return mode;
}

std::optional<std::vector<std::string>> CTAppDescriptor::extensions() const
{
    {
        std::lock_guard lock(m_mutex);
        if (m_extensionsCache)
            return m_extensionsCache;
    }
    const Value* stored = value(keyInfo(Key::extensions).key);
    if (!stored)
        return m_isDefault ? std::optional<std::vector<std::string>>(std::vector<std::string>())
                           : std::nullopt;
    std::lock_guard lock(m_mutex);
    m_extensionsCache
        = stored->kind == Value::Kind::Array ? stored->items : std::vector<std::string> { stored->text };
    return m_extensionsCache;
}

std::vector<std::string> CTAppDescriptor::backgroundModes() const
{
    const Value* stored = value(keyInfo(Key::backgroundModes).key);
    return stored && stored->kind == Value::Kind::Array ? stored->items : std::vector<std::string>();
}

bool CTAppDescriptor::isPadDevice()
{
    return PlatformCapabilities::isPad(PlatformCapabilities::device());
}

std::optional<std::vector<std::string>> CTAppDescriptor::args() const
{
    std::lock_guard lock(m_mutex);
    return m_args;
}

void CTAppDescriptor::setArgs(std::optional<std::vector<std::string>> args)
{
    std::lock_guard lock(m_mutex);
    m_args = std::move(args);
}

std::optional<std::string> CTAppDescriptor::urlToOpen() const
{
    std::lock_guard lock(m_mutex);
    return m_urlToOpen;
}

void CTAppDescriptor::setUrlToOpen(std::optional<std::string> url)
{
    std::lock_guard lock(m_mutex);
    m_urlToOpen = std::move(url);
}

std::optional<std::string> CTAppDescriptor::sourceApp() const
{
    std::lock_guard lock(m_mutex);
    return m_sourceApp;
}

void CTAppDescriptor::setSourceApp(std::optional<std::string> app)
{
    std::lock_guard lock(m_mutex);
    m_sourceApp = std::move(app);
}

std::optional<std::string> CTAppDescriptor::annotation() const
{
    std::lock_guard lock(m_mutex);
    return m_annotation;
}

void CTAppDescriptor::setAnnotation(std::optional<std::string> annotation)
{
    std::lock_guard lock(m_mutex);
    m_annotation = std::move(annotation);
}

std::optional<std::map<std::string, std::string>> CTAppDescriptor::notificationPayload() const
{
    std::lock_guard lock(m_mutex);
    return m_notificationPayload;
}

void CTAppDescriptor::setNotificationPayload(std::optional<std::map<std::string, std::string>> payload)
{
    std::lock_guard lock(m_mutex);
    m_notificationPayload = std::move(payload);
}
