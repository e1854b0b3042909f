// player/core/vm/PlayerToplevelSymbols.cpp: the movies whose symbol classes
// live in a toplevel, the lookups between classes and characters over them,
// the script that defines a name, and the display string of a value.
#include "player/core/vm/PlayerToplevel.h"

#include <algorithm>
#include <cstring>

#include "gen/errors/ErrorIds.h"
#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerTvmCore.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/movie/CharacterDefinition.h"
#include "runtime/builtins/bytes/ByteArrayObject.h"
#include "runtime/builtins/classes/XMLListObject.h"
#include "runtime/builtins/classes/XMLObject.h"
#include "runtime/vm/core/DefinitionLookup.h"
#include "runtime/vm/core/Multiname.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"

namespace tvmplus {

namespace {

// Links script classes with the characters of the movies registered in a toplevel. Movies are kept
// as handles that can go empty, and registering prunes the empty ones. Lookups go through the
// movies in registration order and stop at the first match, so an earlier movie wins when two bind
// the same class. Defining scripts and display strings are handled here too, apart from the movie
// list.
constexpr int32_t kInvalidQMVErrorClass = 2;
constexpr int32_t kInvalidData = 2136;

// The loaded-movie root is a sprite to whoever asks for a kind.
int32_t comparableKind(int32_t kind)
{
    return kind == CharacterDefinition::kLoadedMovieRoot ? int32_t(CharacterDefinition::kSprite) : kind;
}

} // namespace

// Prefers the URL of the code now running; with no code context, or one without a security
// context, the movie's own URL stands in.
const char* PlayerToplevel::callingUrl(ScriptPlayer* movie)
{
    auto* calling = static_cast<PlayerCodeContext*>(core()->currentCodeContext());
    SecurityContext* context = calling ? calling->securityContext() : nullptr;
    return context ? context->getUrl() : movie->url().c_str();
}

bool PlayerToplevel::registerMovie(ScriptPlayer* movie)
{
    // Runs even for a null movie, so such a call just prunes. True is returned only when the movie
    // was newly added, not for a repeat.
    std::erase_if(m_movies, [](const MovieHandle& held) { return !held.get(); });
    if (!movie)
        return false;
    for (const MovieHandle& held : m_movies)
        if (held.holds(movie))
            return false;
    m_movies.emplace_back(movie);
    return true;
}

bool PlayerToplevel::hasLiveMovies() const
{
    return std::any_of(m_movies.begin(), m_movies.end(), [](const MovieHandle& held) { return held.get(); });
}

ClassClosure* PlayerToplevel::classForCharacter(const CharacterDefinition* character)
{
    PlayerTvmCore* core = playerCore();
    for (const MovieHandle& held : m_movies)
        if (ClassClosure* bound = core->characterClass(held.get(), character))
            return bound;
    return nullptr;
}

void PlayerToplevel::byteArrayHook(ScriptObject* byteArray)
{
    PlayerTvmCore* core = playerCore();
    const Traits* type = byteArray->traits();
    for (const MovieHandle& held : m_movies) {
        const SymbolClassTable* table = core->findSymbolClasses(held.get());
        const CharacterDefinition* asset = table ? table->characterForTraits(type) : nullptr;
        // A binding to another kind of character does not end the search; a later movie may still
        // hold binary data for the class.
        if (!asset || asset->kind != CharacterDefinition::kBinaryData)
            continue;
        if (asset->data && asset->length > 0) {
            auto* bytes = static_cast<ByteArrayObject*>(byteArray);
            // The length is set first so that the buffer has room for the copy, and the buffer is
            // fetched only afterwards. An asset without data leaves the array as it was.
            bytes->setLength(uint32_t(asset->length));
            std::memcpy(bytes->store().getBuffer(), asset->data, size_t(asset->length));
        }
        return;
    }
}

CharacterDefinition* PlayerToplevel::findCharacterForClass(const Traits* type, int32_t kind)
{
    PlayerTvmCore* core = playerCore();
    for (const MovieHandle& held : m_movies) {
        ScriptPlayer* movie = held.get();
        const SymbolClassTable* table = core->findSymbolClasses(movie);
        if (!table)
            continue;
        // Walks from the class up to its bases, so a subclass without a character of its own gets
        // that of its nearest bound base. Each movie is searched through the whole chain before
        // the next one is tried.
        for (const Traits* t = type; t; t = t->base()) {
            CharacterDefinition* character = table->characterForTraits(t);
            if (!character)
                continue;
            // A kind of -1 accepts whatever is bound. Otherwise the nearest binding decides: one
            // of the wrong kind sets the player's abort flag and raises the error, with no look at
            // further bases or movies.
            if (kind == -1 || comparableKind(character->kind) == comparableKind(kind))
                return character;
            core->player()->setAbortFlag(true);
            throwPlatformError(
                kInvalidQMVErrorClass, kInvalidData, core->newStringUTF8OrEmpty(callingUrl(movie)));
        }
    }
    return nullptr;
}

ScriptObject* PlayerToplevel::ensureScriptFor(const Multiname& name)
{
    DomainEnv* env = lookupEnv(nullptr);
    MethodEnv* script = env ? DefinitionLookup::findScriptEnvByMultiname(env, name) : nullptr;
    if (!script)
        throwReferenceError(errors::kError1065, &name);
    // Tested before the script is initialized, so an ambiguous name raises 1008 and runs no code.
    // A missing environment was already reported as an undefined name, 1065.
    if (DefinitionLookup::isAmbiguous(script))
        throwReferenceError(errors::kError1008, &name);
    return ScriptEnvironment::ensureInitialized(script);
}

// XML values keep their markup here, where the E4X string conversion would reduce an element with
// simple content to its text. Other values take the ordinary conversion.
String* PlayerToplevel::toDisplayString(Atom value)
{
    if (atomIsObject(value)) {
        ScriptObject* object = atomPointer<ScriptObject>(value);
        if (auto* xml = dynamic_cast<XMLObject*>(object))
            return xml->toXMLString();
        if (auto* list = dynamic_cast<XMLListObject*>(object))
            return list->toXMLString();
    }
    return core()->atomToString(value);
}

} // namespace tvmplus
