// text/classic/RichEditHtmlExport.cpp: a range of a field written as HTML
// (the form htmlText shows) or as plain text.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "player/core/base/NumberText.h"
#include "runtime/gc/SystemAlloc.h"
#include "text/classic/EFont.h"
#include "text/classic/HtmlAttributeText.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

namespace {

// The characters the export writes as references, in the player's
// reference table order; the no-break space is written as itself.
struct HtmlReference {
    char16_t code;
    const char* text;
};
constexpr HtmlReference kHtmlReferences[]
    = { { u'&', "&amp;" }, { u'"', "&quot;" }, { u'\'', "&apos;" }, { u'<', "&lt;" }, { u'>', "&gt;" } };

// Indexed by a paragraph's align value, so the order must match the values 0 to 3.
constexpr const char* kAlignNames[] = { "LEFT", "RIGHT", "CENTER", "JUSTIFY" };
// More open FONT elements than this are not tracked (nor opened).
constexpr size_t kMaxOpenFonts = 256;

// One bit for each attribute a FONT element can carry. kChangedAll is their sum and must grow with
// any bit added.
enum Changed : uint32_t {
    kChangedFace = 1,
    kChangedSize = 2,
    kChangedColor = 4,
    kChangedKerning = 8,
    kChangedSpacing = 16,
    kChangedAll = 31
};

// Writes one code point as one to four bytes; 0x20AC, for example, becomes E2 82 AC.
void appendUtf8Bytes(std::string& out, uint32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// The value is written as it stands, so text that may hold quotes or markup must be escaped by the
// caller, as is done for FACE.
void appendAttribute(std::string& out, const char* name, const std::string& value)
{
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

std::string numberText(double value)
{
    char* text = numberToNewCString(value);
    std::string result(text);
    // The number text is allocated for the caller, so it is copied and then released with the
    // matching systemFree.
    VHgc::systemFree(text);
    return result;
}

// The code units of [begin, end) with their formats, in text order.
template <typename Visit> void walkRange(const RichEdit& field, int64_t begin, int64_t end, Visit visit)
{
    int64_t index = 0;
    for (int32_t l = 0; l < field.lineCount() && index < end; ++l) {
        const ELine& each = *field.line(l);
        // A line wholly before begin is skipped by its count without visiting its characters.
        if (index + each.count() <= begin) {
            index += each.count();
            continue;
        }
        for (int32_t i = 0; i < each.count() && index < end; ++i, ++index) {
            if (index < begin)
                continue;
            // Null at the end of a line and at the end of the range, so a pair cut by either is
            // not joined and nothing from outside the range is written.
            const EChar* next = i + 1 < each.count() && index + 1 < end ? &each[i + 1] : nullptr;
            // The visitor returns true when it also used next. Both counters then move on
            // together, or index would no longer match the text.
            if (visit(each[i], next))
                ++i, ++index; // a surrogate pair written whole
        }
    }
}

// Writes one code unit (or a pair with next) as text bytes of version;
// true when next was taken too.
bool appendCharacter(std::string& out, const EChar& c, const EChar* next, int version)
{
    // Before version 6 a code above 255 is written as two bytes, high then low: 0x82A0 gives 82
    // A0, and 0x41 gives one byte.
    if (version < 6) {
        if (c.code > 255)
            out += char(c.code >> 8);
        out += char(c.code);
        return false;
    }
    if (c.code >= 0xD800 && c.code < 0xDC00 && next && next->code >= 0xDC00 && next->code < 0xE000) {
        // The pair 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
        appendUtf8Bytes(out, 0x10000 + ((uint32_t(c.code) - 0xD800) << 10) + (next->code - 0xDC00));
        return true;
    }
    appendUtf8Bytes(out, c.code);
    return false;
}

} // namespace

// Closes in the reverse of the order switchFormat opens: link, bold, italic, underline. FONT is
// left out because those elements can stay open across formats and are tracked apart.
void RichEdit::writeCloseTags(std::string& out, const ECharFormat& format)
{
    if (format.flags & ECharFormat::kUnderline)
        out += "</U>";
    if (format.flags & ECharFormat::kItalic)
        out += "</I>";
    if (format.flags & ECharFormat::kBold)
        out += "</B>";
    if (format.url.length() > 0)
        out += "</A>";
}

// A line feed is written as lineBreak and a carriage return as nothing, so the two together give
// one break. A null lineBreak means "\r".
std::string RichEdit::getPlainText(int64_t begin, int64_t end, const char* lineBreak)
{
    if (!lineBreak)
        lineBreak = "\r";
    const int version = movieVersion();
    std::string out;
    walkRange(*this, begin, end, [&](const EChar& c, const EChar* next) {
        if (c.code == textcodes::kCarriageReturn)
            return false;
        if (c.code == textcodes::kLineFeed) {
            out += lineBreak;
            return false;
        }
        return appendCharacter(out, c, next, version);
    });
    return out;
}

// Walks the range once, opening and closing elements as paragraph and character formats change.
// The lambdas share the state below, so the order in which they are called decides the nesting.
std::string RichEdit::exportHtml(int64_t begin, int64_t end)
{
    const int version = movieVersion();
    std::string out;
    // 1. What is open as the text is walked.
    bool paragraphOpen = false;
    bool textFormatOpen = false;
    // Kept from the opening of the paragraph so that its closing tag matches.
    bool inListItem = false;
    // Index of the format whose tags are open; -1 means none, which relies on charFormatAt giving
    // null for it.
    int32_t current = -1;
    // A stack with the innermost element last.
    std::vector<int32_t> fonts; // formats whose FONT element is open

    // The link and style tags sit inside the FONT elements and so are closed first. current is not
    // reset here; the caller does that if more text follows.
    auto closeFormat = [&] {
        if (const ECharFormat* format = charFormatAt(current))
            writeCloseTags(out, *format);
        for (size_t i = 0; i < fonts.size(); ++i)
            out += "</FONT>";
        fonts.clear();
    };
    // Faces are compared by name, ignoring case, so two font objects with the same face do not
    // count as a change. Bold, italic, underline and links are left out because FONT does not
    // carry them.
    auto changedBetween = [&](const ECharFormat& a, const ECharFormat& b) {
        uint32_t changed = 0;
        if (!VexaString::stringsEqualNoCase(
                a.font->faceFor(version).c_str(), b.font->faceFor(version).c_str()))
            changed |= kChangedFace;
        if (a.size != b.size)
            changed |= kChangedSize;
        if (a.color != b.color)
            changed |= kChangedColor;
        if ((a.flags ^ b.flags) & ECharFormat::kKerning)
            changed |= kChangedKerning;
        if (a.letterSpacing != b.letterSpacing)
            changed |= kChangedSpacing;
        return changed;
    };
    auto openParagraph = [&](const EParaFormat& para) {
        // 2. A paragraph opens with its TEXTFORMAT element when it is not the default.
        if (version >= 6 && textFormatOpen) {
            out += "</TEXTFORMAT>";
            textFormatOpen = false;
        }
        if (!para.isDefault()) {
            out += "<TEXTFORMAT";
            const std::pair<const char*, int32_t> values[] = { { "LEFTMARGIN", para.leftMargin },
                { "RIGHTMARGIN", para.rightMargin }, { "INDENT", para.indent }, { "LEADING", para.leading },
                { "BLOCKINDENT", para.blockIndent } };
            // Zero values are omitted and the others are written in pixels, so a left margin of
            // 720 twips becomes LEFTMARGIN="36".
            for (const auto& [name, twips] : values)
                if (twips)
                    appendAttribute(out, name, std::to_string(twips / 20));
            if (para.tabStopCount()) {
                VexaString stops("");
                para.tabStopsToString(stops);
                appendAttribute(out, "TABSTOPS", stops.c_str());
            }
            out += '>';
            textFormatOpen = true;
        }
        // From version 6 a bulleted paragraph is a list item and its alignment is not written;
        // earlier versions write a plain paragraph.
        inListItem = version >= 6 && para.bullet;
        if (inListItem) {
            out += "<LI>";
        } else {
            out += "<P ALIGN=\"";
            // Any other align value leaves the attribute empty instead of reading past the names.
            if (para.align >= 0 && para.align <= 3)
                out += kAlignNames[para.align];
            out += "\">";
        }
        paragraphOpen = true;
    };
    auto switchFormat = [&](int32_t index) {
        // 3. A new format closes the old one's tags and opens what changed.
        const ECharFormat* format = charFormatAt(index);
        // An unknown index changes nothing: the open tags and current stay as they were.
        if (!format)
            return;
        // With no format open, as at the start of a paragraph, every attribute is written;
        // otherwise only those that differ.
        uint32_t changed = kChangedAll;
        if (const ECharFormat* old = charFormatAt(current)) {
            writeCloseTags(out, *old);
            changed = changedBetween(*old, *format);
        }
        current = index;
        // When only the link or the bold, italic or underline style differs, the FONT elements
        // stay as they are.
        if (changed) {
            auto open = std::find(fonts.begin(), fonts.end(), index);
            // Going back to a format whose element is still open closes the ones inside it instead
            // of opening another. With 3 and 7 open, a return to 3 writes one closing tag.
            if (open != fonts.end()) {
                while (fonts.back() != index) {
                    out += "</FONT>";
                    fonts.pop_back();
                }
            } else {
                if (fonts.size() < kMaxOpenFonts)
                    fonts.push_back(index);
                out += "<FONT";
                // Attributes that did not change are inherited from the enclosing FONT.
                if (changed & kChangedFace) {
                    std::string face;
                    appendHtmlAttributeValue(face, format->font->faceFor(version).c_str());
                    appendAttribute(out, "FACE", face);
                }
                // A negative size is divided by 20 and a positive one by 10, so -240 and 120 both
                // give 12. The 64-bit negation cannot overflow on the smallest value.
                if (changed & kChangedSize)
                    appendAttribute(out, "SIZE",
                        std::to_string(
                            format->size < 0 ? -int64_t(format->size) / 20 : int64_t(format->size) / 10));
                if (changed & kChangedColor) {
                    // Room for '#', six digits and the terminating NUL. The mask drops the top
                    // byte, so 0xFF3366CC gives #3366CC.
                    char color[8];
                    std::snprintf(color, sizeof color, "#%06X", format->color & 0xFFFFFFu);
                    appendAttribute(out, "COLOR", color);
                }
                // Divided as a double to keep fractions: 30 twips give 1.5.
                if (changed & kChangedSpacing)
                    appendAttribute(out, "LETTERSPACING", numberText(format->letterSpacing / 20.0));
                if (changed & kChangedKerning)
                    appendAttribute(out, "KERNING", (format->flags & ECharFormat::kKerning) ? "1" : "0");
                out += '>';
            }
        }
        // Before version 8 the image comes ahead of the link; from version 8 it is written inside
        // it.
        if (version < 8 && format->imageHtml.length() > 0)
            out += format->imageHtml.c_str();
        // The link opens before the style tags because writeCloseTags closes it last.
        if (format->url.length() > 0) {
            out += "<A HREF=\"";
            appendHtmlAttributeValue(out, format->url.c_str());
            out += "\" TARGET=\"";
            appendHtmlAttributeValue(out, format->target);
            out += "\">";
        }
        if (version >= 8 && format->imageHtml.length() > 0)
            out += format->imageHtml.c_str();
        if (format->flags & ECharFormat::kBold)
            out += "<B>";
        if (format->flags & ECharFormat::kItalic)
            out += "<I>";
        if (format->flags & ECharFormat::kUnderline)
            out += "<U>";
    };

    walkRange(*this, begin, end, [&](const EChar& c, const EChar* next) {
        // A paragraph opens only when a character arrives, so an empty range writes none and a
        // final line break adds no empty one.
        if (!paragraphOpen) {
            const EParaFormat* para = paraFormatAt(c.paraFormat);
            openParagraph(para ? *para : currentParaFormat);
        }
        // Done after the paragraph is open, so that FONT and the style tags fall inside it. A line
        // break goes through here too, which gives an empty paragraph the tags of its format.
        if (c.charFormat != current)
            switchFormat(c.charFormat);
        // 4. A line break closes the paragraph.
        if (c.code == textcodes::kCarriageReturn || c.code == textcodes::kLineFeed) {
            closeFormat();
            out += inListItem ? "</LI>" : "</P>";
            paragraphOpen = false;
            // Forces the next paragraph to write its format in full, since closeFormat has closed
            // every tracked element.
            current = -1;
            return false;
        }
        // An image's placeholder is written as its IMG tag alone: the import
        // inserts the placeholder for the tag, so writing the space too would
        // add one on every import of the export.
        if (c.code == textcodes::kSpace) {
            const ECharFormat* format = charFormatAt(c.charFormat);
            if (format && format->imageHtml.length() > 0)
                return false;
        }
        for (const HtmlReference& reference : kHtmlReferences) {
            if (c.code == reference.code) {
                out += reference.text;
                return false;
            }
        }
        return appendCharacter(out, c, next, version);
    });
    // 5. Close whatever is still open.
    closeFormat();
    // Text that does not end in a line break leaves its last paragraph open. After a break,
    // current is -1 and the stack is empty, so the closeFormat call before this wrote nothing.
    if (paragraphOpen)
        out += inListItem ? "</LI>" : "</P>";
    // TEXTFORMAT encloses the paragraph and is not closed at its line break, so the last one ends
    // here.
    if (textFormatOpen)
        out += "</TEXTFORMAT>";
    return out;
}
