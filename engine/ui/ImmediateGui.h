#pragma once
// Immediate-mode GUI records: components call Gui::Label/Box/Button during the frame (Update,
// LateUpdate or a routine); the app draws the frame's records after Engine::Tick. Records are
// cleared at the start of the next frame.
//
// Gui rects are screen pixels with the origin at the TOP-left corner, y down (unlike widget rects
// and the mouse, which start bottom-left).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Rect.h"

namespace engine {

struct GuiRecord {
    enum class Kind { Label, Box, Button };
    Kind kind = Kind::Label;
    Rect rect;                   // screen pixels, origin top-left, y down
    std::string text;            // UTF-8
    Color color = Color::white;  // Gui::color when the record was made
};

// The records of one engine; owned by the UiSystem.
class GuiRecords {
public:
    GuiRecords() { records_.reserve(64); }

    void Add(GuiRecord::Kind kind, const Rect& rect, std::string_view text, const Color& color);
    std::span<const GuiRecord> records() const { return {records_.data(), count_}; }
    // Start of a frame: a release of the left button at `pointer` (top-left pixels) that also went
    // down at `pressedAt` clicks the buttons of the previous frame under both points.
    void BeginFrame(bool released, const Vector2& pointer, const Vector2& pressedAt);
    // Whether the index-th button of this frame (its call order) with this text was clicked.
    bool TakeClick(int buttonIndex, std::string_view text);
    int nextButtonIndex() const { return buttonCount_; }

    Color color = Color::white;  // tint of the records made from now on

private:
    std::vector<GuiRecord> records_;  // kept across frames so their strings keep their capacity
    size_t count_ = 0;
    int buttonCount_ = 0;
    std::vector<uint64_t> clicked_;  // (button index << 32 | text hash low bits) of this frame
};

class Gui {
public:
    static void Label(const Rect& rect, std::string_view text);
    static void Box(const Rect& rect, std::string_view text);
    // Draws a button; true in the frame whose input sample saw a click on this button (press and
    // release inside its rect of the previous frame). Buttons are matched by call order and text.
    static bool Button(const Rect& rect, std::string_view text);
    static void SetColor(const Color& c);
    static Color color();
    // This frame's records of the current engine, in call order.
    static std::span<const GuiRecord> records();
};

}  // namespace engine
