// text/classic/CSMBuiltinSettings.cpp: the built-in stroke-modulation
// settings, as static records in points, loaded once into the renderer's
// table.
#include "text/classic/CSMTable.h"

namespace {

// Size in points, colour type, outside cutoff, inside cutoff and a fifth
// value nothing reads; a set ends at a size of 0 or less.
struct StaticRecord {
    // Points, not pixels: the loader multiplies by 4/3, so 12 here is found at a size of 16.
    float points;
    // 0 for dark text and 1 for light; the search compares it exactly, so the two kinds never
    // bracket each other.
    int32_t colorType;
    // Comes before the inside value, the reverse of the order in which the loader fills CSMRecord;
    // it copies by field name. In these sets the outside value is negative and the inside one
    // positive.
    float outside;
    float inside;
    float unused;
};
// The loader has no length to go by and stops at this record, so a set without it would be read
// past its end.
constexpr StaticRecord kSetEnd { 0, 0, 0, 0, 0 };

// Dark records first, then light ones (set A: its light pair twice, then
// its dark pair twice); the order settles ties in the bracket search.
const StaticRecord kSetA[] = {
    { 16, 1, -0.56f, 0.5f, 0 },
    { 32, 1, -0.8f, 0.8f, 0 },
    { 16, 1, -0.56f, 0.5f, 0 },
    { 32, 1, -0.8f, 0.8f, 0 },
    { 16, 0, -0.56f, 0.5f, 0 },
    { 32, 0, -0.8f, 0.8f, 0 },
    { 16, 0, -0.56f, 0.5f, 0 },
    { 32, 0, -0.8f, 0.8f, 0 },
    kSetEnd,
};

// Dark text at 10 points falls between the 9 and 13 records. Below 6 points only an upper
// neighbour exists, and from 20 points on only a lower one.
const StaticRecord kSetB[] = {
    { 6, 0, -0.405f, 0.304f, 0 },
    { 8, 0, -0.407f, 0.373f, 0 },
    { 9, 0, -0.42f, 0.56f, 0 },
    { 13, 0, -0.42f, 0.56f, 0 },
    { 20, 0, -0.47f, 0.61f, 0 },
    { 6, 1, -0.675f, 0.075f, 0 },
    { 9, 1, -0.595f, 0.255f, 0 },
    { 12, 1, -0.54f, 0.4f, 0 },
    { 20, 1, -0.55f, 0.65f, 0 },
    kSetEnd,
};

// Shared by many faces, so an edit here changes all of them. The dark records at 9 and 13 hold
// equal cutoffs, so both ends of that bracket agree.
const StaticRecord kSetC[] = {
    { 6, 0, -0.44f, 0.436f, 0 },
    { 8, 0, -0.43f, 0.494f, 0 },
    { 9, 0, -0.42f, 0.56f, 0 },
    { 13, 0, -0.42f, 0.56f, 0 },
    { 20, 0, -0.47f, 0.61f, 0 },
    { 6, 1, -0.675f, 0.075f, 0 },
    { 9, 1, -0.545f, 0.305f, 0 },
    { 12, 1, -0.5f, 0.44f, 0 },
    { 20, 1, -0.55f, 0.65f, 0 },
    kSetEnd,
};

// Used only for Arial in style 2. The two colours have separate size steps: at 10 points dark text
// lies between 6 and 12, light text between 9 and 12.
const StaticRecord kSetD[] = {
    { 6, 0, -0.416f, 0.316f, 0 },
    { 12, 0, -0.416f, 0.516f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.685f, 0.065f, 0 },
    { 9, 1, -0.695f, 0.155f, 0 },
    { 12, 1, -0.62f, 0.32f, 0 },
    { 20, 1, -0.65f, 0.55f, 0 },
    kSetEnd,
};

// The dark cutoffs are the same at 6 and 12 points and change only towards 20.
const StaticRecord kSetE[] = {
    { 6, 0, -0.42f, 0.56f, 0 },
    { 12, 0, -0.42f, 0.56f, 0 },
    { 20, 0, -0.47f, 0.61f, 0 },
    { 6, 1, -0.575f, 0.175f, 0 },
    { 9, 1, -0.395f, 0.455f, 0 },
    { 12, 1, -0.42f, 0.52f, 0 },
    { 20, 1, -0.55f, 0.65f, 0 },
    kSetEnd,
};

const StaticRecord kSetF[] = {
    { 6, 0, -0.29f, 0.77f, 0 },
    { 12, 0, -0.44f, 0.54f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.473f, 0.393f, 0 },
    { 12, 1, -0.443f, 0.498f, 0 },
    { 20, 1, -0.637f, 0.695f, 0 },
    kSetEnd,
};

// The serif default of the table, in effect: Times New Roman, Garamond and others in style 0 point
// here, so it is shared like set C.
const StaticRecord kSetG[] = {
    { 6, 0, -0.485f, 0.336f, 0 },
    { 12, 0, -0.44f, 0.54f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.765f, 0.105f, 0 },
    { 9, 1, -0.835f, 0.195f, 0 },
    { 12, 1, -0.76f, 0.32f, 0 },
    { 20, 1, -0.8f, 0.4f, 0 },
    kSetEnd,
};

// The dark steps stand close together at 9 and 10 and then jump to 20, so dark text at 15 points
// is bracketed by 10 and 20, light text by 12 and 20.
const StaticRecord kSetH[] = {
    { 6, 0, -0.53f, 0.25f, 0 },
    { 9, 0, -0.44f, 0.2f, 0 },
    { 10, 0, -0.438f, 0.238f, 0 },
    { 20, 0, -0.6f, 0.4f, 0 },
    { 6, 1, -0.825f, 0.075f, 0 },
    { 9, 1, -0.825f, 0.025f, 0 },
    { 12, 1, -0.82f, 0.12f, 0 },
    { 20, 1, -0.86f, 0.34f, 0 },
    kSetEnd,
};

const StaticRecord kSetI[] = {
    { 6, 0, -0.45f, 0.33f, 0 },
    { 12, 0, -0.43f, 0.53f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.715f, 0.035f, 0 },
    { 9, 1, -0.735f, 0.115f, 0 },
    { 12, 1, -0.65f, 0.29f, 0 },
    { 20, 1, -0.66f, 0.54f, 0 },
    kSetEnd,
};

const StaticRecord kSetJ[] = {
    { 6, 0, -0.415f, 0.365f, 0 },
    { 12, 0, -0.43f, 0.53f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.675f, 0.075f, 0 },
    { 9, 1, -0.545f, 0.305f, 0 },
    { 12, 1, -0.5f, 0.44f, 0 },
    { 20, 1, -0.55f, 0.65f, 0 },
    kSetEnd,
};

// Both colours step at 6, 10 and 20, so a size has the same neighbours in either one.
const StaticRecord kSetK[] = {
    { 6, 0, -0.485f, 0.336f, 0 },
    { 10, 0, -0.438f, 0.238f, 0 },
    { 20, 0, -0.6f, 0.4f, 0 },
    { 6, 1, -0.781f, 0.01f, 0 },
    { 10, 1, -0.824f, 0.059f, 0 },
    { 20, 1, -0.86f, 0.34f, 0 },
    kSetEnd,
};

const StaticRecord kSetL[] = {
    { 6, 0, -0.5f, 0.56f, 0 },
    { 8, 0, -0.5f, 0.56f, 0 },
    { 9, 0, -0.48f, 0.55f, 0 },
    { 10, 0, -0.475f, 0.575f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.725f, 0.025f, 0 },
    { 9, 1, -0.895f, 0.155f, 0 },
    { 12, 1, -0.815f, 0.235f, 0 },
    { 20, 1, -0.79f, 0.41f, 0 },
    kSetEnd,
};

// Light text has two records at 6 points. From 6 points up the search takes the later one as the
// lower neighbour (-0.745, 0.105); below 6 it keeps the earlier one as the upper neighbour
// (-0.725, 0.025). Swapping them would change both results.
const StaticRecord kSetM[] = {
    { 6, 0, -0.465f, 0.315f, 0 },
    { 12, 0, -0.43f, 0.53f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.725f, 0.025f, 0 },
    { 6, 1, -0.745f, 0.105f, 0 },
    { 12, 1, -0.76f, 0.18f, 0 },
    { 20, 1, -0.79f, 0.41f, 0 },
    kSetEnd,
};

const StaticRecord kSetN[] = {
    { 6, 0, -0.407f, 0.373f, 0 },
    { 8, 0, -0.39f, 0.49f, 0 },
    { 9, 0, -0.42f, 0.56f, 0 },
    { 13, 0, -0.42f, 0.56f, 0 },
    { 20, 0, -0.47f, 0.61f, 0 },
    { 6, 1, -0.675f, 0.075f, 0 },
    { 9, 1, -0.595f, 0.255f, 0 },
    { 12, 1, -0.55f, 0.39f, 0 },
    { 20, 1, -0.55f, 0.65f, 0 },
    kSetEnd,
};

// Dark text has equal cutoffs at 6 and 20 points, so the size makes no difference to them.
const StaticRecord kSetO[] = {
    { 6, 0, -0.29f, 0.77f, 0 },
    { 20, 0, -0.29f, 0.77f, 0 },
    { 6, 1, -0.675f, 0.075f, 0 },
    { 9, 1, -0.405f, 0.45f, 0 },
    { 12, 1, -0.37f, 0.57f, 0 },
    { 20, 1, -0.5f, 0.7f, 0 },
    kSetEnd,
};

const StaticRecord kSetP[] = {
    { 6, 0, -0.437f, 0.337f, 0 },
    { 12, 0, -0.43f, 0.53f, 0 },
    { 20, 0, -0.55f, 0.65f, 0 },
    { 6, 1, -0.735f, 0.015f, 0 },
    { 9, 1, -0.785f, 0.065f, 0 },
    { 12, 1, -0.73f, 0.21f, 0 },
    { 20, 1, -0.88f, 0.32f, 0 },
    kSetEnd,
};

// Dark cutoffs widen from 6 through 8 to 9 points, stay level up to 13 and widen again at 20.
const StaticRecord kSetQ[] = {
    { 6, 0, -0.36f, 0.42f, 0 },
    { 8, 0, -0.39f, 0.49f, 0 },
    { 9, 0, -0.42f, 0.56f, 0 },
    { 13, 0, -0.42f, 0.56f, 0 },
    { 20, 0, -0.47f, 0.61f, 0 },
    { 6, 1, -0.675f, 0.075f, 0 },
    { 9, 1, -0.595f, 0.255f, 0 },
    { 12, 1, -0.5f, 0.44f, 0 },
    { 20, 1, -0.55f, 0.65f, 0 },
    kSetEnd,
};

// Ties a face name and style to a set. Several entries may point at one set, because the loader
// copies the records and each table entry then owns its own.
struct StaticEntry {
    // Matched exactly, case and spaces included, so "Arial Italic" is a name of its own and not a
    // style of "Arial".
    const char* name;
    int32_t style;
    const StaticRecord* records;
};

// Each pair of name and style appears once. The lookup returns the first exact match, so a second
// entry for the same pair would never be reached.
const StaticEntry kBuiltinEntries[] = {
    { "default", 0, kSetA },
    { "Andale Mono IPA", 0, kSetB },
    { "Arial", 0, kSetC },
    { "Arial Italic", 0, kSetC },
    { "Arial", 2, kSetD },
    { "Arial Black", 0, kSetE },
    { "Bell MT", 0, kSetB },
    { "Bernard MT Condensed", 0, kSetF },
    { "Bodoni MT", 0, kSetG },
    { "Bookman OS", 0, kSetC },
    { "Calisto MT", 0, kSetB },
    { "Castellar", 0, kSetH },
    { "Centaur", 0, kSetG },
    { "Century Gothic", 0, kSetI },
    { "Century Schoolbook", 0, kSetC },
    { "Colona MT", 0, kSetB },
    { "Comic Sans MS", 0, kSetJ },
    { "Courier New", 0, kSetH },
    { "Curlz MT", 0, kSetK },
    { "Engravers MT", 0, kSetG },
    { "Felix Titling", 0, kSetG },
    { "Footlight MT Light", 0, kSetG },
    { "Forte", 0, kSetE },
    { "Garamond", 0, kSetG },
    { "Georgia", 0, kSetL },
    { "Georgia", 2, kSetM },
    { "Gill Sans MT", 0, kSetC },
    { "Helvetica", 0, kSetN },
    { "Impact", 0, kSetO },
    { "Imprint MT Shadow", 0, kSetG },
    { "Lucida Console", 0, kSetC },
    { "Lucida Sans Regular", 0, kSetC },
    { "Matura MT Script Capitals", 0, kSetE },
    { "OCR A Extended", 0, kSetC },
    { "Old English Text MT", 0, kSetC },
    { "Onyx", 0, kSetC },
    { "Palace Script MT", 0, kSetG },
    { "Perpetua", 0, kSetG },
    { "Perpetua Titling MT Light", 0, kSetH },
    { "Rockwell", 0, kSetC },
    { "Script MT Bold", 0, kSetE },
    { "Tahoma", 0, kSetC },
    { "Times New Roman", 0, kSetG },
    { "Times New Roman", 2, kSetP },
    { "Trebuchet MS", 0, kSetQ },
    { "Tw Cen MT", 0, kSetC },
    { "Verdana", 0, kSetB },
    { "Webdings", 0, kSetE },
    { "Windgdings", 0, kSetE },
};

// Points to pixels.
constexpr float kPixelsPerPoint = 1.3333334f;

} // namespace

// Appends to what the table already holds, in the order of the list above, and keeps the record
// order within each set because ties depend on it.
void CSMTable::loadBuiltinSettings(CSMTable* table)
{
    for (const StaticEntry& e : kBuiltinEntries) {
        table->m_entries.push_back(std::make_unique<CSMFontEntry>(e.name, e.style));
        // The entry is allocated separately from the vector, so this pointer would stay good even
        // if the vector grew.
        CSMFontEntry* entry = table->m_entries.back().get();
        for (const StaticRecord* r = e.records; r->points > 0; ++r) {
            CSMRecord record;
            // From here on sizes are in pixels, so lookups must pass pixels too: the 6, 9 and 12
            // point records become 8, 12 and 16.
            record.fontSize = r->points * kPixelsPerPoint;
            record.colorType = r->colorType;
            record.insideCutoff = r->inside;
            record.outsideCutoff = r->outside;
            entry->records.push_back(record);
        }
    }
}
