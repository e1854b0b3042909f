// text/classic/StyleSheetImpl.h
//
// StyleSheetImpl: what a text field asks of the style sheet attached to it,
// whichever script generation made the sheet: the format record of a style
// by its (lower-case) name. The field does not own the sheet.
#pragma once

struct TextFormatRecord;

class StyleSheetImpl {
public:
    virtual ~StyleSheetImpl() = default;
    // The style's format record, or null when the sheet has none by name.
    virtual const TextFormatRecord* findStyle(const char* name) = 0;
};
