// tools/debug/PlayerDebuggerControls.cpp: what a debugger host may do as a
// user at the player's menu (zoom, quality, play, loop, frames, variables,
// display properties, the focus object), the state masks of message 0 and
// the session's option table.
#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/input/View.h"
#include "player/movie/ScriptPlayer.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"
#include "runtime/gc/SystemAlloc.h"
#include "tools/debug/DebuggerCommandReader.h"
#include "tools/debug/PlayerDebugger.h"
#include "tools/debug/PlayerDebuggerAgent.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace debugcontrols {

// Zoom factors of the menu, 16.16 fixed point.
constexpr int32_t kZoomInFactor = 0x8000;
constexpr int32_t kZoomOutFactor = 0x20000;
constexpr int32_t kPropertyCount = 22;
// The main timeline's flag that keeps the 0x400 menu item off.
constexpr uint16_t kEndedFlag = 0x10;

bool sameText(const std::string& a, const char* b)
{
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && !b[i];
}

bool truthWord(const std::string& value)
{
    return sameText(value, "on") || sameText(value, "1") || sameText(value, "true");
}

// The legacy conversion of an option's value text to an integer.
int32_t optionInteger(CorePlayer* player, const std::string& value)
{
    if (!player)
        return int32_t(std::strtol(value.c_str(), nullptr, 10));
    ScriptAtom text;
    text.setString(player, value.c_str(), player->currentQMVVersion());
    const double number = player->convertToNumber(text, false);
    if (!std::isfinite(number))
        return 0;
    return int32_t(std::fmax(std::fmin(number, 2147483647.0), -2147483648.0));
}

std::string numberText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

const char* booleanText(bool value)
{
    return value ? "true" : "false";
}

uint64_t objectId(const void* pointer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

} // namespace debugcontrols

// --- Controls -----------------------------------------------------------------------

void PlayerDebugger::handleControlCommand(const char* text)
{
    using debugcontrols::sameText;
    if (!text)
        return;
    XMLParser parser;
    parser.setInput(text, 8, false, true, true);
    XMLTag tag;
    const XMLEntityTable& entities = XMLEntityTable::player();
    bool found = false;
    for (int status; (status = parser.getNext(tag, entities)) != kXMLEnd;) {
        if (status == kXMLToken && tag.type == kXMLElement && tag.text) {
            found = true;
            break;
        }
        if (status != kXMLToken)
            return; // not XML: nothing changes
    }
    if (!found)
        return;
    const std::string element = tag.text;
    if (sameText(element, "EXIT")) {
        disconnect(false, false);
        return;
    }
    if (!m_player)
        return;
    const auto attribute = [&tag](const char* name) -> const char* { return tag.getAttribute(name); };
    static const struct {
        const char* name;
        uint32_t code;
    } kPlainControls[] = {
        { "ZOOMIN", kCommandZoomIn },
        { "ZOOM100", kCommandZoom100 },
        { "ZOOMOUT", kCommandZoomOut },
        { "HOME", kCommandHome },
        { "FORWARD", kCommandForward },
        { "BACK", kCommandBack },
        { "REWIND", kCommandRewind },
    };
    for (const auto& control : kPlainControls)
        if (sameText(element, control.name)) {
            runControl(control.code);
            return;
        }
    if (sameText(element, "PRINT"))
        return;
    if (sameText(element, "TOGGLE")) {
        const char* id = attribute("ID");
        if (!id)
            return;
        if (sameText(id, "PLAY"))
            runControl(kCommandTogglePlay);
        else if (sameText(id, "LOOP"))
            runControl(kCommandToggleLoop);
        else if (sameText(id, "HIGHQUALITY"))
            toggleHighQuality();
        return;
    }
    if (sameText(element, "SETQUALITY")) {
        if (const char* value = attribute("VALUE"))
            runControl(kCommandSetQuality, value);
        return;
    }
    if (sameText(element, "SETPROPERTY")) {
        int32_t index = 0;
        const char* value = attribute("VALUE");
        const char* type = attribute("TYPE");
        if (tag.getAttributeInt("ID", &index) && value && type)
            setProperty(index, value, type);
        return;
    }
    if (sameText(element, "SETVARIABLE")) {
        int32_t object = 0;
        tag.getAttributeInt("OBJECT", &object);
        const char* name = attribute("NAME");
        const char* value = attribute("VALUE");
        const char* type = attribute("TYPE");
        if (name && value && type)
            setVariable(uint64_t(uint32_t(object)), name, value, type);
        return;
    }
    if (sameText(element, "SETFOCUS")) {
        int32_t object = 0;
        if (tag.getAttributeInt("OBJECT", &object))
            setFocus(uint64_t(uint32_t(object)));
    }
}

void PlayerDebugger::runControl(uint32_t code, const std::string& quality)
{
    if (!m_player)
        return;
    DisplayList* list = m_player->mainDisplayList();
    ScriptPlayer* timeline = m_player->rootMovie();
    switch (code) {
    case kCommandZoomIn:
    case kCommandZoomOut:
        if (list && list->rootMovie())
            View::zoomBy(*list,
                code == kCommandZoomIn ? debugcontrols::kZoomInFactor : debugcontrols::kZoomOutFactor,
                nullptr);
        return;
    case kCommandZoom100:
        if (!list)
            return;
        if (!(list->viewFlags & DisplayList::kFullView))
            list->viewFlags = (list->viewFlags & ~DisplayList::kScaleModeMask) | DisplayList::kNoScale;
        View::applyFullView(*list);
        return;
    case kCommandHome:
        if (list)
            View::showAll(*list);
        return;
    case kCommandSetQuality:
        m_player->setQualityByName(quality.c_str());
        return;
    case kCommandTogglePlay:
        if (!timeline)
            return;
        if (timeline->isPlaying())
            timeline->stop();
        else
            timeline->play();
        return;
    case kCommandToggleLoop:
        if (timeline)
            timeline->setFlag(ScriptThread::kLoop, !timeline->hasFlag(ScriptThread::kLoop));
        return;
    case kCommandRewind:
    case kCommandForward:
    case kCommandBack:
        if (!timeline)
            return;
        m_player->gotoRootFrame(code == kCommandRewind ? 0
                : code == kCommandForward              ? timeline->currentFrame() + 1
                                                       : timeline->currentFrame() - 1);
        return;
    default:
        return;
    }
}

void PlayerDebugger::toggleHighQuality()
{
    if (!m_player)
        return;
    m_player->setQuality(
        m_player->quality() == CorePlayer::kQualityHigh ? CorePlayer::kQualityLow : CorePlayer::kQualityHigh);
    m_player->setAutoQuality(false);
    m_player->resizeViewsForQuality();
}

void PlayerDebugger::playerState(uint32_t& enabled, uint32_t& checked) const
{
    enabled = checked = 0;
    ScriptPlayer* timeline = m_player ? m_player->rootMovie() : nullptr;
    DisplayList* list = m_player ? m_player->mainDisplayList() : nullptr;
    if (!timeline || !timeline->rootObject() || !list)
        return;
    const bool wholeStage = list->zoomRect.isEmpty();
    enabled = 0x107F;
    if (wholeStage)
        enabled &= ~0x2u;
    if (timeline->totalFrames() > 1)
        enabled |= 0x180;
    if (!(timeline->flags() & debugcontrols::kEndedFlag))
        enabled |= 0x400;
    if (timeline->currentFrame() > 0)
        enabled |= 0xA00;
    if (list->scaleMode() == DisplayList::kNoScale)
        checked |= 0x4;
    else if (wholeStage)
        checked |= 0x8;
    const int32_t level = m_player->quality() & 7;
    if (level <= 2)
        checked |= 0x10u << level;
    if (timeline->isPlaying())
        checked |= 0x80;
    if (timeline->hasFlag(ScriptThread::kLoop))
        checked |= 0x100;
}

void PlayerDebugger::sendState()
{
    if (!isSessionActive())
        return;
    uint32_t enabled, checked;
    playerState(enabled, checked);
    if (enabled == m_sentEnabled && checked == m_sentChecked)
        return;
    m_sentEnabled = enabled;
    m_sentChecked = checked;
    DebuggerMessage state(kMessageState);
    state.appendUInt32(enabled);
    state.appendUInt32(checked);
    send(state);
}

// --- The focus object and values ----------------------------------------------------

std::string PlayerDebugger::valueText(ScriptAtom value)
{
    const ScriptAtom seen = value.resolved();
    switch (debugTypeCode(seen)) {
    case 3:
        return seen.objectValue() ? std::to_string(debugcontrols::objectId(seen.objectValue()->debuggerId()))
                                  : std::string();
    case 4: {
        ScriptThread* thread = seen.toScriptThread();
        LegacyScriptObject* clip = thread && m_player ? m_player->clipScriptObject(thread) : nullptr;
        return clip ? std::to_string(debugcontrols::objectId(clip->debuggerId())) : std::string();
    }
    default:
        break;
    }
    if (!m_player)
        return std::string();
    char* text = m_player->valueToNewCString(seen);
    std::string result = text ? text : "";
    VHgc::systemFree(text);
    return result;
}

void PlayerDebugger::setFocus(uint64_t object)
{
    if (!m_player)
        return;
    m_focus = object;
    for (std::optional<std::string>& cached : m_focusTexts)
        cached.reset();
    sendFocusProperties();
}

void PlayerDebugger::sendFocusProperties()
{
    if (!isSessionActive() || !m_player || m_focus == 0)
        return;
    const auto found = m_reported.find(m_focus);
    LegacyScriptObject* object = found == m_reported.end() ? nullptr : found->second.object;
    if (!object || !object->getScriptThread())
        return;
    for (int32_t index = 0; index < debugcontrols::kPropertyCount; ++index) {
        ScriptAtom value;
        if (!m_player->getPropertyByIndex(object, index, &value))
            continue;
        std::optional<std::string>& cached = m_focusTexts[index];
        if (value.resolved().isUndefined() ? !cached.has_value() : false)
            continue;
        std::string text = valueText(value);
        if (cached && *cached == text)
            continue;
        cached = text;
        DebuggerMessage message(kMessageFocusProperty);
        message.appendUInt64(m_focus);
        message.appendUInt16(uint16_t(index));
        message.appendString(text.c_str());
        send(message);
    }
}

void PlayerDebugger::setVariable(
    uint64_t object, const std::string& name, const std::string& value, const std::string& type)
{
    if (!m_player)
        return;
    const bool wasEvaluating = m_evaluating;
    if (m_invokeSetters)
        m_evaluating = true;
    if (m_vm) {
        // The VM reads numbers strictly: text that is no number is NaN here.
        std::string text = value;
        if (debugcontrols::sameText(type, "number")) {
            const double number = m_player->convertToNumber(parseValue(value.c_str(), "number"), false);
            if (std::isnan(number))
                text = "NaN";
        }
        m_vm->setVariable(object, name, type, text);
    } else {
        const ScriptAtom parsed = parseValue(value.c_str(), type.c_str());
        const ScriptAtom member = m_player->internString(name.c_str());
        if (object != 0) {
            const auto found = m_reported.find(object);
            if (found != m_reported.end() && found->second.object) {
                found->second.object->setMember(member, parsed, 0);
                reportMember(object, parsed, member, 0);
            }
        } else if (ScriptPlayer* timeline = m_player->rootMovie()) {
            if (LegacyScriptObject* root = m_player->clipObject(timeline)) {
                m_player->setVariable(root, member, parsed);
                reportMember(debugcontrols::objectId(root->debuggerId()), parsed, member, 0);
            }
        }
    }
    m_evaluating = wasEvaluating;
}

void PlayerDebugger::setProperty(int32_t index, const std::string& value, const std::string& type)
{
    if (!m_player || m_focus == 0 || index < 0 || index >= debugcontrols::kPropertyCount)
        return;
    const auto found = m_reported.find(m_focus);
    LegacyScriptObject* object = found == m_reported.end() ? nullptr : found->second.object;
    if (!object || !object->getScriptThread())
        return;
    m_player->setPropertyByIndex(object, index, parseValue(value.c_str(), type.c_str()));
    sendFocusProperties();
}

// --- Options ------------------------------------------------------------------------

std::string PlayerDebugger::optionText(const std::string& name) const
{
    using debugcontrols::booleanText;
    using debugcontrols::numberText;
    using debugcontrols::sameText;
    if (sameText(name, "script_timeout"))
        return m_player ? numberText(m_player->getScriptTimeLimit()) : "undefined";
    if (sameText(name, "disable_script_stuck"))
        return booleanText(scriptStuckDisabled());
    if (sameText(name, "disable_script_stuck_dialog"))
        return booleanText(m_stuckDialogDisabled);
    if (sameText(name, "break_on_fault"))
        return booleanText(m_breakOnEvent);
    if (sameText(name, "enumerate_override"))
        return booleanText(m_showHidden);
    if (sameText(name, "qmv_load_messages"))
        return booleanText(m_loadMessages);
    if (sameText(name, "notify_on_failure"))
        return booleanText(m_notifyOnFailure);
    if (sameText(name, "invoke_setters"))
        return booleanText(m_invokeSetters);
    if (sameText(name, "console_errors"))
        return booleanText(m_consoleErrors);
    if (sameText(name, "verbose"))
        return m_vm ? booleanText(m_vm->verbose()) : "undefined";
    if (sameText(name, "trace"))
        return m_vm ? numberText(m_vm->traceLevel()) : "undefined";
    if (sameText(name, "getter_timeout"))
        return numberText(m_vm ? m_vm->getterTimeout() : 0);
    if (sameText(name, "setter_timeout"))
        return numberText(m_vm ? m_vm->setterTimeout() : 0);
    if (sameText(name, "can_call_functions") || sameText(name, "can_set_watchpoints")
        || sameText(name, "can_break_on_all_exceptions") || sameText(name, "wide_line_player")
        || sameText(name, "concurrent_player"))
        return booleanText(true);
    if (sameText(name, "can_terminate"))
        return booleanText(m_vm && m_vm->hasApplicationRoot());
    if (sameText(name, "wide_line_debugger"))
        return booleanText(m_wideLines);
    if (sameText(name, "concurrent_debugger"))
        return booleanText(isConcurrent());
    return "undefined";
}

void PlayerDebugger::readOption(const std::string& name)
{
    const std::string value = optionText(name);
    DebuggerMessage reply(kMessageOption);
    reply.appendString(name.c_str());
    reply.appendString(value.c_str());
    send(reply);
}

void PlayerDebugger::writeOption(const std::string& name, const std::string& value)
{
    using debugcontrols::sameText;
    const bool on = debugcontrols::truthWord(value);
    if (sameText(name, "script_timeout")) {
        if (m_player)
            m_player->setScriptTimeLimit(debugcontrols::optionInteger(m_player, value));
    } else if (sameText(name, "disable_script_stuck_dialog")) {
        m_stuckDialogDisabled = on;
    } else if (sameText(name, "break_on_fault")) {
        m_breakOnEvent = on;
    } else if (sameText(name, "enumerate_override")) {
        m_showHidden = on;
    } else if (sameText(name, "qmv_load_messages")) {
        m_loadMessages = on;
    } else if (sameText(name, "notify_on_failure")) {
        m_notifyOnFailure = on;
    } else if (sameText(name, "invoke_setters")) {
        m_invokeSetters = on;
    } else if (sameText(name, "console_errors")) {
        m_consoleErrors = on;
    } else if (sameText(name, "verbose")) {
        if (m_vm)
            m_vm->setVerbose(on);
    } else if (sameText(name, "txtrace")) {
        if (m_vm)
            m_vm->setTraceLevel(debugcontrols::optionInteger(m_player, value));
    } else if (sameText(name, "getter_timeout")) {
        if (m_vm)
            m_vm->setGetterTimeout(debugcontrols::optionInteger(m_player, value));
    } else if (sameText(name, "setter_timeout")) {
        if (m_vm)
            m_vm->setSetterTimeout(debugcontrols::optionInteger(m_player, value));
    } else if (sameText(name, "wide_line_debugger")) {
        m_wideLines = on;
    } else if (sameText(name, "concurrent_debugger")) {
        if (std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent())
            agent->setConcurrent(on);
    }
    // "disable_script_stuck" and the read-only names change nothing.
}

// --- The commands of controls, options, the registry and inspection -----------------

uint32_t PlayerDebugger::readLocation(DebuggerCommandReader& reader) const
{
    if (!m_wideLines)
        return reader.readUInt32();
    const uint32_t module = reader.readUInt32();
    const uint32_t line = reader.readUInt32();
    return (module & 0xFFFF) | (line << 16);
}

void PlayerDebugger::writeLocation(DebuggerMessage& message, uint32_t word) const
{
    if (!m_wideLines) {
        message.appendUInt32(word);
        return;
    }
    message.appendUInt32(word & 0xFFFF);
    message.appendUInt32(word >> 16);
}

bool PlayerDebugger::dispatchPlayerCommand(uint32_t code, DebuggerCommandReader& reader)
{
    switch (code) {
    case kCommandZoomIn:
    case kCommandZoomOut:
    case kCommandZoom100:
    case kCommandHome:
    case kCommandTogglePlay:
    case kCommandToggleLoop:
    case kCommandRewind:
    case kCommandForward:
    case kCommandBack:
        runControl(code);
        return true;
    case kCommandSetQuality: {
        std::string quality;
        reader.readString(quality);
        runControl(code, quality);
        return true;
    }
    case kCommandSetVariable: {
        const uint64_t object = reader.readUInt64();
        std::string name, type, value;
        reader.readString(name);
        reader.readString(type);
        reader.readString(value);
        setVariable(object, name, value, type);
        return true;
    }
    case kCommandSetProperty: {
        reader.readUInt64(); // the focus object is the session's own
        const uint16_t index = reader.readUInt16();
        std::string type, value;
        reader.readString(type);
        reader.readString(value);
        setProperty(index, value, type);
        return true;
    }
    case kCommandSetFocus:
        setFocus(reader.readUInt64());
        return true;
    case kCommandSuppress: {
        m_restricted = reader.readUInt32() != 0;
        DebuggerMessage reply(kMessageSuppression);
        reply.appendUInt32(m_restricted ? 1 : 0);
        send(reply);
        return true;
    }
    case kCommandReadOption: {
        std::string name;
        reader.readString(name);
        readOption(name);
        return true;
    }
    case kCommandWriteOption: {
        std::string name, value;
        reader.readString(name);
        reader.readString(value);
        if (std::shared_ptr<PlayerDebuggerAgent> agent = sharedAgent())
            agent->rememberOption(name, value);
        writeOption(name, value);
        readOption(name);
        return true;
    }
    default:
        return dispatchRegistryCommand(code, reader);
    }
}
