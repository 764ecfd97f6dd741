#include "ui/richtext/qpxstyleobject.h"

#include "foundation/system/cmdline.h"
#include "runtime/text/sysutils.h"
#include "ui/bitmaps/colorlibrary.h"

#include <array>
#include <string_view>

namespace {

constexpr std::array<std::string_view, 4> FontStyleNames{"fsBold", "fsItalic", "fsUnderline",
                                                         "fsStrikeOut"};

} // namespace

TStyleObject::TStyleObject()
    : attributes_(std::make_unique<rt::TStringList>()), state_(std::make_unique<TCanvasState>())
{
}

void TStyleObject::Clear()
{
    attributes_->Clear();
    state_ = std::make_unique<TCanvasState>();
    items_ = 0;
}

void TStyleObject::Assign(const TStyleObject& source)
{
    attributes_->Assign(*source.attributes_);
    items_ = source.items_;
    state_->Assign(*source.state_);
}

std::string TStyleObject::Value(const std::string& name) const
{
    for (int i = 0; i < attributes_->Count(); ++i) {
        const std::string line = attributes_->Strings(i);
        const size_t equals = line.find('=');
        if (equals != std::string::npos && rt::SameText(line.substr(0, equals), name))
            return line.substr(equals + 1);
    }
    return {};
}

void TStyleObject::LoadFromAttributes(const std::string& prefix)
{
    forms::TFont& font = state_->Font();
    std::string value = Value(prefix + "face");
    if (!value.empty()) {
        font.SetName(value);
        items_ |= siFontName;
    }
    value = Value(prefix + "style");
    if (!value.empty()) {
        uint32_t styles = font.Style();
        TextToEnumSet(value, FontStyleNames, styles);
        font.SetStyle(styles);
        items_ |= siFontStyle;
    }
    value = Value(prefix + "size");
    if (!value.empty()) {
        int32_t size = 0;
        if (rt::TryStrToInt(value, size))
            font.SetSize(HeldFontSize(size));
        items_ |= siFontSize;
    }
    value = Value(prefix + "color");
    if (!value.empty()) {
        const forms::TColor color = ParseColorText(value);
        if (color != forms::clNone) {
            font.SetColor(color);
            state_->Pen().SetColor(color);
            items_ |= siFontColor | siPenColor;
        }
    }
    value = Value(prefix + "bgcolor");
    if (!value.empty()) {
        const forms::TColor color = ParseColorText(value);
        if (color != forms::clNone) {
            state_->Brush().SetColor(color);
            items_ |= siBrushColor;
        }
    }
}
