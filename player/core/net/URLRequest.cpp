// player/core/net/URLRequest.cpp: the request record.
#include "player/core/net/URLRequest.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/VexaString.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/gc/SystemAlloc.h"

#include <cstring>

// Builds, changes, copies and frees a request record that owns its texts and holds a counted
// reference to its target object. Text setters go through one helper that swaps an owned copy in,
// while a byte body shares the data field and brings its own length. The constructor needs a live
// player, because it takes the collector from it to root the block of collected pointers.
URLRequest::URLRequest(CorePlayer* player)
    : m_player(player)
    , m_root(std::make_unique<VHgc::GCRoot>(player->gc(), &m_refs, sizeof m_refs))
{
    privileged = player->isPrivilegedContext(nullptr);
}

URLRequest::~URLRequest()
{
    replaceText(m_url, nullptr);
    replaceText(m_target, nullptr);
    replaceText(m_data, nullptr);
    replaceText(m_headers, nullptr);
    VHgc::RCObject::releaseField(&m_refs.targetObject);
}

void URLRequest::replaceText(char*& field, const char* text)
{
    // The copy is made before the old text is freed, so a setter may be given the field's own
    // current text.
    char* copy = text ? VexaString::duplicateCString(text) : nullptr;
    VHgc::systemFree(field);
    field = copy;
}

void URLRequest::setUrl(const char* text)
{
    replaceText(m_url, text);
}

void URLRequest::setTarget(const char* text)
{
    replaceText(m_target, text);
}

void URLRequest::setData(const char* text)
{
    replaceText(m_data, text);
    m_dataLength = m_data ? std::strlen(m_data) : 0;
}

void URLRequest::setBody(const uint8_t* bytes, size_t length)
{
    // One extra byte holds the closing NUL. The old body is freed only after the copy, so bytes
    // may point into it. If allocation yields null, the request is left with no data and length 0.
    auto* copy = static_cast<char*>(VHgc::systemAlloc(length + 1));
    if (copy) {
        if (length)
            std::memcpy(copy, bytes, length);
        copy[length] = '\0';
    }
    VHgc::systemFree(m_data);
    m_data = copy;
    m_dataLength = copy ? length : 0;
}

void URLRequest::setHeaders(const char* text)
{
    replaceText(m_headers, text);
}

void URLRequest::setTargetObject(LegacyScriptObject* object)
{
    // Counting up before the release keeps the object alive when the same one is set again.
    if (object)
        object->incrementRef();
    VHgc::RCObject::releaseField(&m_refs.targetObject);
    m_refs.targetObject = object;
}

URLRequest* URLRequest::copy() const
{
    auto* made = new URLRequest(m_player);
    made->setUrl(m_url);
    made->setTarget(m_target);
    // setBody keeps the stored length; setData would measure with strlen and cut a body at its
    // first NUL.
    if (m_data)
        made->setBody(reinterpret_cast<const uint8_t*>(m_data), m_dataLength);
    made->setHeaders(m_headers);
    made->setTargetObject(m_refs.targetObject);
    made->m_refs.securityContext = m_refs.securityContext;
    made->m_refs.checkContext = m_refs.checkContext;
    made->m_refs.originClip = m_refs.originClip;
    made->m_refs.originMovie = m_refs.originMovie;
    made->method = method;
    made->flags = flags;
    made->loadListener = loadListener;
    made->userInitiated = userInitiated;
    // Replaces the value that the constructor just worked out, so the copy keeps the source's
    // privilege.
    made->privileged = privileged;
    made->hostCommand = hostCommand;
    made->soundLoadId = soundLoadId;
    return made;
}
