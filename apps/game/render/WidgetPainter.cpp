/*
 * Turns the current widget state into ImGui draw commands once per frame. Paint first stores the
 * target list, the screen size, the mouse and the hovered widget in members. It then walks the
 * UiSystem's draw items, each under its own clip rect, and adds the open dropdown list and the
 * immediate-mode records on top. PaintItem looks at the components an object carries and passes
 * each to its painter. These painters read the stored members, so they work only inside Paint.
 * Engine y grows upwards and ImGui's downwards, so H - yMax is a rect's top edge and H - y its
 * bottom.
 */
#include "apps/game/render/WidgetPainter.h"

#include <imgui.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/ui/ImmediateGui.h"
#include "engine/ui/Input.h"
#include "engine/ui/OnScreenControls.h"

namespace app {

using namespace engine;

namespace {

// alphaScale multiplies the alpha before it is clamped: the accent colour at 0.4 gets alpha 0.4, a
// panel of alpha 0.85 at 0.5 gets 0.425.
ImU32 Col(const Color& c, float alphaScale = 1) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(Mathf::Clamp01(c.r), Mathf::Clamp01(c.g),
                                                 Mathf::Clamp01(c.b),
                                                 Mathf::Clamp01(c.a * alphaScale)));
}

ImU32 Rgba(float r, float g, float b, float a) {
    return Col(Color{r, g, b, a});
}

const Color kAccent{0.2f, 0.55f, 0.95f, 1};
const Color kPanel{0.13f, 0.14f, 0.17f, 0.85f};

// Finds the first enabled component that is a T or derives from it, so asking for Selectable also
// finds a Slider. A disabled match is passed over and the search goes on; null when nothing fits.
template <class T>
const T* Enabled(const SceneObject& o) {
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<const T*>(c.get()); t && t->enabled()) return t;
    return nullptr;
}

// A child carrying its own image: the widget is dressed by the scene, not by us.
bool HasImageChild(const SceneObject& o) {
    // Looks at direct children only, and an inactive child does not count.
    for (const Transform* t : o.transform().children())
        if (t->sceneObject().activeSelf() && t->sceneObject().GetComponent<Image>()) return true;
    return false;
}

}  // namespace

void WidgetPainter::Paint(Engine& engine, ImDrawList& list, int width, int height, double seconds) {
    list_ = &list;
    width_ = width;
    height_ = height;
    seconds_ = seconds;
    UiSystem& ui = engine.GetSubsystem<UiSystem>();
    InputSystem& input = engine.GetSubsystem<InputSystem>();
    // Stays in the engine's bottom-left coordinates: PaintDropdownList compares it with unflipped
    // rects, while PaintGui flips its own copy.
    mouse_ = input.mousePosition();
    pressing_ = input.GetKey(KeyCode::Mouse0);
    hovered_ = ui.Pick(mouse_);

    ui.BuildDrawList(items_);
    for (const UiDrawItem& item : items_) {
        const Rect& c = item.clip;
        // On a screen 600 high, a clip from y 100 to 150 becomes 450 to 500. The last argument
        // intersects it with the clip already on the list, so an item cannot draw outside that one
        // either.
        list.PushClipRect(ImVec2(c.x, float(height_) - c.yMax()),
                          ImVec2(c.xMax(), float(height_) - c.y), true);
        PaintItem(item);
        list.PopClipRect();
    }
    // Comes after the loop so that the options cover every widget and are not cut by the clip rect
    // of the dropdown's own item.
    if (const Dropdown* d = ui.openDropdown(); d && d->isActiveAndEnabled()) {
        const RectTransform* rt = d->GetComponent<RectTransform>();
        const Canvas* canvas = rt ? rt->canvas() : nullptr;
        PaintDropdownList(*d, canvas ? canvas->scaleFactor() : 1.0f);
    }
    PaintGui(ui);
    // The list belongs to the caller, so the pointer is dropped as soon as the frame is drawn.
    list_ = nullptr;
}

void WidgetPainter::PaintItem(const UiDrawItem& item) {
    const SceneObject& o = *item.object;
    const Rect& r = item.rect;
    const float scale = item.canvas ? item.canvas->scaleFactor() : 1.0f;
    bool ownGraphic = false;
    // Each enabled image is painted in component order. ownGraphic then keeps PaintSelectable from
    // laying its plain face over them.
    for (const auto& c : o.components()) {
        if (auto* img = dynamic_cast<const Image*>(c.get()); img && img->enabled()) {
            PaintImage(*img, r);
            ownGraphic = true;
        } else if (auto* raw = dynamic_cast<const RawImage*>(c.get()); raw && raw->enabled()) {
            PaintRaw(*raw, r);
            ownGraphic = true;
        }
    }
    // Goes after the images, so that the hover and disabled veils tint them, and before the Text,
    // so that a label on the same object is not veiled.
    if (const Selectable* s = Enabled<Selectable>(o))
        PaintSelectable(*s, r, scale, ownGraphic, HasImageChild(o));
    if (const Text* t = Enabled<Text>(o)) PaintText(*t, r, scale);
    if (touchControls)
        if (const OnScreenControlBase* c = Enabled<OnScreenControlBase>(o))
            PaintControl(*c, r, scale);
}

// --- Graphics --------------------------------------------------------------------------------

void WidgetPainter::PaintImage(const Image& image, const Rect& r) {
    const ImU32 col = Col(image.color);
    if (image.color.a <= 0) return;
    Rect shown = r;
    // A rect 200 wide at fill 0.25 shrinks to 50 from its left edge; a vertical fill keeps the
    // bottom edge and lowers the top. A radial fill leaves the rect whole.
    const float fill = Mathf::Clamp01(image.fillAmount);
    if (image.filled && image.fillMethod == Image::FillMethod::Horizontal) shown.width *= fill;
    if (image.filled && image.fillMethod == Image::FillMethod::Vertical) shown.height *= fill;
    const float H = float(height_);

    if (image.filled && image.fillMethod == Image::FillMethod::Radial360) {
        if (fill <= 0) return;
        // A pie from 12 o'clock, clockwise on screen.
        const ImVec2 c(r.center().x, H - r.center().y);
        // Half the diagonal reaches the corners: a 60 by 80 rect gets radius 50. The clip rect
        // below cuts off what sticks out, so the pie looks like a rectangle being swept.
        const float radius = 0.5f * std::sqrt(r.width * r.width + r.height * r.height);
        list_->PushClipRect(ImVec2(r.x, H - r.yMax()), ImVec2(r.xMax(), H - r.y), true);
        // With y pointing down, minus 90 degrees is straight up and growing angles run clockwise.
        // Fill 0.25 ends at angle 0, which is 3 o'clock.
        const float a0 = -Mathf::PI * 0.5f;
        list_->PathLineTo(c);
        list_->PathArcTo(c, radius, a0, a0 + fill * 2 * Mathf::PI, 48);
        list_->PathFillConvex(col);
        list_->PopClipRect();
        return;
    }

    // Corners counter-clockwise from the bottom left, turned about the centre.
    const float angle = image.rotation() * Mathf::Deg2Rad;
    // The pivot is the centre of the full rect, not of the filled part, so a turned bar does not
    // shift as its fill changes.
    const Vector2 centre = r.center();
    const float ca = std::cos(angle), sa = std::sin(angle);
    const Vector2 corners[4] = {{shown.x, shown.y},
                                {shown.xMax(), shown.y},
                                {shown.xMax(), shown.yMax()},
                                {shown.x, shown.yMax()}};
    ImVec2 p[4];
    for (int i = 0; i < 4; ++i) {
        const Vector2 d = corners[i] - centre;
        // The turn happens before the y flip, so a positive angle is counter-clockwise on screen:
        // at 90 degrees the offset (10, 0) becomes (0, 10), which is up.
        const Vector2 q{centre.x + d.x * ca - d.y * sa, centre.y + d.x * sa + d.y * ca};
        p[i] = ImVec2(q.x, H - q.y);
    }
    // An unset textureOf is tested first, because calling an empty std::function throws. Without a
    // texture the image is a flat quad in its colour.
    const unsigned tex = image.sprite.empty() || !textureOf ? 0u : textureOf(image.sprite);
    if (tex) {
        // GL textures start at the bottom row.
        const float u1 =
            image.filled && image.fillMethod == Image::FillMethod::Horizontal ? fill : 1;
        // The texture range is cut by the same fraction as the quad, so a partly filled image is
        // cropped rather than squeezed.
        const float v1 = image.filled && image.fillMethod == Image::FillMethod::Vertical ? fill : 1;
        list_->AddImageQuad((ImTextureID)(intptr_t)tex, p[0], p[1], p[2], p[3], ImVec2(0, 0),
                            ImVec2(u1, 0), ImVec2(u1, v1), ImVec2(0, v1), col);
    } else {
        list_->AddQuadFilled(p[0], p[1], p[2], p[3], col);
    }
}

void WidgetPainter::PaintRaw(const RawImage& image, const Rect& r) {
    const float H = float(height_);
    const unsigned tex = image.texture.empty() || !textureOf ? 0u : textureOf(image.texture);
    const ImVec2 a(r.x, H - r.yMax()), b(r.xMax(), H - r.y);
    if (!tex) {
        list_->AddRectFilled(a, b, Col(image.color));
        return;
    }
    const Rect& uv = image.uvRect;
    // AddImage takes the top left corner first, and the top of the picture has the larger v. A
    // full uvRect therefore gives (0, 1) and (1, 0).
    list_->AddImage((ImTextureID)(intptr_t)tex, a, b, ImVec2(uv.x, uv.yMax()),
                    ImVec2(uv.xMax(), uv.y), Col(image.color));
}

void WidgetPainter::AlignedText(ImFont* font, float size, std::string_view text, float x0, float y0,
                                float x1, float y1, int hAlign, int vAlign, unsigned color,
                                bool wrap) {
    // Works in two passes: the text is split into lines_, then each line is measured and drawn.
    // lines_ holds pointers into text, so its entries are good only during this call. Alignment 0
    // means left or top, 1 the middle, anything else right or bottom. Nothing is cut at the rect,
    // so long text runs past it.
    if (!font || text.empty() || size <= 0) return;
    // The wrap function takes a factor of the font's built size, while measuring and drawing take
    // pixels: size 16 with a font built at 32 gives 0.5.
    const float scale = size / font->FontSize;
    const float width = x1 - x0;
    lines_.clear();
    const char* s = text.data();
    const char* const end = s + text.size();
    while (s < end) {
        const char* nl = s;
        while (nl < end && *nl != '\n')
            ++nl;
        const char* p = s;
        // Runs at least once, so an empty line still takes up its height: "a\n\nb" gives three
        // lines.
        do {
            // A rect no wider than the font size is not wrapped at all.
            const char* e =
                wrap && width > size ? font->CalcWordWrapPositionA(scale, p, nl, width) : nl;
            // Without this step p would stay where it is and the loop would never end. The whole
            // rest of the line is taken, not just the one word.
            if (e == p) e = nl;  // a word wider than the rect
            const char* trimmed = e;
            // Trailing spaces would count in the measured width and push centred or right-aligned
            // text to the left.
            while (trimmed > p && trimmed[-1] == ' ')
                --trimmed;
            lines_.push_back({p, trimmed});
            p = e;
            // Spaces at a wrap point are dropped so the next line starts flush; those at the start
            // of a paragraph are kept.
            while (p < nl && *p == ' ')
                ++p;
        } while (p < nl);
        s = nl < end ? nl + 1 : end;
        // The outer loop ends once s reaches end, so the empty line after a final newline has to
        // be added here: "a\n" gives two lines.
        if (nl < end && s == end) lines_.push_back({s, s});  // a trailing newline
    }
    const float lineHeight = size * 1.15f;
    const float total = lineHeight * float(lines_.size());
    // Two lines of size 20 are 23 high each, 46 in all; centred between 0 and 100 they start at
    // 27. Centred text taller than the rect overflows equally at both ends.
    float y = vAlign == 0 ? y0 : (vAlign == 1 ? (y0 + y1 - total) * 0.5f : y1 - total);
    for (auto& [b, e] : lines_) {
        const float w = font->CalcTextSizeA(size, FLT_MAX, 0, b, e).x;
        const float x = hAlign == 0 ? x0 : (hAlign == 1 ? (x0 + x1 - w) * 0.5f : x1 - w);
        // The extra 15 percent of line height is split above and below the glyphs, 1.5 pixels each
        // at size 20.
        list_->AddText(font, size, ImVec2(x, y + (lineHeight - size) * 0.5f), color, b, e);
        y += lineHeight;
    }
}

void WidgetPainter::PaintText(const Text& text, const Rect& r, float scale) {
    if (text.text.empty() || text.color.a <= 0) return;
    const bool bold =
        text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldAndItalic;
    ImFont* font = bold && fonts.bold ? fonts.bold : fonts.regular;
    // Relies on the alignment values running row by row from the top left, three to a row: 5 gives
    // column 2 and row 1, so right and middle.
    const int a = int(text.alignment);
    const float H = float(height_);
    AlignedText(font, float(text.fontSize) * scale, text.text, r.x, H - r.yMax(), r.xMax(), H - r.y,
                a % 3, a / 3, Col(text.color), true);
}

// --- Selectables -----------------------------------------------------------------------------

void WidgetPainter::PaintSelectable(const Selectable& s, const Rect& r, float scale,
                                    bool ownGraphic, bool customChildren) {
    const float H = float(height_);
    const ImVec2 a(r.x, H - r.yMax()), b(r.xMax(), H - r.y);
    const bool live = s.IsInteractable();
    // Corners are 8 units times the canvas scale, but at most a quarter of the height: a button 20
    // high gets 5.
    const float rounding = Mathf::Min(8 * scale, r.height * 0.25f);

    // Sliders and toggles return early, so the plain face and the veils further down never apply
    // to them. They show the disabled state through their own colours.
    if (auto* slider = dynamic_cast<const Slider*>(&s)) {
        if (customChildren) return;
        const bool horizontal = slider->direction == Slider::Direction::LeftToRight ||
                                slider->direction == Slider::Direction::RightToLeft;
        const bool reversed = slider->direction == Slider::Direction::RightToLeft ||
                              slider->direction == Slider::Direction::TopToBottom;
        const float t = Mathf::Clamp01(slider->normalizedValue());
        // f is the handle's place measured from the left or the bottom. A value of 0.3 in a
        // reversed slider puts it at 0.7.
        const float f = reversed ? 1 - t : t;
        const float thick = (horizontal ? r.height : r.width) * 0.3f;
        const Vector2 c = r.center();
        ImVec2 t0, t1, handle;
        if (horizontal) {
            t0 = ImVec2(r.x, H - c.y - thick * 0.5f);
            t1 = ImVec2(r.xMax(), H - c.y + thick * 0.5f);
            handle = ImVec2(r.x + r.width * f, H - c.y);
        } else {
            t0 = ImVec2(c.x - thick * 0.5f, H - r.yMax());
            t1 = ImVec2(c.x + thick * 0.5f, H - r.y);
            handle = ImVec2(c.x, H - (r.y + r.height * f));
        }
        list_->AddRectFilled(t0, t1, Rgba(0.1f, 0.1f, 0.12f, 0.7f), thick * 0.5f);
        ImVec2 f0 = t0, f1 = t1;
        // Moves one edge of the filled bar to the handle and leaves the other at the zero end. For
        // a vertical slider f0 is the upper edge on screen, so the normal direction moves f0.y and
        // the reversed one f1.y.
        if (horizontal)
            (reversed ? f0.x : f1.x) = handle.x;
        else
            (reversed ? f1.y : f0.y) = handle.y;
        list_->AddRectFilled(f0, f1, Col(kAccent, live ? 1 : 0.4f), thick * 0.5f);
        const float hr = (horizontal ? r.height : r.width) * 0.45f;
        list_->AddCircleFilled(
            handle, hr,
            live ? (&s == hovered_ ? Rgba(1, 1, 1, 1) : Rgba(0.92f, 0.92f, 0.95f, 1))
                 : Rgba(0.6f, 0.6f, 0.6f, 1));
        return;
    }
    if (auto* toggle = dynamic_cast<const Toggle*>(&s)) {
        if (customChildren) return;
        const float box = Mathf::Min(r.height, r.width) * 0.8f;
        // The left gap equals the gap above and below: a rect 200 by 40 gets a box of 32 with 4
        // pixels around it.
        const ImVec2 b0(r.x + (r.height - box) * 0.5f, H - r.center().y - box * 0.5f);
        const ImVec2 b1(b0.x + box, b0.y + box);
        list_->AddRectFilled(b0, b1, Rgba(0.95f, 0.95f, 0.97f, live ? 1 : 0.5f), box * 0.15f);
        list_->AddRect(b0, b1, Rgba(0.2f, 0.2f, 0.25f, 1), box * 0.15f, 0, 2);
        if (toggle->isOn()) {
            // The two strokes of the tick, as fractions of the box from its top left.
            const ImVec2 p0(b0.x + box * 0.2f, b0.y + box * 0.52f),
                p1(b0.x + box * 0.42f, b0.y + box * 0.75f),
                p2(b0.x + box * 0.8f, b0.y + box * 0.25f);
            list_->AddLine(p0, p1, Col(kAccent), box * 0.14f);
            list_->AddLine(p1, p2, Col(kAccent), box * 0.14f);
        }
        return;
    }

    // Buttons, dropdowns and fields: a plain face when the scene gave them no graphic.
    if (!ownGraphic) {
        const bool field = dynamic_cast<const InputField*>(&s) != nullptr;
        const ImU32 face = field ? Rgba(0.97f, 0.97f, 0.98f, 1) : Rgba(0.86f, 0.87f, 0.9f, 1);
        list_->AddRectFilled(a, b, face, rounding);
        list_->AddRect(a, b, Rgba(0.25f, 0.27f, 0.32f, 1), rounding, 0, 1.5f);
    }
    if (auto* d = dynamic_cast<const Dropdown*>(&s)) {
        const float size = r.height * 0.5f;
        // The caption is drawn here only when no captionText is assigned. It stops 1.5 text sizes
        // before the right edge, just where the arrow's area begins.
        if (!d->captionText) {
            AlignedText(fonts.regular, size, d->captionOf(d->value()), a.x + size * 0.5f, a.y,
                        b.x - size * 1.5f, b.y, 0, 1, Rgba(0.1f, 0.1f, 0.12f, 1), false);
        }
        AlignedText(fonts.regular, size * 0.8f, "\xE2\x96\xBC", b.x - size * 1.5f, a.y,
                    b.x - size * 0.3f, b.y, 1, 1, Rgba(0.2f, 0.2f, 0.25f, 1), false);
    }
    if (auto* field = dynamic_cast<const InputField*>(&s)) {
        const float size = r.height * 0.5f;
        const float pad = size * 0.4f;
        const bool empty = field->text().empty();
        if (!field->textComponent) {
            AlignedText(fonts.regular, size,
                        empty ? std::string_view(field->placeholder) : field->text(), a.x + pad,
                        a.y, b.x - pad, b.y, 0, 1,
                        empty ? Rgba(0.5f, 0.5f, 0.55f, 1) : Rgba(0.1f, 0.1f, 0.12f, 1), false);
        }
        // The caret shows during the first half of each second: at 12.3 it is drawn, at 12.7 it is
        // not.
        if (field->isFocused() && std::fmod(seconds_, 1.0) < 0.5) {
            // The caret offset is zero for an empty field, so it stands before the placeholder,
            // and also when a textComponent is assigned, as the text is then not drawn here.
            const float w =
                empty || field->textComponent
                    ? 0
                    : fonts.regular->CalcTextSizeA(size, FLT_MAX, 0, field->text().c_str()).x;
            // Text longer than the field leaves the caret at the right padding instead of outside
            // the frame.
            const float x = Mathf::Min(a.x + pad + w + 2, b.x - pad);
            list_->AddLine(ImVec2(x, a.y + r.height * 0.2f), ImVec2(x, b.y - r.height * 0.2f),
                           Rgba(0.1f, 0.1f, 0.12f, 1), 2);
        }
        if (field->isFocused()) list_->AddRect(a, b, Col(kAccent), rounding, 0, 2.5f);
    }
    // Hover and press feedback, and a veil over what cannot be used.
    if (!live)
        list_->AddRectFilled(a, b, Rgba(0.5f, 0.5f, 0.5f, 0.45f), rounding);
    else if (&s == hovered_)
        list_->AddRectFilled(a, b, pressing_ ? Rgba(0, 0, 0, 0.18f) : Rgba(1, 1, 1, 0.15f),
                             rounding);
}

void WidgetPainter::PaintDropdownList(const Dropdown& d, float scale) {
    const float H = float(height_);
    (void)scale;
    for (int i = 0; i < int(d.options.size()); ++i) {
        // Option rects come in engine coordinates, so the mouse is tested against them before the
        // flip.
        const Rect r = d.OptionRect(i);
        const ImVec2 a(r.x, H - r.yMax()), b(r.xMax(), H - r.y);
        const bool chosen = i == d.value();
        const bool over = r.Contains(mouse_);
        // The chosen option keeps the accent colour even under the mouse.
        list_->AddRectFilled(
            a, b, chosen ? Col(kAccent) : (over ? Rgba(0.9f, 0.93f, 1, 1) : Rgba(1, 1, 1, 1)));
        list_->AddRect(a, b, Rgba(0.3f, 0.3f, 0.35f, 1));
        const float size = r.height * 0.5f;
        AlignedText(fonts.regular, size, d.options[size_t(i)], a.x + size * 0.5f, a.y, b.x, b.y, 0,
                    1, chosen ? Rgba(1, 1, 1, 1) : Rgba(0.1f, 0.1f, 0.12f, 1), false);
    }
}

// --- On-screen controls ----------------------------------------------------------------------

void WidgetPainter::PaintControl(const OnScreenControlBase& c, const Rect& r, float scale) {
    const float H = float(height_);
    const ImVec2 centre(r.center().x, H - r.center().y);
    // The largest circle that fits the rect, so a control in an oblong rect stays round.
    const float radius = Mathf::Min(r.width, r.height) * 0.5f;
    if (auto* stick = dynamic_cast<const OnScreenJoystick*>(&c)) {
        list_->AddCircleFilled(centre, radius, Rgba(1, 1, 1, 0.18f), 48);
        list_->AddCircle(centre, radius, Rgba(1, 1, 1, 0.6f), 48, 3);
        // The knob's centre never leaves the circle: a stick radius of 50 at scale 2 would give
        // 100, but in a circle of 80 it moves 80 at most.
        const float travel = Mathf::Min(stick->radius * scale, radius);
        const Vector2 v = stick->value();
        // Pushing up is positive y for the stick and less y on screen, hence the minus.
        const ImVec2 knob(centre.x + v.x * travel, centre.y - v.y * travel);
        list_->AddCircleFilled(knob, radius * 0.42f,
                               Rgba(1, 1, 1, stick->finger() >= 0 ? 0.85f : 0.55f), 32);
    } else if (auto* button = dynamic_cast<const OnScreenButton*>(&c)) {
        const bool down = button->pressed();
        list_->AddCircleFilled(centre, radius, Rgba(1, 1, 1, down ? 0.55f : 0.25f), 40);
        list_->AddCircle(centre, radius, Rgba(1, 1, 1, 0.7f), 40, 3);
        AlignedText(fonts.regular, radius * 0.55f, button->buttonName, r.x, H - r.yMax(), r.xMax(),
                    H - r.y, 1, 1, Rgba(1, 1, 1, 0.95f), false);
    } else {
        // Any other kind of control gets just an outline of its area.
        list_->AddRect(ImVec2(r.x, H - r.yMax()), ImVec2(r.xMax(), H - r.y), Rgba(1, 1, 1, 0.25f),
                       12, 0, 2);
    }
}

// --- Immediate-mode GUI ----------------------------------------------------------------------

void WidgetPainter::PaintGui(UiSystem& ui) {
    // Gui rects already start at the top left.
    const ImVec2 mouse(mouse_.x, float(height_) - mouse_.y);
    // Records are drawn in list order, so a later one covers an earlier one.
    for (const GuiRecord& g : ui.gui().records()) {
        const ImVec2 a(g.rect.x, g.rect.y), b(g.rect.xMax(), g.rect.yMax());
        // Without a small font the size falls back to 16 and AlignedText draws nothing, but boxes
        // and buttons still appear.
        const float size = fonts.small ? fonts.small->FontSize : 16;
        switch (g.kind) {
            case GuiRecord::Kind::Label:
                AlignedText(fonts.small, size, g.text, a.x, a.y, b.x, b.y, 0, 0, Col(g.color),
                            true);
                break;
            case GuiRecord::Kind::Box:
                // The record's alpha fades the panel and its border along with the text.
                list_->AddRectFilled(a, b, Col(kPanel, g.color.a));
                list_->AddRect(a, b, Rgba(1, 1, 1, 0.35f * g.color.a));
                AlignedText(fonts.small, size, g.text, a.x + 4, a.y + 2, b.x - 4, b.y, 1, 0,
                            Col(g.color), true);
                break;
            case GuiRecord::Kind::Button: {
                // Uses the flipped mouse, as the rect is already in top-left coordinates. The
                // edges count as inside.
                const bool over =
                    mouse.x >= a.x && mouse.x <= b.x && mouse.y >= a.y && mouse.y <= b.y;
                list_->AddRectFilled(
                    a, b, over ? Rgba(0.32f, 0.36f, 0.45f, 0.95f) : Rgba(0.22f, 0.24f, 0.3f, 0.9f),
                    4);
                list_->AddRect(a, b, Rgba(1, 1, 1, 0.4f), 4);
                AlignedText(fonts.small, size, g.text, a.x, a.y, b.x, b.y, 1, 1, Col(g.color),
                            false);
                break;
            }
        }
    }
}

}  // namespace app
