// tools/debug/PlayerDebuggerReports.cpp: what the session tells the host of
// the legacy object world: objects made and gone, members set and deleted,
// clips and their trees, traces and execution events, and the values the
// host sets from text.
#include "legacy/objects/ActionContext.h"
#include "legacy/objects/HeapScriptNameHashTable.h"
#include "legacy/objects/HookRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/VMBinding.h"
#include "player/core/base/VexaString.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/CTGlobals.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/gc/GCRoot.h"
#include "runtime/vm/core/Debugger.h"
#include "runtime/vm/core/TvmCore.h"
#include "tools/debug/PlayerDebugger.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace debugreports {

// The one member still reported while reporting is restricted.
constexpr const char* kVersionMember = "$version";
constexpr uint32_t kHiddenAttribute = 0x1;
constexpr uint32_t kHookedAttribute = 0x800;
constexpr uint32_t kHiddenFrom7Attribute = 0x1000;
// Character kinds of the display list: a level root, and the clip-like kinds.
constexpr int32_t kLevelRootKind = 98;
constexpr int32_t kSpriteKind = 6;
constexpr int32_t kButtonKind = 9;
constexpr int32_t kLoaderKind = 97;
constexpr int kMaxLevelPath = 256;
constexpr uint32_t kNameTableSize = 16;
// A frame without registers of its own reads the player's global ones.
constexpr uint32_t kGlobalRegisterCount = 4;

uint64_t idOf(const void* pointer)
{
    return uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

bool equalsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// A name's UTF-8 text, released with std::free.
struct OwnedText {
    explicit OwnedText(char* bytes)
        : text(bytes)
    {
    }
    ~OwnedText() { std::free(text); }
    OwnedText(const OwnedText&) = delete;
    OwnedText& operator=(const OwnedText&) = delete;
    const char* get() const { return text ? text : ""; }
    char* text;
};

} // namespace debugreports

using namespace debugreports;

// --- Values ------------------------------------------------------------------------------

uint16_t PlayerDebugger::debugTypeCode(ScriptAtom value)
{
    switch (value.typeCode()) {
    case kAtomTypeInteger:
    case kAtomTypeNumber:
        return 0;
    case kAtomTypeBoolean:
        return 1;
    case kAtomTypeString:
    case kAtomTypeName:
        return 2;
    case kAtomTypeObject:
        return 3;
    case kAtomTypeClip:
        return 4;
    case kAtomTypeNull:
        return 5;
    default:
        return 6;
    }
}

void PlayerDebugger::appendValue(DebuggerMessage& message, ScriptAtom value)
{
    const ScriptAtom seen = value.resolved();
    switch (seen.typeCode()) {
    case kAtomTypeUndefined:
    case kAtomTypeNull:
        return;
    case kAtomTypeBoolean:
        message.appendByte(seen.word == kAtomTrue ? 1 : 0);
        return;
    case kAtomTypeObject: {
        LegacyScriptObject* object = seen.objectValue();
        if (!object) {
            message.appendByte(0xFF);
            return;
        }
        message.appendUInt64(idOf(object->debuggerId()));
        message.appendByte(object->kind());
        message.appendUInt16(object->isFunction() ? 1 : 0);
        message.appendUInt16(0);
        // A script-defined function goes by its name; anything else by its
        // class name.
        ScriptAtom label = ScriptAtom::undefined();
        if (object->isFunction() && !(object->auxiliary() && object->auxiliary()->nativeFunction)) {
            if (object->primitiveValue().isName())
                label = object->primitiveValue();
        } else {
            label = object->getClassName();
        }
        OwnedText text(label.copyUTF8Text());
        message.appendString(text.get());
        return;
    }
    case kAtomTypeClip: {
        ScriptThread* thread = seen.toScriptThread();
        LegacyScriptObject* object = thread && m_player ? m_player->clipScriptObject(thread) : nullptr;
        if (!object) {
            message.appendByte(0xFF);
            return;
        }
        message.appendUInt64(idOf(object->debuggerId()));
        message.appendByte(object->kind());
        message.appendByte(0);
        OwnedText text(object->getClassName().copyUTF8Text());
        message.appendString(text.get());
        return;
    }
    default: {
        VexaString text;
        if (m_player)
            m_player->valueToVexaString(seen, text);
        message.appendString(text.c_str());
        return;
    }
    }
}

bool PlayerDebugger::appendVariable(DebuggerMessage& message, uint64_t objectId, ScriptAtom name,
    uint32_t attributes, const ScriptAtom* value)
{
    if (!value)
        return false;
    message.appendUInt64(objectId);
    message.appendValueText(name);
    message.appendUInt16(debugTypeCode(*value));
    message.appendUInt32(attributes);
    appendValue(message, *value);
    return true;
}

ScriptAtom PlayerDebugger::parseValue(const char* text, const char* typeName)
{
    const char* given = text ? text : "";
    const char* type = typeName ? typeName : "";
    ScriptAtom value = ScriptAtom::undefined();
    if (!m_player)
        return value;
    if (equalsIgnoringCase(type, "string")) {
        value.setString(m_player, given, m_player->currentQMVVersion());
    } else if (equalsIgnoringCase(type, "number")) {
        double number;
        if (std::strcmp(given, "Infinity") == 0) {
            number = std::numeric_limits<double>::infinity();
        } else if (std::strcmp(given, "-Infinity") == 0) {
            number = -std::numeric_limits<double>::infinity();
        } else {
            ScriptAtom parsed;
            parsed.setString(m_player, given, m_player->currentQMVVersion());
            number = m_player->convertToNumber(parsed, false);
        }
        value.setNumber(m_player, number);
    } else if (equalsIgnoringCase(type, "boolean")) {
        value.setBoolean(equalsIgnoringCase(given, "true"));
    } else if (equalsIgnoringCase(type, "null")) {
        value.setNull();
    }
    return value;
}

// --- Objects and members -------------------------------------------------------------------

void PlayerDebugger::reportNewObject(LegacyScriptObject* object, const char* text, bool remember)
{
    if (!object || !m_player || !m_player->globals() || !m_player->globals()->isDebuggingPlayer())
        return;
    const uint64_t id = idOf(object->debuggerId());
    if (isSessionActive() && !m_restricted) {
        DebuggerMessage message(kMessageNewObject);
        message.appendUInt64(id);
        send(message);
    }
    if (remember)
        m_reported[id] = ReportedObject { nullptr, text ? text : "" };
}

void PlayerDebugger::reportDeletedObject(const void* debuggerId)
{
    if (m_player && m_player->vmBinding())
        return;
    const uint64_t id = idOf(debuggerId);
    m_reported.erase(id);
    if (!isSessionActive() || m_restricted || !debuggerId)
        return;
    DebuggerMessage message(kMessageDeletedObject);
    message.appendUInt64(id);
    send(message);
}

void PlayerDebugger::reportMemberSet(
    LegacyScriptObject* object, ScriptAtom name, ScriptAtom value, uint32_t attributes)
{
    if (object && isSessionActive())
        reportMember(idOf(object->debuggerId()), value, name, attributes);
}

void PlayerDebugger::reportMemberDeleted(LegacyScriptObject* object, ScriptAtom name)
{
    if (!object || !isSessionActive() || m_restricted)
        return;
    DebuggerMessage message(kMessageMemberDeleted);
    message.appendUInt64(idOf(object->debuggerId()));
    message.appendValueText(name);
    send(message);
}

void PlayerDebugger::reportMember(uint64_t objectId, ScriptAtom value, ScriptAtom name, uint32_t attributes)
{
    OwnedText text(name.copyUTF8Text());
    sendMember(objectId, text.get(), value, attributes);
}

void PlayerDebugger::sendMember(uint64_t objectId, const char* name, ScriptAtom value, uint32_t attributes)
{
    if (!isSessionActive())
        return;
    const char* memberName = name ? name : "";
    if (m_restricted && std::strcmp(memberName, kVersionMember) != 0)
        return;
    if ((attributes & kHiddenAttribute) && !m_showHidden)
        return;
    const uint16_t type = debugTypeCode(value.resolved());
    DebuggerMessage message(type == 2 ? kMessageMemberText : kMessageMemberValue);
    message.appendUInt64(objectId);
    message.appendString(memberName);
    message.appendUInt16(type);
    message.appendUInt32(attributes);
    const ScriptAtom seen = value.resolved();
    switch (type) {
    case 0: {
        const double number = seen.numberValue();
        uint64_t bits;
        std::memcpy(&bits, &number, sizeof bits);
        message.appendUInt64(bits);
        break;
    }
    case 1:
        message.appendByte(seen.word == kAtomTrue ? 1 : 0);
        break;
    case 2: {
        OwnedText text(seen.copyUTF8Text());
        message.appendString(text.get());
        break;
    }
    case 3:
        message.appendUInt64(seen.objectValue() ? idOf(seen.objectValue()->debuggerId()) : 0);
        break;
    case 4: {
        ScriptThread* thread = seen.toScriptThread();
        LegacyScriptObject* clip = thread && m_player ? m_player->clipScriptObject(thread) : nullptr;
        message.appendUInt64(clip ? idOf(clip->debuggerId()) : 0);
        break;
    }
    default:
        break;
    }
    send(message);
}

void PlayerDebugger::reportMembers(LegacyScriptObject* object)
{
    if (!object)
        return;
    const uint64_t id = idOf(object->debuggerId());
    LegacyScriptObject::Iterator iterator;
    LegacyScriptObject::beginIteration(iterator, object, false);
    while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(iterator))
        reportMember(id, record->value, record->getName(), record->getAttributes());
    reportGetterValues(object);
}

void PlayerDebugger::reportGetterValues(LegacyScriptObject* object)
{
    if (!object || !m_player || !m_player->getGlobalObject(false) || !isSessionActive() || m_restricted)
        return;
    const uint64_t id = idOf(object->debuggerId());
    const ActionContext* context = m_player->currentActionContext();
    const bool upTo7 = !context || context->version <= 7;
    LegacyScriptObject* level = object;
    for (int depth = 0; level && depth < LegacyScriptObject::kMaxPrototypeDepth; ++depth) {
        // Collected first: a getter may change the members it is read from.
        struct Hooked {
            ScriptAtom name;
            uint32_t attributes;
        };
        std::vector<Hooked> hooked;
        LegacyScriptObject::Iterator iterator;
        LegacyScriptObject::beginIteration(iterator, level, false);
        while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(iterator))
            if (record->getAttributes() & kHookedAttribute)
                hooked.push_back({ record->getName(), record->getAttributes() });
        for (const Hooked& member : hooked) {
            HookRecord* hook = level->findWatch(member.name);
            if (!hook)
                continue;
            if ((member.attributes & kHiddenFrom7Attribute) && upTo7) {
                hook->set(hook->getter, ScriptAtom::undefined());
                hook->set(hook->setter, ScriptAtom::undefined());
            }
            if (!hook->getter.isObject())
                continue;
            TessicStack& stack = m_player->stack(CorePlayer::kArgumentStack);
            m_player->callFunctionAndRun(
                object, nullptr, ScriptAtom::undefined(), 0, false, hook->getter.objectValue(), 0, 0);
            const ScriptAtom result = stack.pop();
            reportMember(id, result, member.name, member.attributes);
        }
        level = level->getProtoObject();
    }
}

// --- Clips ---------------------------------------------------------------------------------

void PlayerDebugger::reportClip(SObject* node)
{
    if (!node || !m_player || m_player->vmBinding())
        return;
    ScriptThread* thread = node->thread();
    // A level root without a thread of its own stands for the level movie
    // of its depth.
    if (!thread && node->parent() && !node->parent()->parent() && node->displayList())
        thread = m_player->findLevelMovie(node->depth);
    if (!thread)
        return;
    const std::string path = m_player->getTargetPath(thread, '/');
    if (path.empty())
        return;
    LegacyScriptObject* object = m_player->clipScriptObject(thread);
    if (!object || !isSessionActive())
        return;
    SecurityContext* context = object->getSecurityContextPtr();
    if (context && context->isTrusted())
        return;
    const uint64_t id = idOf(object->debuggerId());
    DebuggerMessage message(kMessageReachable);
    message.appendUInt64(id);
    message.appendString(path.c_str());
    send(message);
    reportMembers(object);
    m_reported[id] = ReportedObject { object, std::string() };
}

void PlayerDebugger::reportDisplayTree(SObject* node)
{
    if (!node || (m_player && m_player->vmBinding()))
        return;
    if (node->characterType() == kLevelRootKind || node->characterType() == kSpriteKind)
        reportClip(node);
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        reportDisplayTree(child);
    if (ScriptThread* thread = node->thread())
        if (LegacyScriptObject* object = m_player ? m_player->clipScriptObject(thread) : nullptr) {
            const uint64_t id = idOf(object->debuggerId());
            LegacyScriptObject::Iterator iterator;
            LegacyScriptObject::beginIteration(iterator, object, false);
            while (LegacyMemberRecord* record = LegacyScriptObject::nextProperty(iterator))
                reportMember(id, record->value, record->getName(), record->getAttributes());
        }
}

void PlayerDebugger::reportNodeRemoved(SObject* node)
{
    if (!node || !m_player || m_player->vmBinding() || !node->character() || !node->thread())
        return;
    const int32_t kind = node->characterType();
    if (kind != kSpriteKind && kind != kButtonKind && kind != kLoaderKind && kind != kLevelRootKind)
        return;
    if (LegacyScriptObject* object = m_player->clipScriptObject(node->thread()))
        reportDeletedObject(object->debuggerId());
}

VexaString levelPathText(SObject* node, char separator)
{
    std::vector<SObject*> walked;
    SObject* levelRoot = nullptr;
    for (SObject* at = node; at && int(walked.size()) < kMaxLevelPath; at = at->parent()) {
        if (at->characterType() == kLevelRootKind) {
            levelRoot = at;
            break;
        }
        walked.push_back(at);
    }
    VexaString text;
    if (levelRoot)
        text.append(("_level" + std::to_string(levelRoot->depth)).c_str());
    const char separatorText[2] = { separator, 0 };
    for (auto it = walked.rbegin(); it != walked.rend(); ++it) {
        text.append(separatorText);
        if ((*it)->hasTextName()) {
            OwnedText name((*it)->name().copyUTF8Text());
            text.append(name.get());
        } else {
            text.append("?");
        }
    }
    return text;
}

// --- Traces and events ---------------------------------------------------------------------

void PlayerDebugger::sendTrace(const char* text)
{
    DebuggerMessage message(kMessageTrace);
    message.appendString(text ? text : "");
    send(message);
}

void PlayerDebugger::sendLocalizedTrace(int messageId, const char* first, const char* second)
{
    if (!isSessionActive() || !m_player)
        return;
    const std::string text = m_player->formatLocalizedMessage(messageId, first, second, nullptr, nullptr);
    if (!text.empty())
        sendTrace(text.c_str());
}

bool PlayerDebugger::sendEvent(
    int event, SObject* node, const char* text, const uint8_t* extra, size_t extraLength)
{
    if (!m_connected)
        return false;
    const char* given = text ? text : "";
    switch (event) {
    case kEventTargetNotFound: {
        std::string line = std::string("Target not found: Target=\"") + given + "\" Base=\"";
        line += node ? levelPathText(node, '.').c_str() : "?";
        line += "\"";
        DebuggerMessage message(kMessageTargetNotFound);
        message.appendString(line.c_str());
        send(message);
        break;
    }
    case kEventRecursionLimit:
    case kEventThirdLimit:
    case kEventPrototypeLimit:
        send(DebuggerMessage(kMessageRecursionLimit + uint32_t(event - kEventRecursionLimit)));
        break;
    case kEventLoadFailed: {
        DebuggerMessage message(kMessageLoadFailed);
        message.appendString(given);
        send(message);
        break;
    }
    case kEventException: {
        DebuggerMessage message(kMessageException);
        message.appendUInt32(0);
        message.appendString(given);
        if (extra && extraLength) {
            message.appendByte(1);
            message.appendBytes(extra, extraLength);
        } else {
            message.appendByte(0);
        }
        send(message);
        break;
    }
    case kEventSixth:
    case kEventSeventh: {
        DebuggerMessage message(event == kEventSixth ? kMessageEventSix : kMessageEventSeven);
        message.appendUInt32(0);
        send(message);
        break;
    }
    case kEventEighth:
        send(DebuggerMessage(kMessageEventEight));
        break;
    case kEventConsoleTrace: {
        // Without console trace nothing goes, and nothing breaks.
        if (!m_consoleErrors)
            return false;
        std::string line = given;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        DebuggerMessage message(kMessageConsoleError);
        message.appendString(line.c_str());
        send(message);
        break;
    }
    default:
        return false;
    }
    if (!m_breakOnEvent || m_halted)
        return false;
    m_stopReason = kHaltFault;
    m_stopRequested = true;
    if (event == kEventLoadFailed || event == kEventSixth)
        return false;
    m_haltReason = kHaltFault;
    m_haltPending = true;
    return breakNow();
}

bool PlayerDebugger::breakNow()
{
    ScriptPlayer* movie = m_player ? m_player->rootMovie() : nullptr;
    if (!movie)
        return false;
    if (movie->isTX3()) {
        CorePlayer::VMBinding* binding = m_player->vmBinding();
        tvmplus::TvmCore* core = binding ? binding->vmCore() : nullptr;
        if (tvmplus::Debugger* vm = core ? core->debugger() : nullptr)
            vm->enterDebugger();
    } else if (movie->checkStop(-1, int32_t(m_player->legacyCallDepth()))) {
        m_halted = true;
        // The halt loop drains the host's commands and sends 17 at its end.
        m_player->debuggerHalt();
        m_halted = false;
    }
    return true;
}

void PlayerDebugger::RegisterSet::add(uint32_t number)
{
    const size_t word = number / 64;
    if (word < kInlineWords) {
        m_inline[word] |= uint64_t(1) << (number % 64);
        return;
    }
    if (m_more.size() <= word - kInlineWords)
        m_more.resize(word - kInlineWords + 1, 0);
    m_more[word - kInlineWords] |= uint64_t(1) << (number % 64);
}

bool PlayerDebugger::RegisterSet::contains(uint32_t number) const
{
    const size_t word = number / 64;
    const uint64_t bit = uint64_t(1) << (number % 64);
    if (word < kInlineWords)
        return m_inline[word] & bit;
    return word - kInlineWords < m_more.size() && (m_more[word - kInlineWords] & bit);
}

void PlayerDebugger::appendFrameRegisters(DebuggerMessage& message, uint64_t objectId, ActionContext* frame,
    const std::vector<FrameRegister>& registers, const RegisterSet& set, bool include)
{
    const bool own = frame && frame->registerBase >= 0;
    const uint32_t count = own ? frame->registerCount : kGlobalRegisterCount;
    for (const FrameRegister& entry : registers) {
        if (entry.number >= count || set.contains(entry.number) != include)
            continue;
        ScriptAtom value = ScriptAtom::undefined();
        if (own && m_player) {
            TessicStack& stack = m_player->stack(CorePlayer::kRegisterStack);
            const uint32_t index = uint32_t(frame->registerBase) + entry.number;
            if (index < stack.depth())
                value = stack.at(index);
        }
        message.appendUInt64(objectId);
        message.appendString(entry.name.c_str());
        message.appendUInt16(debugTypeCode(value.resolved()));
        message.appendUInt32(0);
        appendValue(message, value);
    }
}

void PlayerDebugger::reportLimit(int code)
{
    m_lastLimit = code;
    if (code == kEventRecursionLimit || code == kEventPrototypeLimit)
        sendEvent(code, nullptr, nullptr);
}

// --- Tables --------------------------------------------------------------------------------

void PlayerDebugger::attachPlayer(CorePlayer* player)
{
    m_player = player;
    clearTables();
}

void PlayerDebugger::clearTables()
{
    m_reported.clear();
    m_namesRoot.reset();
    m_names = nullptr;
    if (m_player && m_player->gc()) {
        m_names = HeapScriptNameHashTable::create(m_player->gc(), kNameTableSize);
        m_namesRoot = std::make_unique<VHgc::GCRoot>(m_player->gc(), &m_names, sizeof m_names);
    }
}
