// TStyleObject: loose "name=value" attributes turned into a drawing state (font face, style,
// size and colour, pen colour, brush colour). The text layer of XML pictures hands it every
// attribute of its element and reads those named "font...".
#pragma once

#include "runtime/lists/stringlist.h"
#include "ui/richtext/canvasstates.h"

#include <cstdint>
#include <memory>
#include <string>

class TStyleObject {
public:
    enum TStyleItem : uint32_t {
        siFontName = 1,
        siFontStyle = 2,
        siFontSize = 4,
        siFontColor = 8,
        siPenColor = 16,
        siBrushColor = 32,
    };

    TStyleObject();
    TStyleObject(const TStyleObject&) = delete;
    TStyleObject& operator=(const TStyleObject&) = delete;

    // Empties the attributes and the item set and starts from a new drawing state.
    void Clear();
    void Assign(const TStyleObject& source);

    rt::TStringList& Attributes() { return *attributes_; }
    // The TStyleItem bits the attributes gave.
    uint32_t Items() const { return items_; }
    TCanvasState& State() { return *state_; }
    const TCanvasState& State() const { return *state_; }

    // Reads prefix + "face", "style", "size", "color" and "bgcolor" (names ignoring case); an
    // absent or empty value, a size that is no integer and a colour that reads as clNone leave
    // their item alone.
    void LoadFromAttributes(const std::string& prefix);

private:
    // The value of the first line whose name matches, ignoring case; empty when none does.
    std::string Value(const std::string& name) const;

    std::unique_ptr<rt::TStringList> attributes_;
    std::unique_ptr<TCanvasState> state_;
    uint32_t items_ = 0;
};
