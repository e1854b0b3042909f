// player/core/vm/PlayerToplevel.h
//
// PlayerToplevel: the player's toplevel, one per security domain. Besides the
// VM's toplevel it holds the platform library as its domain sees it: a
// domain environment over the core's platform domain and the platform class
// manifest (classes resolved by number once each; generated code reaches it
// through libraryManifest), and a manifest of the same kind for each
// content library whose block loaded here. Native methods of the platform
// API use its
// argument checks, enumeration mappings and value builders
// (PlayerToplevelChecks.cpp, PlayerToplevelValues.cpp).
//
// Invariants:
//  1. The platform environment and manifest are set once, by the core,
//     before any script of the toplevel runs, and never change.
//  2. Errors leave through raiseBuiltinError or throwPlatformError, so their
//     messages come from the player's table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/core/vm/MovieHandle.h"

#include "runtime/vm/core/Atom.h"
#include "runtime/vm/core/AtomList.h"
#include "runtime/vm/core/GCList.h"
#include "runtime/vm/core/Toplevel.h"

class BitmapDataCore;
class PlatformObjectFactory;
class ScriptPlayer;
class SecurityContext;
struct CharacterDefinition;

namespace tvmplus {

class ArrayObject;
class Clipboard;
class ClipboardObject;
class CursorComponent;
class DatagramSocketImpl;
class DatagramSocketObject;

class ClassIndexTable;
class DomainEnv;
class Multiname;
class MethodEnv;
class Namespace;
class PlayerCodeContext;
class PlayerTvmCore;
class String;

// {name, value} rows ended by a row with a null name.
struct EnumNameRow {
    const char* name;
    int32_t value;
};
// {constant-string index, value} rows ended by index 0.
struct EnumConstantRow {
    int32_t constant;
    int32_t value;
};

// Twips-based transform of the display list: a, b, c, d scale and rotate,
// tx and ty translate in twentieths of a pixel.
struct TwipsMatrix {
    double a, b, c, d;
    int32_t tx, ty;
};
// Multipliers in 1/256 and offsets as they are.
struct ColorTransformRecord {
    int32_t redMultiplier, greenMultiplier, blueMultiplier, alphaMultiplier;
    int32_t redOffset, greenOffset, blueOffset, alphaOffset;
};
struct BoundsRecord {
    double xmin, ymin, xmax, ymax;
};

class PlayerToplevel final : public Toplevel {
public:
    explicit PlayerToplevel(PlayerTvmCore* core);
    ~PlayerToplevel() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    PlayerTvmCore* playerCore() const;

    // --- Virtual operations --------------------------------------------------

    ClassClosure* workerClass() override;
    ClassClosure* workerDomainClass() override;
    ClassIndexTable* libraryManifest(const CompiledBlockDescriptor* block) override;
    // Encoding 3 with the player's hooks; encoding 0 of script values
    // (PlayerToplevelObjectEncoding.cpp).
    Atom readObjectValue(ObjectValueInput& input, uint32_t objectEncoding) override;
    void writeObjectValue(ObjectValueOutput& output, uint32_t objectEncoding, Atom value) override;
    // Multi-byte text of byte streams in the host's character sets
    // (PlayerToplevelMultiByte.cpp): readMultiByte's bytes up to the first
    // zero byte (zero unit of a 16-bit set, whose odd last byte is dropped);
    // writeMultiByte's text in the set, characters a single-byte set lacks
    // as '?'. An unknown set is UTF-8.
    String* decodeCharSet(const uint8_t* bytes, uint32_t length, String* charSet) override;
    void encodeCharSet(String* text, String* charSet, ObjectValueOutput& writer) override;
    // A byte array's text in the system code page under the player's
    // code-page setting; null (UTF-8) without it.
    String* decodeByteArrayText(const uint8_t* bytes, uint32_t length) override;
    // A new byte array whose class a movie bound to a binary-data character
    // starts with a copy of that data: the movie's bytes go with the movie,
    // the byte array may outlive it.
    void byteArrayHook(ScriptObject* byteArray) override;
    // The host's id of a character-set name (0, UTF-8, when unknown).
    int32_t encodingOfName(String* name);
    // Native text of the system code page as a String under the player's
    // code-page setting; null without it.
    String* stringFromCodePage(const char* text);

    // --- The platform library -------------------------------------------------

    void setPlatform(DomainEnv* platformEnv, ClassIndexTable* manifest);
    // Gives the program library whose block entry began (a movie's block
    // loaded into this toplevel) a class manifest over entry's pool
    // environment, so generated code of that library reaches its classes by
    // number. The first load of a block keeps its manifest; a block without
    // a compiled descriptor, or the platform's, gets none.
    void addLibraryManifest(MethodEnv* entry);
    DomainEnv* platformEnv() const { return m_platformEnv; }
    ClassIndexTable* platformManifest() const { return m_platformManifest; }
    // The class object of platform class n (made on first use).
    ClassClosure* platformClass(int32_t classNumber);
    // The code context of the toplevel's content (its domain below the
    // platform's); set by the core with the platform.
    PlayerCodeContext* codeContext() const { return m_codeContext; }
    void setCodeContext(PlayerCodeContext* context);
    // When the toplevel was made (wall clock, milliseconds, low 32 bits).
    uint32_t creationTime() const { return m_creationTime; }
    // Milliseconds since the toplevel was made (wrapping at 32 bits).
    int32_t elapsedMillis() const;
    // A wall-clock time (milliseconds since 1970) on the toplevel's own
    // clock, the one getTimer reads: the time less the creation time,
    // wrapping at 32 bits.
    int32_t millisSinceCreation(uint64_t wallClockMillis) const
    {
        return int32_t(uint32_t(wallClockMillis) - m_creationTime);
    }
    // SecurityError of a sandbox verdict (kind 2 to 11, as checkURLScheme
    // answers; any other kind as 2), naming the API and both URLs.
    [[noreturn]] void throwSandboxViolation(
        int32_t kind, const char* api, const char* callerUrl, const char* url);

    // --- Definitions by name (PlayerToplevelDefinitions.cpp) ---------------------

    // A definition's name split: with "::" (the last one) the URI before it
    // and the local name after; else with '.' the package before the last
    // '.'; else the public namespace and the whole text.
    struct QualifiedName {
        Namespace* ns;
        String* name;
    };
    QualifiedName parseQualifiedName(String* text);
    // Whether text names a vector type: longer than 9 characters, ending in
    // '>' and holding "Vector.<".
    static bool isVectorName(String* text);
    // The value of a definition seen from env (null: the toplevel's own
    // content); "Vector.<T>" forms apply the vector class to T, each level
    // checked against the native stack (StackOverflowError 1023).
    // ArgumentError 1507 for a null name, ReferenceError 2131 when nothing
    // is defined under it.
    Atom getDefinitionByName(DomainEnv* env, String* name);
    // The same lookup answering false for any error it raises.
    bool hasDefinition(DomainEnv* env, String* name);
    // A class object by name, from env or else the running code's domain;
    // ReferenceError 1014 when the definition is no class.
    ClassClosure* getClassByName(String* name, DomainEnv* env = nullptr);
    // "uri::name" (bare names in the empty URI) of every script definition
    // loaded into env's own domain, in table order, as a Vector.<String>.
    Atom getQualifiedDefinitionNames(DomainEnv* env);
    // The class a symbol-class tag names (dotted), in the toplevel's own
    // content; ReferenceError 1065 when no class is defined under it.
    ClassClosure* findSymbolClass(String* name);
    // The script that defines the class name names, when it has not run
    // yet and is a program library's (no bytecode of a movie), and the
    // class's instance Traits through instanceTraits; else null (the script
    // has run, is a movie's, or the name is no class of one).
    MethodEnv* findUnmadeSymbolClass(String* name, const Traits** instanceTraits);
    // The class of instanceTraits, script's definition, made by running the
    // script's initialiser if need be (what it throws passes on).
    ClassClosure* makeSymbolClass(MethodEnv* script, const Traits* instanceTraits);
    // The builtin class of that number (Toplevel::builtinClass).
    ClassClosure* getBuiltinClass(uint32_t classNumber) { return builtinClass(classNumber); }
    // The running code's sandbox is local-trusted, runtime or application.
    bool isTrustedSandbox();

    // --- Movies and their symbol classes (PlayerToplevelSymbols.cpp) ---------------

    // The movies whose symbol classes live here, held weakly, in the order
    // they came. Drops the movies that are gone, then adds movie unless it
    // is there; true when added.
    bool registerMovie(ScriptPlayer* movie);
    bool hasLiveMovies() const;
    // The first class a live registered movie bound to character, or null.
    ClassClosure* classForCharacter(const CharacterDefinition* character);
    // Over the live registered movies in order, the first character bound
    // to type or, failing that, to its nearest base type. With a kind other
    // than -1 the character must be of it (the loaded-movie root counts as a
    // sprite): one of another kind stops the player and raises
    // InvalidQMVError 2136 with the calling code's URL (without calling
    // code, the URL of the movie that bound it).
    CharacterDefinition* findCharacterForClass(const Traits* type, int32_t kind);

    // --- Registered fonts (PlayerToplevelFonts.cpp) ---------------------------------

    // The Font objects script registered, one table for classic embedded
    // fonts and one for compact-outline (DefineFont4) fonts, each keyed by
    // the font's full name ("name style", UTF-8). Registering under a taken
    // key replaces the earlier object.
    void registerFont(bool compactOutline, const std::string& fullName, ScriptObject* font);
    ScriptObject* registeredFont(bool compactOutline, const std::string& fullName) const;
    uint32_t registeredFontCount(bool compactOutline) const;
    ScriptObject* registeredFontAt(bool compactOutline, uint32_t index) const;

    // --- Scripts and display strings ---------------------------------------------

    // The global object of the one script of the toplevel's content domain
    // that defines name, its initialiser run first when it has not run (an
    // error in it leaves no global and passes on). ReferenceError 1065 when
    // no script defines it, 1008 when several do.
    ScriptObject* ensureScriptFor(const Multiname& name);
    // XML and XMLList values as their XML text, anything else as its string.
    String* toDisplayString(Atom value);

    // --- Kept objects, random bytes (PlayerToplevelServices.cpp) -------------------

    // Objects the toplevel keeps alive while they are listed.
    void trackObject(ScriptObject* object);
    // Drops the first entry of object; nothing when it is not listed.
    void untrackObject(ScriptObject* object);
    uint32_t trackedCount() const { return m_tracked.length(); }
    // Listed object index (below trackedCount), in the order they came.
    ScriptObject* trackedObjectAt(uint32_t index) const;
    // One object held weakly: null once collected.
    ScriptObject* getTrackedObject() const;
    void setTrackedObject(ScriptObject* object);
    // A ByteArray of count bytes from the system's random source; null for
    // 0, Error 2004 above 1024, Error 3699 when the source fails.
    Atom generateRandomBytes(uint32_t count);

    // --- The calling code -------------------------------------------------------

    // Of the innermost code context of the running code; SecurityError 2000
    // when there is none.
    SecurityContext* currentSecurityContext();
    DomainEnv* currentDomainEnv();
    PlayerCodeContext* currentPlayerCodeContext();
    // The movie of the running code: the movie of the innermost code
    // context (PlayerTvmCore::movieOfContext), else the player's root movie;
    // SecurityError 2000 likewise. callingMovie answers null instead of
    // raising.
    ScriptPlayer* currentScriptPlayer();
    static ScriptPlayer* callingMovie(TvmCore* core);

    // --- Platform objects ---------------------------------------------------------

    // The toplevel's own platform object factory when it has one, else its
    // player's (null once the player has let its factory go).
    PlatformObjectFactory* platformFactory();
    // Gives the toplevel a factory of its own (null: the player's again).
    void setPlatformFactory(std::unique_ptr<PlatformObjectFactory> factory);
    // The products of that factory, each owned by the caller (the owner
    // object for the clipboard and the datagram socket's peer); null when
    // the factory makes none.
    Clipboard* newPlatformClipboard(ClipboardObject* owner, bool privatePasteboard);
    CursorComponent* newPlatformCursorManager();
    DatagramSocketImpl* newPlatformDatagramSocket(DatagramSocketObject* owner);

    // --- Argument checks ---------------------------------------------------------

    // TypeError 2007 naming the parameter when value is null or undefined.
    void checkNull(Atom value, const char* name);
    void checkNull(const void* pointer, const char* name);
    // RangeError 2027 with the name and the value when value < 0.
    void checkNonNegative(int32_t value, const char* name);
    // ArgumentError 2001 when fewer than expected arrived.
    void checkArgumentCount(int32_t received, int32_t expected);
    // The Array value holds, or null.
    static ArrayObject* asArray(Atom value);
    // The first count elements of the Array value as 32-bit floats (0 past
    // its length); ArgumentError 2005 (parameter 0, Array) for any other
    // value.
    void toFloatArray(Atom value, float* out, uint32_t count);
    // The native core of a BitmapData (a Bitmap stands for the BitmapData
    // it shows) whose pixels exist; ArgumentError 2005 (parameter 0,
    // BitmapData) for any other value.
    BitmapDataCore* toBitmapData(Atom value);
    // 0 to 15 for the interned blend-mode names; ArgumentError 2008
    // naming "blendMode" for anything else.
    int32_t blendModeIndex(String* name);
    int32_t enumArgumentValue(const EnumNameRow* rows, const char* name, String* value);
    int32_t enumArgumentConstant(const EnumConstantRow* rows, const char* name, String* value);
    String* enumArgumentName(const EnumNameRow* rows, const char* name, int32_t value);

    // --- Value builders -----------------------------------------------------------

    Atom newRectangle(int32_t x, int32_t y, int32_t width, int32_t height);
    Atom newRectangleFromBounds(const BoundsRecord& bounds);
    Atom newPoint(double x, double y);
    Atom newMatrix(const TwipsMatrix& matrix);
    Atom newColorTransform(const ColorTransformRecord& transform);

    // An instance of platform error class n with the player's message of
    // id, thrown.
    [[noreturn]] void throwPlatformError(
        int32_t classNumber, int32_t id, String* a1 = nullptr, String* a2 = nullptr, String* a3 = nullptr);

private:
    Atom constructPlatform(int32_t classNumber, int32_t argc, const double* numbers);
    [[noreturn]] void throwNoSecurityContext();
    [[noreturn]] void throwNotAccepted(const char* name);

    Atom definitionIn(DomainEnv* env, String* name);
    const char* callingUrl(ScriptPlayer* movie);
    DomainEnv* lookupEnv(DomainEnv* env);
    // The script that defines the class name names in the toplevel's own
    // content, or null (none, or ambiguous); the domain and the split name
    // through env and qualified.
    MethodEnv* symbolClassScript(String* name, DomainEnv** env, QualifiedName* qualified);
    // The class the script's global holds under name, the script run first if
    // need be; null when it holds none.
    ClassClosure* classOfScript(MethodEnv* script, const Multiname& name);

    DomainEnv* m_platformEnv = nullptr;
    ClassIndexTable* m_platformManifest = nullptr;
    // Manifests of the content libraries loaded here, one per block.
    GCList<ClassIndexTable*> m_libraryManifests;
    PlayerCodeContext* m_codeContext = nullptr;
    AtomList m_tracked; // counted object atoms
    // Registered fonts: the objects (counted atoms) and their keys, index
    // for index; [0] classic, [1] compact-outline.
    AtomList m_fonts[2];
    std::vector<std::string> m_fontNames[2];
    VHgc::GCWeakRef* m_trackedObject = nullptr;
    uint32_t m_creationTime;
    std::vector<MovieHandle> m_movies;
    std::unique_ptr<PlatformObjectFactory> m_platformFactory;
};

} // namespace tvmplus
