// text/classic/HtmlImport.cpp
#include "text/classic/HtmlImport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "net/access/SecurityContext.h"
#include "player/core/CorePlayer.h"
#include "player/core/base/NumberText.h"
#include "player/core/base/VexaString.h"
#include "player/movie/ScriptPlayer.h"
#include "player/xml/XMLEntityTable.h"
#include "player/xml/XMLParser.h"
#include "player/xml/XMLTag.h"
#include "player/xml/XMLTokens.h"
#include "text/classic/HtmlAttributeText.h"
#include "text/classic/ImageTag.h"
#include "text/classic/RichEdit.h"
#include "text/classic/TextCodes.h"

namespace {

// The tags the import knows; the index picks the action.
enum TagIndex : int {
    kTagP,
    kTagEndP,
    kTagBr,
    kTagSbr,
    kTagA,
    kTagFont,
    kTagB,
    kTagI,
    kTagU,
    kTagEndB,
    kTagEndI,
    kTagEndA,
    kTagEndU,
    kTagEndFont,
    kTagLi,
    kTagEndLi,
    kTagTextFormat,
    kTagEndTextFormat,
    kTagTab,
    kTagImg,
    kTagSpan,
    kTagEndSpan,
    kTagTagCount
};
// Entry i is the name of enumerator i in TagIndex, so both lists must change together. Too many
// names fail to compile, but too few leave null entries at the end.
constexpr const char* kTagNames[kTagTagCount] = { "p", "/p", "br", "sbr", "a", "font", "b", "i", "u", "/b",
    "/i", "/a", "/u", "/font", "li", "/li", "textformat", "/textformat", "tab", "img", "span", "/span" };

// Matching ignores case. The -1 for a name outside the table sends the tag to onUnknownTag, where
// a style sheet may still define it.
int tagIndex(const char* name)
{
    for (int i = 0; i < kTagTagCount; ++i)
        if (VexaString::stringsEqualNoCase(name, kTagNames[i]))
            return i;
    return -1;
}

// The largest size the cap allows, and the smallest any size gets.
constexpr int64_t kSizeCapTwips = 2540;
// Twips are twentieths of a point, so the cap is 127 points and the floor 1 point.
constexpr int64_t kMinSizeTwips = 20;
// Links keep 128 bytes up to version 7; targets 31 at most (the format's
// own limit).
constexpr int kLongUrlVersion = 8;

bool isWhite(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The position in the list is itself the align value, so the order of the names matters. An
// unknown word gives left.
int32_t alignmentOf(const char* value)
{
    static constexpr const char* kNames[] = { "left", "right", "center", "justify" };
    for (int32_t i = 0; i < 4; ++i)
        if (VexaString::stringsEqualNoCase(value, kNames[i]))
            return i;
    return EParaFormat::kLeft;
}

// A pixel count times 20 can leave int32: 200000000 becomes 4000000000 and is held at 2147483647.
int32_t clampToInt32(int64_t value)
{
    return int32_t(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// The attribute's integer in pixels as twips, or false when it has none.
bool pixelsAttribute(XMLTag& tag, const char* name, int32_t* twips)
{
    int32_t value = 0;
    // On failure *twips is untouched, so textFormat keeps the inherited value for a missing
    // attribute.
    if (!tag.getAttributeInt(name, &value))
        return false;
    *twips = clampToInt32(int64_t(value) * 20);
    return true;
}

// The field's last character, -1 when it is empty; read from the end, so
// that each text run of a long import costs no walk over the text.
int32_t lastCharacter(const RichEdit& field)
{
    // Empty lines at the end are passed over until one with characters turns up.
    for (int32_t i = field.lineCount() - 1; i >= 0; --i) {
        const ELine& each = *field.line(i);
        if (each.count())
            return each[each.count() - 1].code;
    }
    return -1;
}

} // namespace

HtmlImport::HtmlImport(RichEdit& field)
    : m_field(field)
    , m_version(field.movieVersion())
{
}

HtmlImport::~HtmlImport()
{
    // Entries are freed without restoring their formats, so the field keeps the formats that were
    // current when the import ended.
    while (m_stack) {
        FormatStackEntry* below = m_stack->previous;
        delete m_stack;
        m_stack = below;
    }
}

void HtmlImport::run(const char* text)
{
    RichEdit& f = m_field;
    // 7. The tokenizer; white space alone before a tag is dropped only for
    // movies of versions 6 and 7.
    XMLParser parser;
    const bool codePage = f.player() && f.player()->useCodePage();
    parser.setInput(text, m_version, codePage, true, m_version == 6 || m_version == 7);
    parser.setCondenseWhite(f.condenseWhite);
    // The default format has to be read before the base entry is pushed and the break format is
    // copied, since both capture the field's current formats.
    if (f.node() && (m_version <= 7 || f.hasDefinitionData())) {
        f.readDefaultFormat(f.currentCharFormat, &f.currentParaFormat);
        if (m_version <= 7)
            f.currentParaFormat.align = EParaFormat::kLeft;
    }
    // 8. A base entry on the format stack, with no paragraph open yet.
    push(nullptr);
    // Until a closing tag records another format, paragraph breaks use the one the import started
    // with.
    m_breakFormat = f.currentCharFormat;
    m_paragraphOpen = m_styledBlock = false;
    m_beforeText = true;
    // 9 to 11. Every non-zero status (the end, or malformed input) ends it.
    XMLTag tag;
    const XMLEntityTable& entities = XMLEntityTable::player();
    while (parser.getNext(tag, entities) == kXMLToken) {
        if (tag.type == kXMLText && tag.text)
            onText(tag.text);
        else if (tag.type == kXMLElement && tag.text)
            onTag(tag);
    }
    // 12. Newer content lays the whole text out again; images left over are placed.
    if (m_version >= 8)
        f.relayoutFrom(0, 0);
    if (f.getImageTags())
        f.placeTrailingImages();
    parser.releaseInput();
}

void HtmlImport::onText(const char* text)
{
    RichEdit& f = m_field;
    // A top entry in state kNone hides its content; insertCharacter makes the same test for
    // breaks, tabs and image placeholders.
    if (topState() == kNone)
        return;
    // The tokenizer already condensed each white-space run to one space;
    // after white space (or at the start) that space goes too.
    if (m_version >= 8 && f.condenseWhite) {
        // A result of -1 means an empty field and counts as white space. The test against 128
        // comes before the cast to char because a code such as 288 would be cut to 32 and pass for
        // a space.
        const int32_t last = lastCharacter(f);
        const bool afterWhite = last < 0 || (last < 128 && isWhite(char(last)));
        if (afterWhite)
            while (isWhite(*text))
                ++text;
    }
    f.insertEncodedText(text, int32_t(strlen(text)), false);
    m_beforeText = false;
}

void HtmlImport::onTag(XMLTag& tag)
{
    switch (tagIndex(tag.text)) {
    case kTagP:
        paragraph(tag);
        break;
    case kTagEndP:
        endParagraph();
        break;
    case kTagBr:
        lineBreak();
        break;
    case kTagSbr:
        // Unlike br, this does not go through lineBreak, so it is inserted in single-line fields
        // too.
        insertCharacter(textcodes::kCarriageReturn);
        break;
    case kTagA:
        anchor(tag);
        break;
    case kTagFont:
        font(tag);
        break;
    case kTagB:
        style("b", ECharFormat::kBold);
        break;
    case kTagI:
        style("i", ECharFormat::kItalic);
        break;
    case kTagU:
        style("u", ECharFormat::kUnderline);
        break;
    case kTagEndB:
    case kTagEndI:
    case kTagEndA:
    case kTagEndU:
    case kTagEndTextFormat:
        // Skipping the slash turns the end tag into the name that was pushed. Only the top entry
        // is compared, so an end tag that does not match it pops nothing.
        popIfNamed(tag.text + 1);
        break;
    case kTagEndFont:
    case kTagEndSpan:
        // The format is recorded before the pop brings the outer one back, so a paragraph closed
        // just after this tag breaks in the inner format, for example with its font size.
        m_breakFormat = m_field.currentCharFormat;
        popIfNamed(tag.text + 1);
        break;
    case kTagLi:
        listItem(tag);
        break;
    case kTagEndLi:
        endListItem();
        break;
    case kTagTextFormat:
        textFormat(tag);
        break;
    case kTagTab:
        insertCharacter(textcodes::kTab);
        break;
    case kTagImg:
        image(tag);
        break;
    case kTagSpan:
        // The entry goes on the stack even without a class, so that the end tag has something to
        // pop.
        push("span");
        applyClassStyle(tag);
        break;
    default:
        onUnknownTag(tag);
        break;
    }
}

// Tags outside the table have an effect only when the field's style sheet knows them. A start tag
// with a style stays on the stack and opens a paragraph; its end tag undoes that according to the
// state stored in the entry.
void HtmlImport::onUnknownTag(XMLTag& tag)
{
    RichEdit& f = m_field;
    const char* name = tag.text;
    if (name[0] == '/') {
        if (!topIsNamed(name + 1))
            return;
        const int32_t state = topState();
        if (state == kIgnore) {
            pop();
            return;
        }
        // Inline tags end like a font tag: they record the break format but add no line break and
        // leave the paragraph flags alone.
        if (state == kInline) {
            m_breakFormat = f.currentCharFormat;
            pop();
            return;
        }
        // A block (or hidden) styled tag ends like a paragraph.
        if (m_styledBlock)
            m_breakFormat = f.currentCharFormat;
        // The break is inserted while the tag's paragraph format is still current; the pop further
        // down then restores what was there before the tag.
        if (m_paragraphOpen)
            closeParagraphBreak();
        m_paragraphOpen = m_styledBlock = false;
        pop();
        return;
    }
    // The push must come before applyStyle, which is handed the new entry's state, and it saves
    // the formats that the later pop brings back.
    push(name);
    if (f.applyStyle(name, &m_stack->state)) {
        m_styledBlock = m_paragraphOpen = true;
        return;
    }
    // With no style the entry is removed at once, so the tag leaves no trace and its content is
    // imported as if the tag were not there.
    m_stack->state = kIgnore;
    pop();
}

// --- The tags of the table -----------------------------------------------------------------

void HtmlImport::paragraph(XMLTag& tag)
{
    RichEdit& f = m_field;
    push("p");
    // The style for p wins over the one for body, which is tried only when p has none. A class is
    // then applied on top of either.
    bool styled = f.applyStyle("p", &m_stack->state);
    if (!styled)
        styled = f.applyStyle("body", &m_stack->state);
    // The call stands on the left of the test so that the class is applied even when an element
    // style was already found.
    styled = applyClassStyle(tag) || styled;
    m_styledBlock = styled;
    // Read after the styles, so the attribute overrides an alignment they set.
    if (const char* align = tag.getAttribute("align"))
        f.currentParaFormat.align = alignmentOf(align);
    m_paragraphOpen = true;
}

void HtmlImport::endParagraph()
{
    // Only a styled paragraph breaks in its own format. Otherwise the format recorded by the last
    // closing font or span, or by an earlier styled block, is used.
    if (m_styledBlock)
        m_breakFormat = m_field.currentCharFormat;
    // An end tag with no open paragraph adds no break, since the flag was cleared by the previous
    // one.
    if (m_paragraphOpen)
        closeParagraphBreak();
    popIfNamed("p");
    m_styledBlock = m_paragraphOpen = false;
}

void HtmlImport::closeParagraphBreak()
{
    // The break takes the recorded format, not the current one. The unnamed entry around it makes
    // both formats come out as they went in, but the character format stays the break format until
    // the caller pops its own entry.
    m_field.currentCharFormat = m_breakFormat;
    push(nullptr);
    lineBreak();
    pop();
}

void HtmlImport::anchor(XMLTag& tag)
{
    RichEdit& f = m_field;
    push("a");
    f.applyStyle("a", &m_stack->state);
    // A class takes the place of the A:link style; the plain a style is applied first in either
    // case.
    if (!applyClassStyle(tag))
        f.applyStyle("A:link", &m_stack->state);
    if (const char* href = tag.getAttribute("href"))
        f.currentCharFormat.setUrl(href, m_version >= kLongUrlVersion);
    if (const char* target = tag.getAttribute("target"))
        f.currentCharFormat.setTarget(target);
}

void HtmlImport::font(XMLTag& tag)
{
    RichEdit& f = m_field;
    ECharFormat& format = f.currentCharFormat;
    // format refers to the field's live format, so the push has to save it before the attributes
    // below change it.
    push("font");
    if (const char* face = tag.getAttribute("face"))
        format.setFace(face, m_version);
    if (const char* color = tag.getAttribute("color")) {
        // Only hexadecimal after a # is taken, and the top byte is forced to opaque: #FF0000 gives
        // 0xFFFF0000. Other values leave the colour as it was.
        int32_t value = 0;
        if (color[0] == '#' && parseIntegerRadix(color + 1, &value, 16, false))
            format.color = uint32_t(value) | 0xFF000000u;
    }
    if (const char* size = tag.getAttribute("size")) {
        int32_t value = 0;
        if (parseIntegerRadix(size, &value, 10, false)) {
            // A sign makes the size relative. With 12 points stored as -240, the value +2 gives 40
            // + 240 = 280, stored as -280, and -2 gives 200. The absolute value is needed because
            // sizes are stored negated.
            int64_t twips = int64_t(value) * 20;
            if (size[0] == '-' || size[0] == '+')
                twips += std::llabs(int64_t(format.size));
            if (twips > kSizeCapTwips && f.sizeCapApplies())
                twips = kSizeCapTwips;
            // The floor also catches zero and negative results, so a size of 0 becomes 1 point and
            // the negation below always gives a negative number.
            twips = std::min<int64_t>(std::max(twips, kMinSizeTwips), INT32_MAX);
            format.size = int32_t(-twips);
            format.invalidateMetrics();
        }
    }
    if (m_version >= 8) {
        // Letter spacing is stored in twips, so 1.5 becomes 30. The clamp keeps the rounded value
        // inside int32.
        double spacing = 0;
        if (tag.getAttributeNumber("letterspacing", &spacing) && std::isfinite(spacing))
            format.letterSpacing = int32_t(std::llround(std::clamp(spacing * 20, -2.0e9, 2.0e9)));
        // The word true or a non-zero integer turns kerning on and 0 turns it off; other text
        // leaves the inherited flag.
        if (const char* kerning = tag.getAttribute("kerning")) {
            int32_t value = 0;
            if (VexaString::stringsEqualNoCase(kerning, "true"))
                format.flags |= ECharFormat::kKerning;
            else if (parseIntegerRadix(kerning, &value, 10, false))
                format.flags
                    = value ? format.flags | ECharFormat::kKerning : format.flags & ~ECharFormat::kKerning;
        }
    }
}

void HtmlImport::style(const char* name, uint32_t flag)
{
    // The flag is set after the push, so the saved copy lacks it and the end tag's pop restores
    // the earlier style.
    push(name);
    m_field.currentCharFormat.flags |= flag;
    m_field.currentCharFormat.invalidateMetrics();
}

void HtmlImport::listItem(XMLTag& tag)
{
    RichEdit& f = m_field;
    // An item starts on its own line: a break is added unless the field is empty or already ends
    // in one. It goes in before the push, so it belongs to the preceding text and not to the item.
    if (f.textLength) {
        const int32_t last = lastCharacter(f);
        if (last != textcodes::kLineFeed && last != textcodes::kCarriageReturn)
            lineBreak();
    }
    push("li");
    bool styled = f.applyStyle("li", &m_stack->state);
    styled = applyClassStyle(tag) || styled;
    m_styledBlock = styled;
    // Set after the push, so popping the entry removes the bullet again.
    f.currentParaFormat.bullet = true;
}

void HtmlImport::endListItem()
{
    if (m_styledBlock)
        m_breakFormat = m_field.currentCharFormat;
    // The break goes in before the pop, so it still carries the item's bullet and formats. An end
    // tag without its item on top adds neither a break nor a pop.
    if (topIsNamed("li")) {
        lineBreak();
        pop();
    }
    m_styledBlock = false;
}

void HtmlImport::textFormat(XMLTag& tag)
{
    EParaFormat& para = m_field.currentParaFormat;
    // The saved paragraph format brings back all margins and tab stops at the end tag; attributes
    // that are absent keep the surrounding values.
    push("textformat");
    pixelsAttribute(tag, "leftmargin", &para.leftMargin);
    pixelsAttribute(tag, "rightmargin", &para.rightMargin);
    pixelsAttribute(tag, "indent", &para.indent);
    pixelsAttribute(tag, "blockindent", &para.blockIndent);
    pixelsAttribute(tag, "leading", &para.leading);
    if (const char* stops = tag.getAttribute("tabstops"))
        para.parseTabStops(stops);
}

void HtmlImport::image(XMLTag& tag)
{
    RichEdit& f = m_field;
    ScriptPlayer* movie = f.movie();
    const SecurityContext* security = movie ? movie->securityContext() : nullptr;
    if (m_version < 7 || (security && security->isApplicationSandbox()))
        return;
    const char* src = tag.getAttribute("src");
    if (!src)
        return;
    // 1. The tag rebuilt, the form the export writes back.
    std::string html = "<IMG SRC=\"";
    appendHtmlAttributeValue(html, src);
    // Each call first closes the quote of the value before it and leaves its own open. The string
    // therefore always ends inside a value, and the quote and bracket appended after the last
    // attribute close it.
    auto attribute = [&](const char* name, const std::string& value) {
        html += "\" ";
        html += name;
        html += "=\"";
        appendHtmlAttributeValue(html, value.c_str());
    };
    // No path returns between here and appendImage, so the object always reaches the field.
    auto* image = new ImageTag;
    image->src = src;
    int32_t number = 0;
    if (tag.getAttributeInt("width", &number)) {
        image->width = number;
        attribute("WIDTH", std::to_string(number));
    }
    if (tag.getAttributeInt("height", &number)) {
        image->height = number;
        attribute("HEIGHT", std::to_string(number));
    }
    if (const char* alt = tag.getAttribute("alt")) {
        image->alt = alt;
        attribute("ALT", alt);
    }
    if (const char* id = tag.getAttribute("id")) {
        image->id = id;
        attribute("ID", id);
    }
    if (const char* align = tag.getAttribute("align")) {
        // The rebuilt tag holds the alignment as understood here: anything but the exact word
        // right is written back as left.
        image->alignRight = std::strcmp(align, "right") == 0;
        attribute("ALIGN", image->alignRight ? "right" : "left");
    }
    if (tag.getAttributeInt("vspace", &number)) {
        image->vspace = number;
        attribute("VSPACE", std::to_string(number));
    }
    if (tag.getAttributeInt("hspace", &number)) {
        image->hspace = number;
        attribute("HSPACE", std::to_string(number));
    }
    if (const char* check = tag.getAttribute("checkpolicyfile");
        check && VexaString::stringsEqualNoCase(check, "true")) {
        image->checkPolicyFile = true;
        attribute("CHECKPOLICYFILE", "true");
    }
    html += "\">";
    // 2. Where the image sits in the text, and the link it carries.
    image->charIndex = int32_t(std::min<int64_t>(f.selectionEnd, INT32_MAX));
    // Taken before the placeholder goes in, because the flag is cleared at the end of this method.
    image->atTextStart = m_beforeText;
    image->loadFromUrl = ImageTag::namesFile(image->src);
    image->linkUrl = f.currentCharFormat.url.c_str();
    image->linkTarget = f.currentCharFormat.target;
    // 3. The placeholder: a space 2 points high carrying the tag.
    push("img");
    // The tag text and the tiny size belong to the placeholder alone. The pop after the insertion
    // removes both, so following text keeps its own size and link.
    f.currentCharFormat.imageHtml = html.c_str();
    f.currentCharFormat.size = -40;
    f.currentCharFormat.invalidateMetrics();
    insertCharacter(textcodes::kSpace);
    pop();
    f.appendImage(image);
    m_beforeText = false;
}

// --- Stack and insertion helpers ------------------------------------------------------------

void HtmlImport::insertCharacter(uint16_t code)
{
    if (topState() == kNone)
        return;
    m_field.insertText(&code, 1, false, true);
}

void HtmlImport::lineBreak()
{
    // From version 7 on, a field that is not multiline drops these breaks, whether they come from
    // br, a closed paragraph or a list item.
    if (m_version <= 6 || (m_field.flags & RichEdit::kMultiline))
        insertCharacter(textcodes::kLineFeed);
}

void HtmlImport::push(const char* tag)
{
    // The entry stores the formats as they are now, so callers push first and change the field's
    // formats afterwards.
    FormatStackEntry::push(&m_stack, tag, m_field.currentCharFormat, m_field.currentParaFormat);
}

void HtmlImport::pop()
{
    // The base entry stays until the import ends.
    if (!m_stack || !m_stack->previous)
        return;
    FormatStackEntry* top = m_stack;
    // Both formats are copied back before the entry that holds them is deleted. Everything changed
    // since its push is undone together, whichever tag changed it.
    m_field.currentCharFormat = top->charFormat;
    m_field.currentParaFormat = top->paraFormat;
    m_stack = top->previous;
    delete top;
}

bool HtmlImport::topIsNamed(const char* name) const
{
    // Unnamed entries match no name, so the base entry and the one around a paragraph break cannot
    // be closed by an end tag.
    return m_stack && m_stack->tag() && VexaString::stringsEqualNoCase(m_stack->tag(), name);
}

void HtmlImport::popIfNamed(const char* name)
{
    if (topIsNamed(name))
        pop();
}

int32_t HtmlImport::topState() const
{
    return m_stack ? m_stack->state : kBlock;
}

bool HtmlImport::applyClassStyle(XMLTag& tag)
{
    // A class called note is looked up as the style .note. The state pointer leads into the top
    // entry, so callers must have pushed their tag already.
    const char* className = tag.getAttribute("class");
    if (!className)
        return false;
    std::string name = ".";
    name += className;
    return m_field.applyStyle(name.c_str(), &m_stack->state);
}
