// text/classic/ImageTag.h
//
// ImageTag: one inline image of a classic text field, made by the HTML
// import for an img tag. The text holds one placeholder character for it
// (a space in a 2-point format whose imageHtml rebuilds the tag); the image
// itself is a display object (clip) the field's InlineImageHost made.
//
// Units: width, height, hspace, vspace and the margins are pixels; y is in
// layout units from the top of the text. The field owns its images, chained
// through next in the order the import met them.
#pragma once

#include <cstdint>
#include <string>

class SObject;

class ImageTag {
public:
    enum Placement : int32_t { kNotPlaced = 0, kWaiting = 1, kPlaced = 2 };
    static constexpr int32_t kDefaultSpace = 8;

    int32_t charIndex = 0;
    std::string src {};
    bool loadFromUrl = false;
    bool loaded = false;
    int32_t width = 0; // 0 = take from the content
    int32_t height = 0;
    std::string alt {};
    std::string linkUrl {};
    std::string linkTarget {};
    int32_t alignRight = 0;
    int32_t hspace = kDefaultSpace;
    int32_t vspace = kDefaultSpace;
    bool checkPolicyFile = false;
    int32_t y = 0;
    int32_t placement = kNotPlaced;
    int32_t leftMarginPx = 0;
    int32_t rightMarginPx = 0;
    SObject* clip = nullptr;
    SObject* mask = nullptr;
    bool atTextStart = false;
    ImageTag* next = nullptr;
    std::string id {}; // the clip's instance name; "" = none yet

    // Whether src names a file to load: it holds one of the image or movie
    // extensions anywhere (in either of its two spellings).
    static bool namesFile(const std::string& src);
};
