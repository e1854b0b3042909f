// player/core/vm/PlayerTvmCoreBlocks.cpp: the toplevels of movies, a
// movie's bytecode blocks with their deferred initialisers, and the classes
// bound to its characters.
#include "player/core/vm/PlayerTvmCore.h"

#include <algorithm>

#include "player/core/CorePlayer.h"
#include "player/core/vm/BytecodeBlockDescriptors.h"
#include "player/core/vm/PlayerCodeContext.h"
#include "player/core/vm/PlayerToplevel.h"
#include "player/core/vm/ScriptBuffer.h"
#include "player/core/vm/ScriptErrorReport.h"
#include "player/core/vm/ScriptTimeoutScope.h"
#include "player/core/vm/SymbolClassTable.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/vm/core/CallStackEntry.h"
#include "runtime/vm/core/ScriptEnvironment.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Traits.h"
#include "runtime/vm/exec/BlockBindings.h"
#include "runtime/vm/exec/MethodEnv.h"
#include "runtime/vm/exec/MethodFrame.h"
#include "runtime/vm/exec/MethodInfo.h"

namespace tvmplus {

namespace {

// The size of a stub that names a compiled block by its digest.
constexpr size_t kStubLength = 24;
constexpr int32_t kSpriteClass = 511;
constexpr int32_t kInvalidQMVErrorClass = 2;

constexpr int32_t kInvalidData = 2136;
constexpr int32_t kRootNotSprite = 2023;

// Character kinds a symbol class may be bound to.
bool kindTakesClass(int32_t kind)
{
    return (kind >= 0 && kind <= 7) || kind == 9 || kind == 10 || kind == 12 || kind == 13;
}

} // namespace

// --- Movies and their toplevels ----------------------------------------------------

int32_t PlayerTvmCore::movieIndex(ScriptPlayer* movie) const
{
    for (size_t i = 0; i < m_movies.size(); ++i)
        if (m_movies[i].movie.holds(movie))
            return int32_t(i);
    return -1;
}

void PlayerTvmCore::dropDeadMovies()
{
    for (size_t i = m_movies.size(); i-- > 0;)
        if (!m_movies[i].movie.get()) {
            m_movies.erase(m_movies.begin() + ptrdiff_t(i));
            m_movieToplevels.removeAt(uint32_t(i));
            m_movieContexts.removeAt(uint32_t(i));
        }
}

void PlayerTvmCore::setMovieToplevel(ScriptPlayer* movie, PlayerToplevel* toplevel)
{
    dropDeadMovies();
    if (toplevel)
        toplevel->registerMovie(movie);
    const int32_t index = movieIndex(movie);
    if (index >= 0) {
        if (m_movieToplevels.get(uint32_t(index)) != toplevel)
            m_movieContexts.set(uint32_t(index), nullptr);
        m_movieToplevels.set(uint32_t(index), toplevel);
        return;
    }
    m_movies.push_back({ MovieHandle(movie), nullptr, {} });
    m_movieToplevels.add(toplevel);
    m_movieContexts.add(nullptr);
}

PlayerToplevel* PlayerTvmCore::getToplevel(ScriptPlayer* movie)
{
    if (!movie)
        return nullptr;
    if (PlayerToplevel* recorded = movieToplevel(movie))
        return recorded;
    SecurityContext* context = movie->securityContext();
    if (!context)
        return nullptr;
    PlayerToplevel* toplevel = nullptr;
    const int32_t known = m_securityContexts.indexOf(context);
    if (known >= 0) {
        toplevel = m_securityToplevels.get(uint32_t(known));
    } else {
        // Profiles show the making of a toplevel as builtin work.
        CallStackEntry activity(this, internStringLatin1("[builtins]"));
        toplevel = newToplevel(context, movie->version());
        if (!toplevel)
            return nullptr;
        m_securityContexts.add(context);
        m_securityToplevels.add(toplevel);
    }
    setMovieToplevel(movie, toplevel);
    return toplevel;
}

PlayerToplevel* PlayerTvmCore::movieToplevel(ScriptPlayer* movie) const
{
    const int32_t index = movieIndex(movie);
    return index >= 0 ? m_movieToplevels.get(uint32_t(index)) : nullptr;
}

PlayerCodeContext* PlayerTvmCore::movieCodeContext(ScriptPlayer* movie)
{
    PlayerToplevel* toplevel = getToplevel(movie);
    if (!toplevel)
        return nullptr;
    PlayerCodeContext* shared = toplevel->codeContext();
    const int32_t index = movieIndex(movie);
    if (index < 0 || movieOf(toplevel) == movie)
        return shared;
    if (PlayerCodeContext* own = m_movieContexts.get(uint32_t(index)))
        return own;
    // Movies that share a toplevel (one application domain) are told apart
    // by their code contexts; what the code may do stays the toplevel's.
    PlayerCodeContext* own = PlayerCodeContext::create(
        gc(), shared->domainEnv(), shared->playerFlags(), shared->securityContext());
    m_movieContexts.set(uint32_t(index), own);
    return own;
}

ScriptPlayer* PlayerTvmCore::movieOfContext(const CodeContext* context) const
{
    if (!context)
        return nullptr;
    for (size_t i = 0; i < m_movies.size(); ++i)
        if (m_movieContexts.get(uint32_t(i)) == context)
            if (ScriptPlayer* movie = m_movies[i].movie.get())
                return movie;
    auto* toplevel = static_cast<PlayerToplevel*>(context->toplevel());
    return toplevel ? movieOf(toplevel) : nullptr;
}

SymbolClassTable* PlayerTvmCore::symbolClasses(ScriptPlayer* movie)
{
    const int32_t index = movieIndex(movie);
    if (index < 0)
        return nullptr;
    MovieRecord& record = m_movies[size_t(index)];
    if (!record.symbols)
        record.symbols = std::make_unique<SymbolClassTable>();
    return record.symbols.get();
}

SymbolClassTable* PlayerTvmCore::findSymbolClasses(ScriptPlayer* movie) const
{
    const int32_t index = movieIndex(movie);
    return index >= 0 ? m_movies[size_t(index)].symbols.get() : nullptr;
}

bool PlayerTvmCore::isOfMovieCharacterClass(const ScriptObject* object, ScriptPlayer* movie) const
{
    const SymbolClassTable* table = object ? findSymbolClasses(movie) : nullptr;
    if (!table)
        return false;
    for (const Traits* t = object->traits(); t; t = t->base())
        if (table->characterForTraits(t))
            return true;
    return false;
}

// --- Bytecode blocks -------------------------------------------------------------

void PlayerTvmCore::executeBytecodeBlock(const uint8_t* bytes, size_t length, ScriptPlayer* movie, bool defer)
{
    PlayerToplevel* toplevel = getToplevel(movie);
    if (!toplevel)
        return;
    PlayerCodeContext* context = movieCodeContext(movie);
    // The movie's bytes outlive the registration, whatever its scripts do.
    const ScriptBuffer block(bytes, length, movie->reader().buffer());
    // Blocks may load blocks of other movies while they run.
    ScriptPlayer* const outerMovie = m_blockMovie;
    m_blockMovie = movie;
    runReportingErrors(this, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(this, context);
        // The root movie's version decides how the core's XML methods take
        // strings, for every movie of the player.
        if (movie == m_player->rootMovie())
            setContentVersionFlag(movie->version() > 9);
        MethodEnv* entry;
        if (length == kStubLength) {
            entry = handleActionBlock(
                bytes, length, toplevel, context->domainEnv(), nullptr, context, getDefaultApiVersion());
        } else {
            BlockBindings bindings(bytecodeBlockDescriptor(bytes, length));
            entry = handleActionBlock(
                bytes, length, toplevel, context->domainEnv(), &bindings, context, getDefaultApiVersion());
        }
        if (entry) {
            recordDefiningMovie(movie, entry->method()->pool());
            toplevel->addLibraryManifest(entry);
        }
        if (defer && entry) {
            m_deferredScripts.add(entry);
            m_deferredContexts.add(context);
        }
    });
    m_blockMovie = outerMovie;
}

void PlayerTvmCore::recordDefiningMovie(ScriptPlayer* movie, const PoolObject* pool)
{
    const int32_t index = movieIndex(movie);
    if (index < 0 || !pool)
        return;
    // An address a collected pool left may serve a new one: only its latest
    // registration names it.
    for (MovieRecord& record : m_movies)
        std::erase(record.pools, pool);
    m_movies[size_t(index)].pools.push_back(pool);
}

ScriptPlayer* PlayerTvmCore::definingMovie(const PoolObject* pool) const
{
    if (!pool)
        return nullptr;
    for (const MovieRecord& record : m_movies)
        if (ScriptPlayer* movie = record.movie.get())
            if (std::find(record.pools.begin(), record.pools.end(), pool) != record.pools.end())
                return movie;
    return nullptr;
}

void PlayerTvmCore::runDeferredInitialisers()
{
    const uint32_t count = m_deferredScripts.length();
    if (count == 0)
        return;
    // The chain is taken whole: initialisers that load blocks start a chain
    // of their own.
    GCList<MethodEnv*> scripts(gc(), count);
    GCList<CodeContext*> contexts(gc(), count);
    for (uint32_t i = 0; i < count; ++i) {
        scripts.add(m_deferredScripts.get(i));
        contexts.add(m_deferredContexts.get(i));
    }
    m_deferredScripts.clear();
    m_deferredContexts.clear();
    ScriptTimeoutScope timeout(this);
    for (uint32_t i = 0; i < count; ++i) {
        MethodEnv* entry = scripts.get(i);
        if (ScriptEnvironment::global(entry))
            continue;
        CodeContext* context = contexts.get(i);
        auto* toplevel = static_cast<PlayerToplevel*>(context->toplevel());
        runReportingErrors(this, toplevel, nullptr, [&] {
            CodeContextFrameGuard frame(this, context);
            ScriptEnvironment::ensureInitialized(entry);
        });
    }
}

// --- Symbol classes -----------------------------------------------------------------

bool PlayerTvmCore::bindSymbolClass(ScriptPlayer* movie, CharacterDefinition* character, String* className)
{
    PlayerToplevel* toplevel = getToplevel(movie);
    SymbolClassTable* table = symbolClasses(movie);
    if (!toplevel || !table || !className)
        return false;
    bool bound = false;
    runReportingErrors(this, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(this, toplevel->codeContext());
        // A program library's class not made yet is made when first used:
        // a movie may bind thousands of classes and use a few.
        const Traits* unmadeTraits = nullptr;
        MethodEnv* unmadeScript
            = character ? toplevel->findUnmadeSymbolClass(className, &unmadeTraits) : nullptr;
        ClassClosure* classObject = unmadeScript ? nullptr : toplevel->findSymbolClass(className);
        if (character) {
            if (!kindTakesClass(character->kind)) {
                m_player->setAbortFlag(true);
                toplevel->throwPlatformError(
                    kInvalidQMVErrorClass, kInvalidData, newStringUTF8OrEmpty(movie->url().c_str()));
            }
            if (unmadeScript)
                table->bindUnmadeClass(character, unmadeTraits, unmadeScript);
            else
                table->bindClass(character, classObject);
        } else {
            const Traits* sprite = toplevel->platformClass(kSpriteClass)->instanceTraits();
            const Traits* traits = classObject->instanceTraits();
            if (!traits || !traits->isSubtype(sprite)) {
                m_player->setAbortFlag(true);
                toplevel->raiseBuiltinError(kClassTypeError, kRootNotSprite, toplevel->traitsText(traits));
            }
            table->setRootClass(classObject);
            // The root display object, when there is one, is constructed
            // as the class.
            if (SObject* root = movie->rootObject())
                if (CharacterDefinition* rootCharacter = giveRootCharacter(root, movie))
                    table->bindCharacter(rootCharacter, classObject);
        }
        bound = true;
    });
    return bound;
}

ClassClosure* PlayerTvmCore::characterClass(ScriptPlayer* movie, const CharacterDefinition* character)
{
    SymbolClassTable* table = findSymbolClasses(movie);
    if (!table)
        return nullptr;
    if (ClassClosure* made = table->classForCharacter(character))
        return made;
    const Traits* traits = nullptr;
    MethodEnv* script = table->unmadeClassScript(character, &traits);
    PlayerToplevel* toplevel = script ? getToplevel(movie) : nullptr;
    if (!toplevel)
        return nullptr;
    ClassClosure* made = nullptr;
    runReportingErrors(this, toplevel, nullptr, [&] {
        CodeContextFrameGuard frame(this, toplevel->codeContext());
        made = toplevel->makeSymbolClass(script, traits);
    });
    // As a class that failed when its tag was read: reported once, then none.
    if (made)
        table->madeClass(character, made);
    else
        table->unbindCharacter(const_cast<CharacterDefinition*>(character));
    return made;
}

} // namespace tvmplus
