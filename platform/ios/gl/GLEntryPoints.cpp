// platform/ios/gl/GLEntryPoints.cpp
#include "platform/ios/gl/GLEntryPoints.h"

#include <EGL/egl.h>

#include <cstring>
#include <mutex>
#include <type_traits>

namespace {

// Gives an inert call its answer. For a void result the constexpr branch is discarded and the body
// is empty, which lets the caller write return zeroOf<result>() for void entries too. For the
// others it value-initialises: glGetString answers a null pointer, glGetError 0 (GL_NO_ERROR), and
// glCheckFramebufferStatus 0, which is not GL_FRAMEBUFFER_COMPLETE.
template <class T> T zeroOf()
{
    if constexpr (!std::is_void_v<T>)
        return T {};
}

// Builds the table by running the entry list over a default one, whose fields start null. Fields
// and assignments come from the same list, so no field can be left out when an entry is added.
GLEntryPoints makeInert()
{
    GLEntryPoints table;
// A lambda without captures converts to a plain function pointer, so it fits the field of the same
// signature. The body ignores its parameters: output arguments are left as they were, so after an
// inert glGenTextures or glGetIntegerv the caller still holds whatever it put there before the
// call.
#define VH_GL_INERT(result, name, params, args) table.name = [] params -> result { return zeroOf<result>(); };
    VH_GL_ENTRY_POINTS(VH_GL_INERT)
#undef VH_GL_INERT
    return table;
}

// Lives as long as the process and is never changed after it is built, so its address can be
// handed out freely. The name is local to this source file; other code reaches the table through
// inert().
const GLEntryPoints kInert = makeInert();

// Indexed by GLCall: the strings and the enumerators are expanded from the same list in the same
// order, so kNames[0] is "glActiveTexture" just as GLCall::glActiveTexture is 0, and the array has
// kCount elements.
const char* const kNames[] = {
#define VH_GL_NAME(result, name, params, args) #name,
    VH_GL_ENTRY_POINTS(VH_GL_NAME)
#undef VH_GL_NAME
};

// Fields are null until driverGLEntryPoints has run its loader. After that the table is not
// written again, so a pointer to it stays good for the rest of the process.
GLEntryPoints g_driver;
// True once the loader has found at least one entry. It stays false both before the load and after
// a load that found nothing, and setGLEntryPoints treats the two cases alike.
bool g_driverLoaded = false;
// Limits the lookup to one run, whatever it finds. A load that found no entry is remembered as
// well: later calls answer null without asking the driver again.
std::once_flag g_driverOnce;

} // namespace

namespace gldetail {
// Starting with an address rather than null is what lets gl() dereference the pointer without a
// test. It has external linkage, unlike the tables above, because the inline gl() in the header
// reads it from other source files.
const GLEntryPoints* g_table = &kInert;
} // namespace gldetail

// The answer is a string literal, so the caller may keep it and must not free it. It is never
// null, even for a value outside the list.
const char* GLEntryPoints::nameOf(GLCall call)
{
    // The cast turns a negative value into a very large unsigned one, so the single comparison
    // below rejects both ends: GLCall(-1) as well as kCount, which equals the array's size.
    const auto index = size_t(call);
    return index < std::size(kNames) ? kNames[index] : "";
}

// Compares name with the entries one after another, case included, so it costs a string comparison
// per entry and suits setup rather than drawing. Null can mean two things: the list has no such
// name, or table's own field is still null. In a table that was completed from inert() only the
// first is possible.
const void* GLEntryPoints::entryNamed(const GLEntryPoints& table, const char* name)
{
    // strcmp needs a real string, so a null name is answered here before the first comparison.
    if (!name)
        return nullptr;
// The second macro parameter is called entry, not name as in the other expansions: with name it
// would also replace the function's argument inside strcmp. The cast drops the signature, so
// whoever calls the result must first cast it back to the entry's exact function type.
#define VH_GL_NAMED(result, entry, params, args)                                                             \
    if (std::strcmp(name, #entry) == 0)                                                                      \
        return reinterpret_cast<const void*>(table.entry);
    // Expands to a chain of independent ifs. For "glBlitFramebuffer" the earlier comparisons fail,
    // the fifth matches and returns that field of table, whichever table was passed, and not
    // necessarily the one in force.
    VH_GL_ENTRY_POINTS(VH_GL_NAMED)
#undef VH_GL_NAMED
    return nullptr;
}

// Hands out the shared table itself, not a copy. A test that wants to replace a few calls copies
// it into its own GLEntryPoints and changes the copy.
const GLEntryPoints& GLEntryPoints::inert()
{
    return kInert;
}

// Fields already set are kept, so it can be run more than once on a table without harm. A field
// that is null in both tables stays null, so the fallback has to be whole for the result to be
// whole. For example, a fake that sets only glBindTexture and is completed from inert() records
// its binds, while its glGetError answers 0.
void GLEntryPoints::completeFrom(GLEntryPoints& table, const GLEntryPoints& fallback)
{
// Tests each pointer on its own, so a table may mix entries from both sources. A completed field
// holds the very pointer of the fallback, so comparing it with the fallback's field tells whether
// the table had an entry of its own.
#define VH_GL_COMPLETE(result, name, params, args)                                                           \
    if (!table.name)                                                                                         \
        table.name = fallback.name;
    VH_GL_ENTRY_POINTS(VH_GL_COMPLETE)
#undef VH_GL_COMPLETE
}

// Loads and answers the driver's table but does not put it in force: gl() keeps its current table
// until the result goes to setGLEntryPoints. Null means that not a single name was found; a driver
// that knows only some of them still gets a table.
const GLEntryPoints* driverGLEntryPoints()
{
    // Threads that arrive during the first call wait here until the table is complete, so none of
    // them sees it half filled.
    std::call_once(g_driverOnce, [] {
        // The driver answers every name through one lookup (its
        // get-all-proc-addresses extension); an entry it does not know
        // (the discard extension on a driver without it) stays inert.
        bool any = false;
// The cast trusts the list: eglGetProcAddress returns an untyped function pointer, and nothing
// compares its real signature with params. A non-null answer also does not prove that the current
// context supports the function, since EGL may return a pointer for an extension the context
// lacks; code that uses extension entries still has to check for the extension itself.
#define VH_GL_LOAD(result, name, params, args)                                                               \
    g_driver.name = reinterpret_cast<result(*) params>(eglGetProcAddress(#name));                            \
    any = any || g_driver.name;
        // The result in any must be gathered before the table is completed. Afterwards no field is
        // null, and a process without a driver would look the same as one with it.
        VH_GL_ENTRY_POINTS(VH_GL_LOAD)
#undef VH_GL_LOAD
        GLEntryPoints::completeFrom(g_driver, kInert);
        // Set after completion, so once the flag is true the table it vouches for has no null
        // field.
        g_driverLoaded = any;
    });
    // The read comes after call_once, which orders it after the loader's write even when another
    // thread ran the loader.
    return g_driverLoaded ? &g_driver : nullptr;
}

// Keeps the pointer and not a copy, so the caller's table must outlive its time in force. Its
// fields are not checked either: a partial table has to go through completeFrom first, or the
// first call to a missing entry jumps through null. The switch is a plain store for the whole
// process, so it must not overlap GL calls on other threads.
const GLEntryPoints* setGLEntryPoints(const GLEntryPoints* table)
{
    // Read before the store below, and never null, so handing the answer back to this function
    // later restores exactly the table that was in force. Nested replacements must be undone in
    // reverse order.
    const GLEntryPoints* old = gldetail::g_table;
    // Null does not start a load. If driverGLEntryPoints has not run yet, or found nothing, this
    // picks the inert table even on a machine that has a driver.
    if (!table)
        table = g_driverLoaded ? &g_driver : &kInert;
    // Takes effect at the next gl(). Code that stored the reference from an earlier gl() goes on
    // using the old table.
    gldetail::g_table = table;
    return old;
}
