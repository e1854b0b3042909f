// text/engine/natives/GraphicElementObject.h
//
// GraphicElementObject: the native half of vexa.text.engine.GraphicElement,
// an inline display object that takes one character position. The graphic
// hangs under a holder sprite the element makes and keeps for its life;
// the line that lays the element out adds the holder to itself and places
// it (placeGraphic).
#pragma once

#include "gen/platform/GraphicElement.h"
#include "text/engine/natives/ContentElementObject.h"

namespace tvmplus {

class DisplayObjectObject;

class GraphicElementObject final : public ContentElementObject {
public:
    using ContentElementObject::ContentElementObject;
    ~GraphicElementObject() override;
    bool gcTrace(VHgc::GC* gc, size_t cursor) override;

    // --- Natives ------------------------------------------------------------------
    DisplayObjectObject* getGraphic() const { return m_graphic; }
    void setGraphic(DisplayObjectObject* value);
    double getElementWidth() const { return m_elementWidth; }
    void setElementWidth(double value);
    double getElementHeight() const { return m_elementHeight; }
    void setElementHeight(double value);

    int32_t textLength() override { return 1; }
    String* rawText() override;
    String* text() override;

    // The sprite the graphic hangs under.
    DisplayObjectObject* graphicHolder();
    // Places the holder at x, y (1/2048 pixel), turned by the line's
    // rotation code and the element's own together, with the given alpha.
    void placeGraphic(int32_t x, int32_t y, int32_t lineRotation, double alpha);

private:
    DisplayObjectObject* m_graphic = nullptr; // counted
    ScriptObject* m_graphicHolder = nullptr; // counted; made on first use
    double m_elementHeight = 15.0;
    double m_elementWidth = 15.0;
};

class GraphicElementClass final : public ClassClosure {
public:
    using InstanceType = GraphicElementObject;
    explicit GraphicElementClass(VTable* cvtable)
        : ClassClosure(cvtable)
    {
    }
};

} // namespace tvmplus
