// platform/linux/tests/globalscript/HostGlobalBodies.cpp: the bodies of the
// globalisation movie's script (HostGlobal.decl), written as its compiled
// code would run: every call to the platform goes through the VM's
// dispatch.
#include "gen/builtin/BuiltinBlock.h"
#include "gen/hostglobal/HostGlobalization.h"
#include "gen/hostglobal/HostglobalEntries.h"
#include "gen/platform/Collator.h"
#include "gen/platform/CurrencyFormatter.h"
#include "gen/platform/CurrencyParseResult.h"
#include "gen/platform/DateTimeFormatter.h"
#include "gen/platform/DisplayObject.h"
#include "gen/platform/DisplayObjectContainer.h"
#include "gen/platform/LocaleID.h"
#include "gen/platform/NumberFormatter.h"
#include "gen/platform/StringTools.h"
#include "gen/platform/TextField.h"
#include "gen/platform/TextFormat.h"
#include "player/core/vm/PackageFunctions.h"
#include "player/display/natives/MovieClipObject.h"
#include "runtime/builtins/classes/ClassClosure.h"
#include "runtime/builtins/classes/DateClass.h"
#include "runtime/builtins/classes/DateObject.h"
#include "runtime/builtins/classes/DispatchCall.h"
#include "runtime/vm/core/String.h"
#include "runtime/vm/core/Toplevel.h"
#include "runtime/vm/exec/GeneratedCodeSupport.h"
#include "text/classic/natives/TextFieldObject.h"
#include "text/classic/natives/TextFormatObject.h"

#include <initializer_list>
#include <vector>

namespace tvmplus {

namespace {

// Reads its argument as UTF-8 because the word list holds letters outside ASCII written as byte
// escapes: the bytes C3 84 are one letter here, where a Latin-1 reading would make two characters
// of them.
Atom text(ScriptObject* self, const char* utf8)
{
    return self->core()->newStringUTF8(reinterpret_cast<const uint8_t*>(utf8), -1)->toAtom();
}

// Takes a vector, so a caller can pass either a braced list or a line it has built up word by
// word, as the sorted and upper-case lists are.
void trace(ScriptObject* self, std::vector<Atom> values)
{
    PackageFunctions::trace(self->toplevel(), values.data(), int32_t(values.size()));
}

// A field of black text 14 pixels high in the embedded font, placed at y.
TextFieldObject* addField(MovieClipObject* self, String* shown, int32_t y)
{
    using platformlib::DisplayObjectDispatch;
    using platformlib::TextFieldDispatch;
    Toplevel* toplevel = self->toplevel();
    // Slot 0 is the receiver's, so the count passed to the construction is 3 although the array
    // holds four atoms: font, size 14 and colour 0, which is black.
    Atom formatArgs[4] = { kUndefinedAtom, text(self, "Field Sans"), intToAtom(14), intToAtom(0) };
    const Atom format = platformlib::TextFormat_new(toplevel, 3, formatArgs);
    // A construction without arguments still needs the receiver slot, so the array has one element
    // and the count is 0.
    Atom noArgs[1] = { kUndefinedAtom };
    auto* field = atomPointer<TextFieldObject>(platformlib::TextField_new(toplevel, 0, noArgs));
    callByDispatchId(toplevel, field, TextFieldDispatch::embedFonts_set, kTrueAtom);
    // Set before the text below, since a default format applies to text that arrives after it and
    // not to text already in the field.
    callByDispatchId(toplevel, field, TextFieldDispatch::defaultTextFormat_set, format);
    callByDispatchId(toplevel, field, TextFieldDispatch::selectable_set, kFalseAtom);
    callByDispatchId(toplevel, field, DisplayObjectDispatch::width_set, intToAtom(300));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::x_set, intToAtom(10));
    callByDispatchId(toplevel, field, DisplayObjectDispatch::y_set, intToAtom(y));
    callByDispatchId(toplevel, field, TextFieldDispatch::text_set, shown->toAtom());
    // The clip becomes the field's parent. The second field relies on this alone, because its
    // caller drops the returned pointer.
    callByDispatchId(toplevel, self, platformlib::DisplayObjectContainerDispatch::addChild, field->toAtom());
    return field;
}

// A number and a euro amount formatted by the current locale, parsed back
// and shown in a second field.
void formatAndParseNumbers(MovieClipObject* self, Atom current)
{
    using platformlib::CurrencyFormatterDispatch;
    using platformlib::CurrencyParseResultDispatch;
    using platformlib::NumberFormatterDispatch;
    Toplevel* toplevel = self->toplevel();
    TvmCore* core = self->core();
    Atom numberArgs[2] = { kUndefinedAtom, current };
    auto* numbers
        = atomPointer<ScriptObject>(platformlib::NumberFormatter_new<ClassClosure>(toplevel, 1, numberArgs));
    // The formatted text is kept as an atom because it is used three times: traced, given back to
    // parseNumber, and joined into the second field. That last use takes it as a String pointer,
    // so it must be a string atom.
    const Atom number = callByDispatchId(
        toplevel, numbers, NumberFormatterDispatch::formatNumber, core->doubleToAtom(1234567.891));
    trace(self,
        { text(self, "number"), number,
            callByDispatchId(toplevel, numbers, NumberFormatterDispatch::actualLocaleIDName_get),
            callByDispatchId(toplevel, numbers, NumberFormatterDispatch::lastOperationStatus_get) });
    // A braced list is evaluated from left to right, so parseNumber runs before the status is read
    // and the status traced is that of the parse. Moving the status ahead of the parse, or passing
    // the values as ordinary function arguments, would lose that order.
    trace(self,
        { text(self, "parsed"),
            callByDispatchId(toplevel, numbers, NumberFormatterDispatch::parseNumber, number),
            callByDispatchId(toplevel, numbers, NumberFormatterDispatch::lastOperationStatus_get) });

    Atom currencyArgs[2] = { kUndefinedAtom, current };
    auto* currencies = atomPointer<ScriptObject>(
        platformlib::CurrencyFormatter_new<ClassClosure>(toplevel, 1, currencyArgs));
    // As with the number, the text made here is both the input of the parse below and half of the
    // second field's line.
    const Atom amount = callByDispatchId(
        toplevel, currencies, CurrencyFormatterDispatch::format, core->doubleToAtom(1234.5), kTrueAtom);
    trace(self,
        { text(self, "currency"), amount,
            callByDispatchId(toplevel, currencies, CurrencyFormatterDispatch::currencyISOCode_get),
            callByDispatchId(toplevel, currencies, CurrencyFormatterDispatch::lastOperationStatus_get) });
    // The parse answers an object that carries the value and the currency text separately. The
    // status still comes from the formatter, so it has to be read before that formatter is used
    // again.
    auto* parsed = atomPointer<ScriptObject>(
        callByDispatchId(toplevel, currencies, CurrencyFormatterDispatch::parse, amount));
    trace(self,
        { text(self, "amount"), callByDispatchId(toplevel, parsed, CurrencyParseResultDispatch::value_get),
            callByDispatchId(toplevel, parsed, CurrencyParseResultDispatch::currencyString_get),
            callByDispatchId(toplevel, currencies, CurrencyFormatterDispatch::lastOperationStatus_get) });

    // A fixed Date (2027-01-01 12:00 UTC) in the long styles, in the
    // default zone.
    using platformlib::DateTimeFormatterDispatch;
    Atom dateArgs[2] = { kUndefinedAtom, current };
    auto* dates
        = atomPointer<ScriptObject>(platformlib::DateTimeFormatter_new<ClassClosure>(toplevel, 1, dateArgs));
    auto* dateClass = static_cast<DateClass*>(toplevel->builtinClass(builtinlib::classes::Date));
    // The time is in milliseconds since 1970: 20819 days and a half, times 86400000, gives
    // 1798804800000. A fixed instant keeps the traced line from changing with the day it is run
    // on, though the locale and the time zone still shape it.
    DateObject* fixed = dateClass->newDate(1798804800000.0);
    trace(self,
        { text(self, "date"),
            callByDispatchId(toplevel, dates, DateTimeFormatterDispatch::format, fixed->toAtom()),
            callByDispatchId(toplevel, dates, DateTimeFormatterDispatch::lastOperationStatus_get) });

    // Joins the two texts with two spaces between them. The field goes at y 100, below the word
    // list at y 20.
    String* shown = core->concatStrings(atomPointer<String>(number), core->internStringLatin1("  "));
    addField(self, core->concatStrings(shown, atomPointer<String>(amount)), 100);
}

} // namespace

// public function HostGlobalization()
void HostGlobalization_construct(MovieClipObject* self, MethodEnv* env)
{
    using platformlib::CollatorDispatch;
    using platformlib::StringToolsDispatch;
    // The base class is constructed first, before the clip is given children or has its slot
    // written.
    callSuperConstructor(env, self->toAtom(), 0, nullptr);
    Toplevel* toplevel = self->toplevel();
    // DEFAULT is read from the LocaleID class object itself. The one atom is then handed to each
    // of the objects constructed below, so they all ask for the same locale and their actual
    // locale names can be compared in the trace.
    const Atom current
        = toplevel->getPublicProperty(platformlib::LocaleID_class<ClassClosure>(toplevel)->toAtom(),
            self->core()->internStringLatin1("DEFAULT"));

    // A sorting collator of the current locale; argv[0] is the receiver
    // slot of a construction.
    Atom collatorArgs[3] = { kUndefinedAtom, current, text(self, "sorting") };
    // The count is 2, the locale and the mode, and leaves out the receiver slot.
    auto* collator
        = atomPointer<ScriptObject>(platformlib::Collator_new<ClassClosure>(toplevel, 2, collatorArgs));
    trace(self,
        { text(self, "collator"),
            callByDispatchId(toplevel, collator, CollatorDispatch::actualLocaleIDName_get),
            callByDispatchId(toplevel, collator, CollatorDispatch::lastOperationStatus_get) });

    // An insertion sort by the collator's compare.
    std::vector<Atom> words;
    // The literal for the third word is split before its last letter because a hex escape takes in
    // every hex digit that follows: an e directly after 9F would be read as part of the escape.
    // The other escapes are followed by p and l, which are not hex digits.
    for (const char* word : { "Zebra", "\xC3\x84pfel",
             "stra\xC3\x9F"
             "e",
             "apfel", "\xC3\x96l", "Birne" })
        words.push_back(text(self, word));
    // Before each round the words below i are already in order, and the round moves word i down to
    // its place. In the first round, i = 1, Zebra is compared with the word after it; a positive
    // answer swaps them, j becomes 0 and the round ends.
    for (size_t i = 1; i < words.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            const Atom order
                = callByDispatchId(toplevel, collator, CollatorDispatch::compare, words[j - 1], words[j]);
            // Stopping on zero as well as on a negative answer leaves words the collator holds
            // equal in their first order. The answer is read as an integer atom.
            if (atomIntValue(order) <= 0)
                break;
            std::swap(words[j - 1], words[j]);
        }
    // The label goes in front of the words, so the whole sorted list is traced as one line.
    std::vector<Atom> line { text(self, "sorted") };
    line.insert(line.end(), words.begin(), words.end());
    trace(self, line);
    // This status belongs to the last comparison the sort made, not to the sort as a whole.
    trace(self,
        { text(self, "compare"),
            callByDispatchId(toplevel, collator, CollatorDispatch::lastOperationStatus_get) });

    // Upper case by a StringTools of the same locale.
    Atom toolsArgs[2] = { kUndefinedAtom, current };
    // Built once and used for each word, so the status traced after the loop is that of the last
    // word mapped.
    auto* tools
        = atomPointer<ScriptObject>(platformlib::StringTools_new<ClassClosure>(toplevel, 1, toolsArgs));
    // The loop fills two results from the same mapped words: this list for the trace, and one
    // string for the field.
    std::vector<Atom> upper { text(self, "upper") };
    TvmCore* core = self->core();
    String* shown = core->emptyString();
    for (Atom word : words) {
        const Atom mapped = callByDispatchId(toplevel, tools, StringToolsDispatch::toUpperCase, word);
        upper.push_back(mapped);
        // A space is added just when something is already there, so the string has none at its
        // start: the first word goes in bare, and each later one brings its space with it.
        if (shown->length())
            shown = core->concatStrings(shown, core->internStringLatin1(" "));
        shown = core->concatStrings(shown, atomPointer<String>(mapped));
    }
    trace(self, upper);
    trace(self,
        { text(self, "stringTools"),
            callByDispatchId(toplevel, tools, StringToolsDispatch::actualLocaleIDName_get),
            callByDispatchId(toplevel, tools, StringToolsDispatch::lastOperationStatus_get) });

    // The list in a field; the numbers in a second one.
    hostgloballib::HostGlobalizationSlotsAccess<> fields(self);
    // The clip's own slot keeps the first field. The second field, made by the call below, is
    // reached through the display list.
    fields.setField(addField(self, shown, 20));
    formatAndParseNumbers(self, current);
}

} // namespace tvmplus
