/*
 * Collects the labels, boxes and buttons requested during a frame and tells each button whether it
 * was clicked. BeginFrame tests a release against the previous frame's records, keeps the hits as
 * keys and empties the list. Each Button call then adds its new record and takes its key, if there
 * is one.
 */
#include "engine/ui/ImmediateGui.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace engine {

namespace {
// Button 2 gives 2 in the high half and 32 bits of the text hash in the low half. A button whose
// order or text changed since the last frame therefore misses its click.
uint64_t ClickKey(int buttonIndex, std::string_view text) {
    return (uint64_t(uint32_t(buttonIndex)) << 32) | (HashName(text) & 0xffffffffu);
}

GuiRecords* Records() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetSubsystem<UiSystem>().gui() : nullptr;
}
}  // namespace

void GuiRecords::Add(GuiRecord::Kind kind, const Rect& rect, std::string_view text,
                     const Color& c) {
    // Slots past count_ are left over from earlier frames and are reused before the vector grows.
    if (count_ == records_.size()) records_.emplace_back();
    GuiRecord& r = records_[count_++];
    r.kind = kind;
    r.rect = rect;
    r.text.assign(text);  // reuses the record's old capacity
    r.color = c;
    if (kind == GuiRecord::Kind::Button) ++buttonCount_;
}

void GuiRecords::BeginFrame(bool released, const Vector2& pointer, const Vector2& pressedAt) {
    clicked_.clear();
    if (released) {
        int button = 0;
        for (size_t i = 0; i < count_; ++i) {
            const GuiRecord& r = records_[i];
            if (r.kind != GuiRecord::Kind::Button) continue;
            if (r.rect.Contains(pointer) && r.rect.Contains(pressedAt))
                clicked_.push_back(ClickKey(button, r.text));
            // Counts buttons only, to match the numbers nextButtonIndex() hands out.
            ++button;
        }
    }
    count_ = 0;
    buttonCount_ = 0;
}

bool GuiRecords::TakeClick(int buttonIndex, std::string_view text) {
    auto it = std::find(clicked_.begin(), clicked_.end(), ClickKey(buttonIndex, text));
    if (it == clicked_.end()) return false;
    // Taken once: asking again with the same key gives false.
    clicked_.erase(it);
    return true;
}

void Gui::Label(const Rect& rect, std::string_view text) {
    if (GuiRecords* g = Records()) g->Add(GuiRecord::Kind::Label, rect, text, g->color);
}

void Gui::Box(const Rect& rect, std::string_view text) {
    if (GuiRecords* g = Records()) g->Add(GuiRecord::Kind::Box, rect, text, g->color);
}

bool Gui::Button(const Rect& rect, std::string_view text) {
    GuiRecords* g = Records();
    if (!g) return false;
    // Must be read before Add, which raises the button count.
    const int index = g->nextButtonIndex();
    g->Add(GuiRecord::Kind::Button, rect, text, g->color);
    return g->TakeClick(index, text);
}

void Gui::SetColor(const Color& c) {
    if (GuiRecords* g = Records()) g->color = c;
}

Color Gui::color() {
    GuiRecords* g = Records();
    return g ? g->color : Color::white;
}

std::span<const GuiRecord> Gui::records() {
    GuiRecords* g = Records();
    return g ? g->records() : std::span<const GuiRecord>{};
}

}  // namespace engine
