#pragma once
// Draws the widgets (in the UiSystem's draw order, at their screen rects), the open dropdown
// list, the immediate-mode GUI records and, in touch mode, the on-screen controls, with Dear
// ImGui's draw lists. Engine rects start at the bottom left; ImGui's at the top left.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/UiSystem.h"

struct ImFont;
struct ImDrawList;

namespace engine {
class OnScreenControlBase;
}

namespace app {

struct WidgetFonts {
    ImFont* regular = nullptr;  // widget text, scaled to each Text's size
    ImFont* bold = nullptr;     // Bold and BoldAndItalic text (regular when missing)
    ImFont* small = nullptr;    // immediate-mode GUI and the debug overlay
};

class WidgetPainter {
public:
    WidgetFonts fonts;
    bool touchControls = false;  // draw the on-screen controls
    // A render texture's GL texture by name (0: none), for images showing a camera.
    std::function<unsigned(std::string_view)> textureOf;

    // Draws into the list for a screen of width × height pixels; seconds drives the caret blink.
    void Paint(engine::Engine& engine, ImDrawList& list, int width, int height, double seconds);

private:
    void PaintItem(const engine::UiDrawItem& item);
    void PaintImage(const engine::Image& image, const engine::Rect& r);
    void PaintRaw(const engine::RawImage& image, const engine::Rect& r);
    void PaintText(const engine::Text& text, const engine::Rect& r, float scale);
    void PaintSelectable(const engine::Selectable& s, const engine::Rect& r, float scale,
                         bool ownGraphic, bool customChildren);
    void PaintControl(const engine::OnScreenControlBase& c, const engine::Rect& r, float scale);
    void PaintDropdownList(const engine::Dropdown& d, float scale);
    void PaintGui(engine::UiSystem& ui);
    // Text wrapped to width and aligned in the rect (top-left ImGui coordinates).
    void AlignedText(ImFont* font, float size, std::string_view text, float x0, float y0, float x1,
                     float y1, int hAlign, int vAlign, unsigned color, bool wrap);

    ImDrawList* list_ = nullptr;
    int width_ = 0, height_ = 0;
    double seconds_ = 0;
    const engine::Selectable* hovered_ = nullptr;
    bool pressing_ = false;
    engine::Vector2 mouse_;
    std::vector<engine::UiDrawItem> items_;
    std::vector<std::pair<const char*, const char*>> lines_;
};

}  // namespace app
