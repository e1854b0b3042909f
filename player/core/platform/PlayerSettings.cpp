#include "player/core/platform/PlayerSettings.h"

#include "legacy/objects/LegacyCounting.h"
#include "legacy/objects/LegacyMemberRecord.h"
#include "legacy/objects/LegacyScriptObject.h"
#include "legacy/objects/TessicStack.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/legacy/StringRep16.h"
#include "player/core/platform/CTGlobals.h"
#include "runtime/gc/GCRoot.h"

// The store's root: one counted reference to the settings object, scanned
// as a root of the player's collector.
class PlayerSettings::Root : public VHgc::GCRoot {
public:
    Root(VHgc::GC* gc, LegacyScriptObject* settings)
        : GCRoot(gc, &m_settings, sizeof m_settings)
        , m_settings(settings)
    {
        retainObject(m_settings);
    }
    ~Root() override
    {
        releaseObject(m_settings);
        m_settings = nullptr;
    }
    LegacyScriptObject* settings() const { return m_settings; }

private:
    LegacyScriptObject* m_settings;
};

namespace {

// The frame-blocked flag raised and the scratch stack's depth kept for a
// scope; both are restored however the scope is left.
class SettingsAccessScope {
public:
    explicit SettingsAccessScope(CorePlayer* player)
        : m_player(player)
        , m_wasBlocked(player->frameBlocked())
        , m_depth(player->stack(CorePlayer::kSpareStack).depth())
    {
        player->setFrameBlocked(true);
    }
    ~SettingsAccessScope()
    {
        PlayerSettings::restoreValueStack(m_player->stack(CorePlayer::kSpareStack), m_depth);
        m_player->setFrameBlocked(m_wasBlocked);
    }
    SettingsAccessScope(const SettingsAccessScope&) = delete;
    SettingsAccessScope& operator=(const SettingsAccessScope&) = delete;

private:
    CorePlayer* m_player;
    bool m_wasBlocked;
    uint32_t m_depth;
};

} // namespace

PlayerSettings::PlayerSettings(CorePlayer* player)
    : m_player(player)
{
}

PlayerSettings::~PlayerSettings() = default;

void PlayerSettings::ensureRoot()
{
    if (!m_root)
        m_root = std::make_unique<Root>(m_player->gc(), m_player->newLegacyObject(0));
}

void PlayerSettings::releaseRoot()
{
    m_root.reset();
}

void PlayerSettings::writeDefaults()
{
    ensureRoot();
    CorePlayer* p = m_player;
    auto text = [p](const char* value) {
        return ScriptAtom::string(StringRep16::fromCString(p, value, p->currentQMVVersion()));
    };
    const struct {
        const char* name;
        ScriptAtom value;
    } defaults[] = {
        { "gain", p->newNumberAtom(50) },
        { "echosuppression", ScriptAtom::boolean(false) },
        { "defaultmicrophone", text("") },
        { "defaultcamera", text("") },
        { "defaultklimit", p->newNumberAtom(100) },
        { "defaultalways", ScriptAtom::boolean(false) },
        { "crossdomainAllow", ScriptAtom::boolean(false) },
        { "crossdomainAlways", ScriptAtom::boolean(false) },
        // -1: the signed-library cache uses its own default.
        { "secureCrossDomainCacheSize", p->newNumberAtom(-1) },
        { "allowThirdPartyLSOAccess", ScriptAtom::boolean(true) },
        { "trustedPaths", ScriptAtom::object(p->newLegacyObject(0)) },
        { "safefullscreen", ScriptAtom::boolean(false) },
        { "disallowP2PUplink", ScriptAtom::boolean(false) },
        { "disableOpenGLES2", ScriptAtom::boolean(false) },
    };
    for (const auto& d : defaults)
        put(nullptr, d.name, d.value, false);
    CTGlobals* globals = p->globals();
    if (globals && globals->isDebuggingPlayer()) {
        put(nullptr, "debuggerLocalhost", ScriptAtom::boolean(true), false);
        put(nullptr, "debuggerMachine", text(""), false);
        put(nullptr, "debuggerDontShow", ScriptAtom::boolean(true), false);
    }
}

LegacyScriptObject* PlayerSettings::domainObject(SecurityContext* context, bool create)
{
    ensureRoot();
    LegacyScriptObject* settings = m_root->settings();
    const char* domain = context && context->domainName() ? context->domainName() : "*";
    ScriptAtom key = m_player->internString(domain);
    if (LegacyMemberRecord* record = settings->findMember(key)) {
        ScriptAtom value = record->value;
        if (value.isObject())
            return value.objectValue();
    }
    if (!create)
        return nullptr;
    LegacyScriptObject* object = m_player->newLegacyObject(0);
    settings->setMember(key, ScriptAtom::object(object), 0);
    return object;
}

ScriptAtom PlayerSettings::get(SecurityContext* context, const char* name)
{
    SettingsAccessScope scope(m_player);
    LegacyScriptObject* domain = domainObject(context, false);
    if (!domain)
        return ScriptAtom::undefined();
    LegacyMemberRecord* record = domain->findMemberByName(name);
    return record ? ScriptAtom(record->value) : ScriptAtom::undefined();
}

void PlayerSettings::put(SecurityContext* context, const char* name, ScriptAtom value, bool force)
{
    SettingsAccessScope scope(m_player);
    LegacyScriptObject* domain = domainObject(context, true);
    if (force || !domain->findMemberByName(name))
        domain->setMemberByName(name, value, 0);
}

ScriptAtom PlayerSettings::getValue(const char* name)
{
    writeDefaults();
    return get(nullptr, name);
}

int32_t PlayerSettings::getInteger(const char* name)
{
    writeDefaults();
    return m_player->valueToInteger(get(nullptr, name));
}

bool PlayerSettings::getBoolean(const char* name)
{
    writeDefaults();
    return m_player->valueToBoolean(get(nullptr, name));
}

void PlayerSettings::setValue(const char* name, ScriptAtom value)
{
    ensureRoot();
    put(nullptr, name, value, true);
}

void PlayerSettings::setNumber(const char* name, double value)
{
    ensureRoot();
    put(nullptr, name, m_player->newNumberAtom(value), true);
}

void PlayerSettings::setInteger(const char* name, int32_t value)
{
    ensureRoot();
    put(nullptr, name, m_player->newNumberAtom(value), true);
}

void PlayerSettings::setBoolean(const char* name, bool value)
{
    ensureRoot();
    put(nullptr, name, ScriptAtom::boolean(value), true);
}

void PlayerSettings::restoreValueStack(TessicStack& stack, uint32_t depth)
{
    while (stack.depth() > depth && stack.depth() > 0)
        stack.pop();
}
