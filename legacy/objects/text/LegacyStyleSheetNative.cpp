// legacy/objects/text/LegacyStyleSheetNative.cpp: the legacy StyleSheet
// (113): marking an object a style sheet (kind 23), styling its fields
// again, and its three text readers: style text into an object of style
// objects, font-family lists onto the device names, and "#RRGGBB" colours.
// Every read stays inside the text; failures answer null.
#include "legacy/objects/text/LegacyTextNatives.h"
#include "legacy/objects/text/LegacyTextShared.h"

#include "legacy/objects/LegacyScriptObject.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/DisplayListManager.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/CssText.h"
#include "text/classic/LegacyStyleSheetRef.h"
#include "text/classic/RichEdit.h"
#include "tools/debug/PlayerDebugger.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace stylesheetnative {

using namespace legacytext;

namespace {

// Serves the style sheet's native calls, chosen by method id. The entry function first turns an
// object argument into text, then finds the receiving object and either marks it as a style sheet,
// restyles the fields that use it, or hands a copy of the text to one of three parsers. The
// parsers walk the copy between a current and an end pointer and report failure by a null pointer
// or -1. Their callers set the result to null beforehand, so a failure needs no further step.
enum : uint64_t {
    kConstructor = 0,
    kRefreshUsers = 100,
    // The three parser ids must stay adjacent, because the entry function picks them out with a
    // range test before converting the argument.
    kParseStyleText = 101,
    kParseFontFamilies = 102,
    kParseColour = 103,
};
// Further selectors of one rule get no style object.
constexpr size_t kMostSelectors = 16;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A blank ends a selector, so "a b {" reads "a", then finds "b" where ',' or '{' must follow, and
// fails as a whole.
bool isSelectorEnd(char c)
{
    return isBlank(c) || c == ',' || c == '{';
}

// "font-size" as "fontSize"; a trailing hyphen stays.
std::string camelCased(const char* begin, const char* end)
{
    std::string out;
    for (const char* p = begin; p < end; ++p) {
        // The character after a hyphen is taken whatever it is, so "a--b" becomes "a-b" and a
        // leading hyphen makes the next letter upper case.
        if (*p == '-' && p + 1 < end) {
            ++p;
            out.push_back(*p >= 'a' && *p <= 'z' ? char(*p - 'a' + 'A') : *p);
        } else {
            out.push_back(*p);
        }
    }
    return out;
}

// The object of style objects the text describes; null on a syntax error.
LegacyScriptObject* parseStyleText(CorePlayer* player, const std::string& text, int version)
{
    LegacyScriptObject* result = player->newLegacyObject(0);
    const char* p = text.c_str();
    const char* const end = p + text.size();
    for (;;) {
        // Selectors up to the body.
        std::vector<std::string> selectors;
        for (;;) {
            p = csstext::skipCssSpace(p, end);
            // Running out of text between rules is no error: blank text gives an object without
            // members.
            if (p >= end)
                return result;
            const char* start = p;
            while (p < end && !isSelectorEnd(*p))
                ++p;
            // Selectors past the limit are still scanned, so that the body after them is found,
            // but their names are dropped.
            if (selectors.size() < kMostSelectors) {
                const std::string selector(start, p);
                // The style object is stored before the body is read, so a selector whose text
                // ends before '{' still appears, with an empty style. A later rule for the same
                // name starts again from an empty one.
                result->setMemberByName(selector.c_str(), ScriptAtom::object(player->newLegacyObject(0)), 0);
                selectors.push_back(selector);
            }
            p = csstext::skipCssSpace(p, end);
            if (p >= end)
                return result;
            if (*p == ',') {
                ++p;
                continue;
            }
            if (*p != '{')
                return nullptr;
            ++p;
            break;
        }
        // The styles the declarations go to are those the result holds
        // now: a selector named again (in any spelling the member names
        // take as one) replaced its first style, which nothing holds any
        // more and the collector may free.
        std::vector<LegacyScriptObject*> styles;
        for (const std::string& selector : selectors) {
            LegacyMemberRecord* member = result->findMemberByName(selector.c_str());
            const ScriptAtom value = member ? member->value.resolved() : ScriptAtom::undefined();
            // Selectors that share a member give the same object, which is listed once so that
            // each declaration is set on it once.
            if (value.isObject()
                && std::find(styles.begin(), styles.end(), value.objectValue()) == styles.end())
                styles.push_back(value.objectValue());
        }
        // Declarations up to '}'.
        for (;;) {
            // Text may end between declarations: "p{color:red;" keeps its style, while
            // "p{color:red" ends inside a value and fails below.
            if (p >= end)
                return result;
            if (*p == '}') {
                ++p;
                break;
            }
            // From version 8 comments and blanks may stand before a property or the closing brace.
            // In older content "p{}" is accepted but "p{ }" gives null.
            if (version >= 8) {
                p = csstext::skipCssSpace(p, end);
                if (p >= end)
                    return result;
                if (*p == '}') {
                    ++p;
                    break;
                }
            } else {
                // Older content passes blanks only: a comment, or a '}'
                // after blanks, is no property name.
                while (p < end && isBlank(*p))
                    ++p;
                if (p >= end)
                    return result;
                if (*p == '}' || (*p == '/' && p + 1 < end && p[1] == '*'))
                    return nullptr;
            }
            const char* name = p;
            while (p < end && !isBlank(*p) && *p != ':')
                ++p;
            p = csstext::skipCssSpace(p, end);
            // Something other than a colon after the name is an error, so "font size:" fails at
            // the "s".
            if (p >= end || *p != ':')
                return nullptr;
            const std::string property = camelCased(name, p);
            p = csstext::skipCssSpace(p + 1, end);
            const char* value = p;
            // The value stops at the first of these characters, even inside quotes. A '}' is left
            // unread for the top of the loop, which closes the rule.
            while (p < end && *p != ';' && *p != '\r' && *p != '\n' && *p != '}')
                ++p;
            if (p >= end)
                return nullptr;
            const std::string declared(value, p);
            for (LegacyScriptObject* style : styles) {
                ScriptAtom string;
                // The fixed version 7 stores the text the same way for all content, apart from the
                // code page form that version 5 gets.
                string.setString(player, declared.c_str(), 7);
                style->setMemberByName(property.c_str(), string, 0);
            }
            // A semicolon also passes the blanks after it, whereas a line end passes just one
            // character. After "\r\n" older content therefore still has a blank before '}' and
            // fails.
            if (*p == ';')
                p = csstext::skipCssSpace(p + 1, end);
            else if (*p == '\r' || *p == '\n')
                ++p;
        }
    }
}

// Compares the whole name without regard to case. Null means that the name is no generic one and
// goes out unchanged.
const char* genericFamily(const std::string& name)
{
    static constexpr struct {
        const char* css;
        const char* device;
    } kGeneric[] = { { "sans-serif", "_sans" }, { "serif", "_serif" }, { "mono", "_typewriter" } };
    for (const auto& row : kGeneric)
        if (strcasecmp(name.c_str(), row.css) == 0)
            return row.device;
    return nullptr;
}

// Splits the list at commas, removes quotes and joins the names again without blanks between them.
// For example, Arial, "Times New Roman", serif becomes Arial,Times New Roman,_serif.
std::string parseFontFamilies(const std::string& text)
{
    std::string out;
    auto append = [&](const std::string& name) {
        if (!out.empty())
            out.push_back(',');
        const char* generic = genericFamily(name);
        out += generic ? generic : name;
    };
    const char* p = text.c_str();
    const char* const end = p + text.size();
    while (p < end) {
        while (p < end && (*p == ' ' || *p == '\t'))
            ++p;
        if (p >= end)
            break;
        if (*p == '"') {
            const char* start = ++p;
            while (p < end && *p != '"')
                ++p;
            // Without a closing quote the name runs to the end of the text.
            const std::string name(start, p);
            if (p < end)
                ++p;
            while (p < end && (*p == ' ' || *p == '\t'))
                ++p;
            // The break leaves the whole loop, so families after this one are lost as well: A, "B"
            // x, C gives just A.
            if (p < end && *p != ',')
                break; // text after the quotes: the name is dropped
            if (!name.empty())
                append(name);
        } else {
            const char* start = p;
            while (p < end && *p != ',')
                ++p;
            append(std::string(start, p));
        }
        if (p < end)
            ++p; // the comma
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "#" and exactly six hexadecimal digits; -1 for anything else.
int64_t parseColour(const std::string& text)
{
    // The length test comes first, so the loop below can read positions 1 to 6 without a check of
    // its own.
    if (text.size() != 7 || text[0] != '#')
        return -1;
    int64_t colour = 0;
    for (size_t i = 1; i < 7; ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0)
            return -1;
        // Each digit shifts the earlier ones by four bits: "#FF8000" ends as 0xFF8000, which is
        // 16744448.
        colour = colour * 16 + digit;
    }
    return colour;
}

// Every field of tree whose sheet is sheet, children before their parent.
void restyleTree(CorePlayer* player, SObject* node, LegacyScriptObject* sheet)
{
    for (SObject* child = node->firstChild(); child; child = child->nextSibling())
        restyleTree(player, child, sheet);
    RichEdit* field = node->editText();
    // A field may use a sheet of another kind, or none; the cast then gives null and the field is
    // left alone.
    auto* ref = field ? dynamic_cast<LegacyStyleSheetRef*>(field->getStyleSheet()) : nullptr;
    if (!ref || !ref->getObject().isObject() || ref->getObject().objectValue() != sheet)
        return;
    // The styles are applied before the node is marked for redrawing.
    field->reapplyStyleSheet();
    node->invalidate(1);
}

// Copies the player's buffer and frees it at once, so callers own a plain string. A null buffer
// reads as an empty text.
std::string argumentText(CorePlayer* player, ScriptAtom value)
{
    char* bytes = player->valueToStringStrict(value);
    std::string out = bytes ? bytes : "";
    VHgc::systemFree(bytes);
    return out;
}

} // namespace

} // namespace stylesheetnative

// Entry for the class's native calls. Unknown ids, and calls without a usable receiver, return
// with the result untouched.
void styleSheetNative(LegacyNativeCall& call)
{
    using namespace legacytext;
    using namespace stylesheetnative;
    CorePlayer* player = call.player;
    const uint64_t id = call.methodId;
    {
        // Converting an object can end the clip's thread. The hold notices this, and the call
        // stops before it reads anything else; the conversion is therefore done first, in its own
        // block.
        ThreadHandleRef hold(call.clip);
        if (id >= kParseStyleText && id <= kParseColour && call.argumentCount >= 1)
            player->coerceObjectToStringInPlace(call.arguments[0]);
        if (hold.died())
            return;
    }
    LegacyScriptObject* self = player->toLegacyObject(call.thisValue);
    if (!self)
        return;
    switch (id) {
    case kConstructor:
        // Only a constructor call on a plain unbound object changes its kind, so an object that
        // already serves another class is not taken over.
        if (call.constructor && self->isUnboundPlainObject()) {
            self->setKind(kKindStyleSheet);
            player->debugger().reportGetterValues(self);
        }
        break;
    case kRefreshUsers: {
        // Fields in any display list of the player may use this sheet, so each list is walked from
        // its root.
        DisplayListIterator lists(player->displayListManager());
        while (DisplayList* list = lists.next())
            if (SObject* top = list->getRoot())
                restyleTree(player, top, self);
        break;
    }
    case kParseStyleText:
        call.result.setNull();
        if (call.argumentCount >= 1)
            if (LegacyScriptObject* styles = parseStyleText(
                    player, argumentText(player, call.arguments[0]), player->currentQMVVersion()))
                call.result.setObject(styles);
        break;
    case kParseFontFamilies:
        call.result.setNull();
        if (call.argumentCount >= 1)
            call.result.setString(
                player, parseFontFamilies(argumentText(player, call.arguments[0])).c_str(), 7);
        break;
    case kParseColour: {
        call.result.setNull();
        const int64_t colour
            = call.argumentCount >= 1 ? parseColour(argumentText(player, call.arguments[0])) : -1;
        // Zero is a valid colour, "#000000", so failure is told by the sign.
        if (colour >= 0)
            call.result.setNumber(player, double(colour));
        break;
    }
    default:
        break;
    }
}
