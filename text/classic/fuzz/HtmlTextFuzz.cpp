// text/classic/fuzz/HtmlTextFuzz.cpp
//
// Fuzz target of a field's HTML import and export. Each input is:
//   byte 0    the field: bits 0-2 pick the movie version, bit 3 multiline,
//             bit 4 word wrap, bit 5 condense white, bits 6-7 plain, HTML
//             or styled (a style sheet attached);
//   byte 1    n, then n bytes of the field's definition record (flags
//             word on), so that the default format is read from it too;
//   the rest  the text, imported as htmlText and then as text.
// The export is imported again into a second field of the same kind, and
// both are exported once more. Whatever the bytes, the field must answer,
// never crash, hang or read out of bounds, and must free what it made.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/movie/ScriptPlayer.h"
#include "text/classic/EditTextCharacter.h"
#include "text/classic/ImageTag.h"
#include "text/classic/InlineImageHost.h"
#include "text/classic/RichEdit.h"
#include "text/classic/StyleSheetImpl.h"
#include "text/classic/base/TextFormatRecord.h"

namespace {

constexpr int kVersions[8] = { 5, 6, 7, 8, 9, 10, 12, 43 };

// Styles for every tag the import knows, a class, and three displays.
class FuzzStyles : public StyleSheetImpl {
public:
    FuzzStyles()
    {
        add("p", TextFormatRecord::kBlock).size = 14;
        records.back().specify(TextFormatRecord::kSize);
        add("a", TextFormatRecord::kInline).underline = true;
        records.back().specify(TextFormatRecord::kUnderline);
        add(".c", TextFormatRecord::kInline).bold = true;
        records.back().specify(TextFormatRecord::kBold);
        add("q", TextFormatRecord::kBlock);
        add("n", TextFormatRecord::kNone);
        add("x", TextFormatRecord::kUnrecognised);
    }
    const TextFormatRecord* findStyle(const char* name) override
    {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return &records[i];
        return nullptr;
    }

private:
    TextFormatRecord& add(const char* name, int32_t display)
    {
        names.emplace_back(name);
        records.emplace_back(nullptr);
        records.back().display = display;
        return records.back();
    }
    std::vector<std::string> names;
    std::vector<TextFormatRecord> records;
};

// Images get display objects of their own (tokens that are never used as
// objects), so that sizing, placing and masking run too.
class FuzzImageHost : public InlineImageHost {
public:
    SObject* createFromLibrary(RichEdit&, ImageTag& image) override
    {
        return image.src.empty() ? nullptr : token();
    }
    SObject* loadFromUrl(RichEdit&, const ImageTag&) override { return token(); }
    const char* nameOf(SObject*) override { return "image"; }
    void setSize(SObject*, int32_t, int32_t) override { }
    void getSize(SObject*, int32_t* width, int32_t* height) override
    {
        *width = 40;
        *height = 30;
    }
    void setX(SObject*, double) override { }
    void setY(SObject*, double) override { }
    void setScale(SObject*, double, double) override { }
    SObject* createMask(RichEdit&, SObject*, int32_t, int32_t) override { return token(); }
    void remove(RichEdit&, SObject*, SObject*) override { }

private:
    SObject* token() { return reinterpret_cast<SObject*>(&m_slot); }
    char m_slot = 0;
};

struct FuzzField {
    ScriptPlayer movie { nullptr };
    std::vector<uint8_t> record;
    std::unique_ptr<RichEdit> edit;

    FuzzField(int version, uint16_t flags, const uint8_t* definition, size_t length)
    {
        movie.setVersion(version);
        record.assign(definition, definition + length);
        // The field's own flags replace the record's first word.
        if (record.size() < 2)
            record.resize(2, 0);
        record[0] = uint8_t(flags);
        record[1] = uint8_t(record[1] & 0xF0) | uint8_t(flags >> 8);
        EditTextCharacter character;
        character.bounds = SRECT { 0, 4000, 0, 2000 };
        character.data = record.data();
        character.length = int32_t(record.size());
        character.movie = &movie;
        edit = std::make_unique<RichEdit>(nullptr, nullptr, character);
        edit->setTextBounds(character.bounds);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t pick = data[0];
    const size_t definitionLength = std::min<size_t>(data[1], size - 2);
    const uint8_t* definition = data + 2;
    const std::string text(
        reinterpret_cast<const char*>(definition + definitionLength), size - 2 - definitionLength);

    const int version = kVersions[pick & 7];
    uint16_t flags = RichEdit::kEmbedFonts;
    if (pick & 0x08)
        flags |= RichEdit::kMultiline;
    if (pick & 0x10)
        flags |= RichEdit::kWordWrap;
    const int kind = pick >> 6; // 0 plain, 1 HTML, 2 and 3 styled
    if (kind >= 1)
        flags |= RichEdit::kHtml;

    FuzzStyles styles;
    FuzzImageHost host;
    InlineImageHost::setHost(&host);
    std::string exported;
    {
        FuzzField first(version, flags, definition, definitionLength);
        first.edit->condenseWhite = pick & 0x20;
        if (kind >= 2)
            first.edit->styleSheet = &styles;
        ECharFormat format;
        EParaFormat para;
        first.edit->readDefaultFormat(format, &para);
        first.edit->setHtmlText(text.c_str(), true);
        exported = first.edit->exportHtml(0, first.edit->textLength);
        first.edit->getPlainText(0, first.edit->textLength, nullptr);
        first.edit->setHtmlText(text.c_str(), false);
        first.edit->getHtmlText();
    }
    {
        FuzzField second(version, flags | RichEdit::kHtml, definition, definitionLength);
        second.edit->setHtmlText(exported.c_str(), true);
        second.edit->exportHtml(0, second.edit->textLength);
        // Half of the text goes again, with the images anchored there.
        second.edit->deleteText(0, second.edit->textLength / 2);
        second.edit->exportHtml(0, second.edit->textLength);
    }
    InlineImageHost::setHost(nullptr);
    return 0;
}
