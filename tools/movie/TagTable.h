// tools/movie/TagTable.h
//
// The one table of the tag codes this writer knows, with the header rule of
// each: Short tags take the 2-byte header while their body has fewer than 63
// bytes and the 6-byte long header from 63 bytes on; Long tags always take
// the long header, because the player reads their bodies as if seen from a
// long header (bitmaps keep the 6 header bytes in front of their data, and a
// stream sound block is handed over whole).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qmvwriter {

// X(name, code, rule)
#define QMV_TAGS(X)                                                                                          \
    X(End, 0, Short)                                                                                         \
    X(ShowFrame, 1, Short)                                                                                   \
    X(DefineShape, 2, Short)                                                                                 \
    X(FreeCharacter, 3, Short)                                                                               \
    X(PlaceObject, 4, Short)                                                                                 \
    X(RemoveObject, 5, Short)                                                                                \
    X(DefineBits, 6, Long)                                                                                   \
    X(DefineButton, 7, Short)                                                                                \
    X(JPEGTables, 8, Short)                                                                                  \
    X(SetBackgroundColor, 9, Short)                                                                          \
    X(DefineFont, 10, Short)                                                                                 \
    X(DefineText, 11, Short)                                                                                 \
    X(DoAction, 12, Short)                                                                                   \
    X(DefineFontInfo, 13, Short)                                                                             \
    X(DefineSound, 14, Short)                                                                                \
    X(StartSound, 15, Short)                                                                                 \
    X(DefineButtonSound, 17, Short)                                                                          \
    X(SoundStreamHead, 18, Short)                                                                            \
    X(SoundStreamBlock, 19, Long)                                                                            \
    X(DefineBitsLossless, 20, Long)                                                                          \
    X(DefineBitsJPEG2, 21, Long)                                                                             \
    X(DefineShape2, 22, Short)                                                                               \
    X(DefineButtonCxform, 23, Short)                                                                         \
    X(PlaceObject2, 26, Short)                                                                               \
    X(RemoveObject2, 28, Short)                                                                              \
    X(DefineShape3, 32, Short)                                                                               \
    X(DefineText2, 33, Short)                                                                                \
    X(DefineButton2, 34, Short)                                                                              \
    X(DefineBitsJPEG3, 35, Long)                                                                             \
    X(DefineBitsLossless2, 36, Long)                                                                         \
    X(DefineEditText, 37, Short)                                                                             \
    X(DefineSprite, 39, Short)                                                                               \
    X(FrameLabel, 43, Short)                                                                                 \
    X(SoundStreamHead2, 45, Short)                                                                           \
    X(DefineMorphShape, 46, Short)                                                                           \
    X(DefineFont2, 48, Short)                                                                                \
    X(ExportAssets, 56, Short)                                                                               \
    X(ImportAssets, 57, Short)                                                                               \
    X(DefineVideoStream, 60, Short)                                                                          \
    X(VideoFrame, 61, Short)                                                                                 \
    X(DefineFontInfo2, 62, Short)                                                                            \
    X(DebugID, 63, Short)                                                                                    \
    X(EnableDebugger2, 64, Short)                                                                            \
    X(ScriptLimits, 65, Short)                                                                               \
    X(SetTabIndex, 66, Short)                                                                                \
    X(FileAttributes, 69, Short)                                                                             \
    X(PlaceObject3, 70, Short)                                                                               \
    X(ImportAssets2, 71, Short)                                                                              \
    X(BytecodeBlock, 72, Short)                                                                              \
    X(DefineFontAlignZones, 73, Short)                                                                       \
    X(CSMTextSettings, 74, Short)                                                                            \
    X(DefineFont3, 75, Short)                                                                                \
    X(SymbolClass, 76, Short)                                                                                \
    X(DefineScalingGrid, 78, Short)                                                                          \
    X(NamedBytecodeBlock, 82, Short)                                                                         \
    X(DefineShape4, 83, Short)                                                                               \
    X(DefineMorphShape2, 84, Short)                                                                          \
    X(PlaceImagePrivate, 85, Short)                                                                          \
    X(DefineSceneAndFrameLabelData, 86, Short)                                                               \
    X(DefineBinaryData, 87, Short)                                                                           \
    X(StartSound2, 89, Short)                                                                                \
    X(DefineBitsJPEG4, 90, Long)                                                                             \
    X(DefineFont4, 91, Short)                                                                                \
    X(EnableTelemetry, 93, Short)                                                                            \
    X(PlaceObject4, 94, Short)

// Expands one list of tags into two things that cannot drift apart: the enum by which writers name
// a tag, and a compile-time table that gives each code its name and header rule. The stream turns
// a TagCode back into a number, looks up its row here and hands the rule to the header writer,
// which for a Short row compares the body length with the long-form threshold. One new line in the
// list extends both the enum and the table. Everything is constant, so there is no set-up step and
// no order of calls to respect.
enum class TagCode : uint16_t {
// Takes the first two columns of a list entry and drops the rule, which the table picks up
// instead. The entry (ShowFrame, 1, Short) becomes "ShowFrame = 1,". A name must therefore be a
// valid C++ identifier and appear once in the list.
#define QMV_TAG_ENUM(name, code, rule) name = code,
    // The codes are spelled out instead of counted up because the numbering has gaps: 15 is
    // followed by 17, and 23 by 26. The last entry leaves a trailing comma, which an enum allows.
    QMV_TAGS(QMV_TAG_ENUM)
#undef QMV_TAG_ENUM
};

// Short lets the body length choose the header form, Long forces the 6-byte header. A 10-byte
// DefineBits body thus takes 16 bytes in the stream, a 10-byte DefineShape body 12. The
// enumerators must keep the spelling used in the list's third column, which the table macro places
// behind HeaderRule.
enum class HeaderRule : uint8_t { Short, Long };

// One row of the table. Rows are filled by position from name, code and rule, so the order of the
// members has to match the macro that builds them.
struct TagInfo {
    // Made by turning the list's name into a string literal, so the view stays valid for the whole
    // run and the row owns nothing.
    std::string_view name;
    // A plain number and not a TagCode, so that a code with no enumerator can be compared with it
    // without a cast.
    uint16_t code;
    // Applied by TagStream::append; appendRaw does not look here and takes its rule from the
    // caller.
    HeaderRule rule;
};

// Rows stand in the order of the list, but the lookup does not depend on that order. Two entries
// with the same code would still compile, both here and in the enum, and the lookup would return
// the earlier one, so codes have to be kept distinct by hand. Being inline, the array is one
// object shared by the sources that include this header, and being constexpr, it can be searched
// at compile time.
inline constexpr TagInfo kTags[] = {
#define QMV_TAG_INFO(name, code, rule) { #name, code, HeaderRule::rule },
    QMV_TAGS(QMV_TAG_INFO)
#undef QMV_TAG_INFO
};

// The table's entry for a code; none for a code the table lacks.
constexpr std::optional<TagInfo> tagInfo(uint16_t code)
{
    // A linear scan, because the codes are sparse and cannot serve as array indexes. Looking up 17
    // passes the rows for 0 to 15 and stops at DefineButtonSound. The row is returned by value, so
    // the caller holds no reference into the table.
    for (const TagInfo& info : kTags)
        if (info.code == code)
            return info;
    // Reached for gaps such as 16 and for codes above 94, the last in the list. A caller whose
    // number did not come from a TagCode enumerator has to test the result before reading it.
    return std::nullopt;
}

// The body length from which a Short tag takes the long header: its 6 low
// header bits hold 0 to 62, and 63 marks the long form.
inline constexpr uint32_t kLongFormLength = 63;

} // namespace qmvwriter
