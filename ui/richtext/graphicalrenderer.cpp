#include "ui/richtext/graphicalrenderer.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <typeinfo>
#include <vector>

// ---- paragraphs and lines

std::unique_ptr<ui::TRangeObject> TParagraphInformation::NewInstance() const
{
    return std::make_unique<TParagraphInformation>();
}

void TParagraphInformation::Assign(const ui::TRangeObject& source)
{
    ui::TRangeObject::Assign(source);
    if (auto* p = dynamic_cast<const TParagraphInformation*>(&source)) {
        Alignment = p->Alignment;
        Renderer = p->Renderer;
        LeftIndent = p->LeftIndent;
        RightIndent = p->RightIndent;
        MaxLines = p->MaxLines;
        TabWidth = p->TabWidth;
    }
}

void TParagraphInformation::SetAlignment(uint8_t alignment)
{
    if (alignment == Alignment)
        return;
    Alignment = alignment;
    if (Renderer)
        Renderer->Invalidate(3);
}

void TParagraphInformation::GetParagraphBounds(int& left, int& right) const
{
    const forms::TRect rect = Renderer ? Renderer->LayoutRect() : forms::TRect{};
    left = rect.left + LeftIndent;
    right = std::max(left, int(rect.right) - RightIndent);
}

std::unique_ptr<ui::TRangeObject> TLineInformation::NewInstance() const
{
    return std::make_unique<TLineInformation>();
}

void TLineInformation::Assign(const ui::TRangeObject& source)
{
    ui::TRangeObject::Assign(source);
    if (auto* l = dynamic_cast<const TLineInformation*>(&source)) {
        Top = l->Top;
        Extent = l->Extent;
        Height = l->Height;
        Stretch = l->Stretch;
    }
}

// ---- settings and stages

namespace {

// Measuring bitmaps given back by renderers, for the next ones on the same thread: making a
// bitmap and its DC costs more than laying out a short cell. Each is used by one renderer at a
// time.
struct TMeasureSurfaces {
    static constexpr size_t MaxKept = 8;
    std::vector<std::unique_ptr<forms::TBitmap>> Free;
    // Bitmaps that each keep one font selected, the most recently used last. Selecting a font
    // into a DC is the dearest step of measuring a run on an X display (Wine asks the X library
    // for font defaults on every selection), so a style measured before selects nothing.
    static constexpr size_t MaxFonts = 16;
    std::vector<std::unique_ptr<forms::TBitmap>> ByFont;
    ~TMeasureSurfaces();
};
thread_local bool measureSurfacesGone = false;
thread_local TMeasureSurfaces measureSurfaces;

TMeasureSurfaces::~TMeasureSurfaces()
{
    measureSurfacesGone = true;
}

std::unique_ptr<forms::TBitmap> TakeMeasureSurface()
{
    if (!measureSurfacesGone && !measureSurfaces.Free.empty()) {
        std::unique_ptr<forms::TBitmap> surface = std::move(measureSurfaces.Free.back());
        measureSurfaces.Free.pop_back();
        return surface;
    }
    return std::make_unique<forms::TBitmap>(1, 1);
}

void GiveBackMeasureSurface(std::unique_ptr<forms::TBitmap> surface)
{
    if (!measureSurfacesGone && measureSurfaces.Free.size() < TMeasureSurfaces::MaxKept)
        measureSurfaces.Free.push_back(std::move(surface));
}

// As TCanvas::SetFont compares: an equal font keeps its selection.
bool SameFont(const forms::TFont& a, const forms::TFont& b)
{
    return a.Data() == b.Data() && a.PixelsPerInch() == b.PixelsPerInch();
}

// The thread's measuring canvas that holds the font, or null when the thread's surfaces are
// gone. The canvas's own font is compared, so a caller that selected another font into one
// finds it under that font.
forms::TCanvas* FontMeasureCanvas(const forms::TFont& font)
{
    if (measureSurfacesGone)
        return nullptr;
    auto& surfaces = measureSurfaces.ByFont;
    auto found = std::find_if(surfaces.rbegin(), surfaces.rend(), [&font](const auto& surface) {
        return SameFont(surface->Canvas().Font(), font);
    });
    std::unique_ptr<forms::TBitmap> surface;
    if (found != surfaces.rend()) {
        surface = std::move(*found);
        surfaces.erase(std::next(found).base());
    } else if (surfaces.size() >= TMeasureSurfaces::MaxFonts) {
        surface = std::move(surfaces.front());
        surfaces.erase(surfaces.begin());
    } else
        surface = std::make_unique<forms::TBitmap>(1, 1);
    surfaces.push_back(std::move(surface));
    return &surfaces.back()->Canvas();
}

} // namespace

TGraphicalRenderer::TGraphicalRenderer(const std::string& text)
    : text_(text), measure_(TakeMeasureSurface()), defaultState_(std::make_unique<TCanvasState>())
{
    ellipsis_ = std::make_unique<TTextGraphicalObject>();
    ellipsis_->SetRange(-1, 3);
    ellipsis_->Source = &ellipsisText_;
    ellipsis_->TextOffset = 0;
    SetDefaultState(TCanvasState());
}

TGraphicalRenderer::~TGraphicalRenderer()
{
    GiveBackMeasureSurface(std::move(measure_));
}

// The default state reaches the measuring canvas and "..." when a layout or a caller needs them:
// a renderer is often given its real default state right after it is made.
void TGraphicalRenderer::SetDefaultState(const TCanvasState& state)
{
    defaultState_->Assign(state);
    ellipsis_->SetSize(-1, -1);
}

forms::TCanvas& TGraphicalRenderer::StateCanvas(const TCanvasState& state)
{
    forms::TCanvas* canvas = FontMeasureCanvas(state.Font());
    if (!canvas)
        canvas = &MeasureCanvas();
    state.SelectInto(*canvas);
    return *canvas;
}

TTextGraphicalObject& TGraphicalRenderer::Ellipsis()
{
    if (ellipsis_->Width < 0) {
        defaultState_->SelectInto(MeasureCanvas());
        ellipsis_->Measure(MeasureCanvas(), defaultState_.get());
    }
    return *ellipsis_;
}

void TGraphicalRenderer::SetText(const std::string& text)
{
    if (text == text_)
        return;
    text_ = text;
    Invalidate(1);
}

void TGraphicalRenderer::SetRect(const forms::TRect& rect)
{
    if (EqualRect(&rect, &rect_))
        return;
    if (rect.left == rect_.left && rect.right == rect_.right &&
        rect.bottom - rect.top == rect_.bottom - rect_.top) {
        MoveTop(rect.top);
        return;
    }
    rect_ = rect;
    Invalidate(3);
}

void TGraphicalRenderer::SetMaxLines(int count)
{
    if (count == maxLines_)
        return;
    maxLines_ = count;
    Invalidate(3);
}

void TGraphicalRenderer::MoveTop(int top) { OffsetVertically(top - rect_.top); }

void TGraphicalRenderer::OffsetVertically(int dy)
{
    OffsetRect(&rect_, 0, dy);
    if (lines_)
        for (int i = 0; i < lines_->Count(); ++i)
            static_cast<TLineInformation&>(lines_->Items(i)).Top += dy;
}

void TGraphicalRenderer::EnsureStage(int stage)
{
    while (stage_ < stage) {
        switch (stage_) {
        case 0: BuildStates(); break;
        case 1: BuildObjects(); break;
        default: BuildLines(); break;
        }
    }
}

void TGraphicalRenderer::Invalidate(int stage)
{
    if (stage_ < stage)
        return;
    stage_ = uint8_t(std::max(stage - 1, 0));
    if (stage_ < 3) {
        output_.clear();
        lines_.reset();
    }
    if (stage_ < 2) {
        objects_.reset();
        paragraphs_.reset();
    }
    if (stage_ < 1)
        states_.reset();
}

TGraphicalObjectList& TGraphicalRenderer::Objects()
{
    EnsureStage(2);
    return *objects_;
}

bool TGraphicalRenderer::IsEmpty() { return Objects().Count() == 0; }

TCanvasStates& TGraphicalRenderer::States()
{
    EnsureStage(1);
    return *states_;
}

TParagraphInformation& TGraphicalRenderer::Paragraphs(int index)
{
    EnsureStage(2);
    return static_cast<TParagraphInformation&>(paragraphs_->Items(index));
}

int TGraphicalRenderer::ParagraphCount()
{
    EnsureStage(2);
    return paragraphs_->Count();
}

TLineInformation& TGraphicalRenderer::Lines(int index)
{
    EnsureStage(3);
    return static_cast<TLineInformation&>(lines_->Items(index));
}

int TGraphicalRenderer::LineCount()
{
    EnsureStage(3);
    return lines_->Count();
}

const std::vector<TGraphicalObject*>& TGraphicalRenderer::Output()
{
    EnsureStage(3);
    return output_;
}

// ---- states and objects

void TGraphicalRenderer::BuildStates()
{
    states_ = std::make_unique<TCanvasStates>(int(text_.size()), defaultState_.get());
    stage_ = 1;
}

namespace {

uint8_t CharClass(char c)
{
    switch (c) {
    case '\n':
    case '\r': return okLineBreak;
    case '\t':
    case ' ': return okBlank;
    case '-': return okHyphen;
    default: return okWord;
    }
}

} // namespace

void TGraphicalRenderer::BuildObjects()
{
    objects_ = std::make_unique<TGraphicalObjectList>();
    paragraphs_ = std::make_unique<ui::TRangeList>();
    TTextGraphicalObject prototype;
    auto addParagraph = [this](int first, int last) {
        auto paragraph = std::make_unique<TParagraphInformation>();
        paragraph->SetRange(first, last - first + 1);
        paragraph->Renderer = this;
        paragraphs_->Add(std::move(paragraph));
    };
    const int length = int(text_.size());
    int stateIndex = 0;
    int paragraphStart = 0;
    int p = 1;
    while (p <= length) {
        const uint8_t kind = CharClass(text_[size_t(p - 1)]);
        int run = 1;
        const int stateLast =
            states_->Count() > 0 ? states_->Items(stateIndex).LastPos() : length;
        if (kind == okLineBreak) {
            if (p < length && CharClass(text_[size_t(p)]) == okLineBreak &&
                text_[size_t(p)] != text_[size_t(p - 1)])
                run = 2;
        } else {
            while (p + run <= std::min(stateLast, length) &&
                   CharClass(text_[size_t(p + run - 1)]) == kind)
                ++run;
        }
        auto object = prototype.CreateKind(p, run, kind);
        auto& text = static_cast<TTextGraphicalObject&>(*object);
        text.Source = &text_;
        text.TextOffset = p - 1;
        const int index = objects_->Add(std::move(object));
        if (kind == okLineBreak) {
            addParagraph(paragraphStart, index);
            paragraphStart = index + 1;
        }
        p += run;
        while (stateIndex + 1 < states_->Count() && p > states_->Items(stateIndex).LastPos())
            ++stateIndex;
    }
    const int markerIndex = objects_->Add(prototype.CreateKind(length + 1, 1, okEnd));
    static_cast<TTextGraphicalObject&>(objects_->Items(markerIndex)).Source = &text_;
    static_cast<TTextGraphicalObject&>(objects_->Items(markerIndex)).TextOffset = length;
    addParagraph(paragraphStart, markerIndex);
    if (states_->Count() > 0)
        states_->Resize(states_->Count() - 1, 1);
    stage_ = 2;
}

int TGraphicalRenderer::ParagraphOfObject(int objectIndex) const
{
    int index = 0;
    if (!paragraphs_ || paragraphs_->Count() == 0)
        return -1;
    if (paragraphs_->Find(objectIndex, index))
        return index;
    return std::min(index, paragraphs_->Count() - 1);
}

void TGraphicalRenderer::GrowParagraphOfObject(int objectIndex, int delta)
{
    const int index = ParagraphOfObject(objectIndex);
    if (index >= 0)
        paragraphs_->Resize(index, delta);
}

const TCanvasState& TGraphicalRenderer::StateOf(const TGraphicalObject& object) const
{
    if (object.Start() < 0 || !states_)
        return *defaultState_;
    if (auto* state = states_->FindObject(object.Start()))
        return static_cast<const TCanvasState&>(*state);
    return states_->Count() > 0 ? states_->Items(states_->Count() - 1) : *defaultState_;
}

void TGraphicalRenderer::ApplyStyle(int start, int length, const TCanvasState& state,
                                    TCanvasStateParts parts)
{
    EnsureStage(1);
    Invalidate(3);
    states_->ApplyState(start, length, state, parts);
    if (stage_ < 2 || length <= 0)
        return;
    int index = 0;
    for (const int position : {start, start + length})
        if (objects_->SplitAtPos(position, index))
            GrowParagraphOfObject(index - 1, 1);
    int first = 0;
    int last = 0;
    objects_->Find(start, first);
    if (!objects_->Find(start + length - 1, last))
        last = std::min(last, objects_->Count() - 1);
    for (int i = first; i <= last && i < objects_->Count(); ++i)
        static_cast<TGraphicalObject&>(objects_->Items(i)).ResetSize();
}

void TGraphicalRenderer::ApplyStyleToAll(const TCanvasState& state, TCanvasStateParts parts)
{
    EnsureStage(1);
    int total = 0;
    for (int i = 0; i < states_->Count(); ++i)
        total += states_->Items(i).Length();
    ApplyStyle(1, total, state, parts);
}

TGraphicalObject& TGraphicalRenderer::InsertObject(int position, const TGraphicalObject& prototype)
{
    EnsureStage(2);
    Invalidate(3);
    int oldIndex = 0;
    if (!objects_->Find(position, oldIndex))
        oldIndex = std::min(oldIndex, objects_->Count() - 1);
    const int paragraph = ParagraphOfObject(oldIndex);
    bool split = false;
    const int index = objects_->InsertObject(prototype.CreateKind(position, 1, okObject), split);
    int stateIndex = 0;
    if (!states_->Find(position, stateIndex))
        stateIndex = std::min(stateIndex, states_->Count() - 1);
    if (stateIndex >= 0 && states_->Count() > 0)
        states_->Resize(stateIndex, 1);
    if (paragraph >= 0)
        paragraphs_->Resize(paragraph, split ? 2 : 1);
    return static_cast<TGraphicalObject&>(objects_->Items(index));
}

int TGraphicalRenderer::ObjectPositionOfTextIndex(int index)
{
    EnsureStage(2);
    for (int i = 0; i < objects_->Count(); ++i) {
        auto* text = dynamic_cast<TTextGraphicalObject*>(&objects_->Items(i));
        if (text && text->Kind != okEnd && text->Source == &text_ &&
            index - 1 >= text->TextOffset && index - 1 < text->TextOffset + text->Length())
            return text->Start() + index - 1 - text->TextOffset;
    }
    return -1;
}

void TGraphicalRenderer::MergeObjects()
{
    for (int i = objects_->Count() - 2; i >= 0; --i) {
        auto& a = static_cast<TGraphicalObject&>(objects_->Items(i));
        auto& b = static_cast<TGraphicalObject&>(objects_->Items(i + 1));
        if (typeid(a) != typeid(b) || a.Kind != b.Kind || a.Kind >= okHyphen)
            continue;
        int sa = 0;
        int sb = 0;
        if (!states_->Find(a.Start(), sa) || !states_->Find(b.LastPos(), sb) || sa != sb)
            continue;
        const int width = a.Width < 0 || b.Width < 0 ? -1 : a.Width + b.Width;
        const int height = a.Height < 0 || b.Height < 0 ? -1 : std::max(a.Height, b.Height);
        a.SetLength(a.Length() + b.Length());
        a.SetSize(width, height);
        objects_->Delete(i + 1);
        GrowParagraphOfObject(i + 1, -1);
    }
}

// ---- lines

// One line showing the end of the text after "...". The extent counts from the paragraph's
// left edge, as in the wrapped layout, so aligned lines land inside the rectangle.
void TGraphicalRenderer::BeginEllipsisLayout()
{
    auto line = std::make_unique<TLineInformation>();
    line->Top = rect_.top;
    const int width = rect_.right - rect_.left;
    const int ellipsisWidth = std::max(ellipsis_->Width, 0);
    int used = 0;
    int height = 0;
    std::vector<TGraphicalObject*> shown;
    forms::TCanvas& canvas = MeasureCanvas();
    for (int i = objects_->Count() - 1; i >= 0; --i) {
        auto& o = static_cast<TGraphicalObject&>(objects_->Items(i));
        if (o.Width < 0)
            o.Measure(canvas, &StateOf(o));
        height = std::max(height, o.Height);
        const int room = width - used - (i > 0 ? ellipsisWidth : 0);
        if (o.Width < room) {
            shown.insert(shown.begin(), &o);
            used += o.Width;
            continue;
        }
        const TCanvasState& state = StateOf(o);
        state.SelectInto(canvas);
        const int d = o.Width - (width - used - ellipsisWidth);
        int extent = 0;
        int n = o.FitChars(canvas, &state, extent, d);
        if (extent != d)
            ++n;
        if (n > 0 && n < o.Length()) {
            objects_->SplitAt(i, n);
            GrowParagraphOfObject(i, 1);
            auto& rest = static_cast<TGraphicalObject&>(objects_->Items(i + 1));
            rest.Measure(canvas, &state);
            if (used + rest.Width + ellipsisWidth <= width) {
                shown.insert(shown.begin(), &rest);
                used += rest.Width;
            }
        }
        if (used + ellipsisWidth <= width) {
            shown.insert(shown.begin(), ellipsis_.get());
            used += ellipsisWidth;
        } else
            shown.clear();
        break;
    }
    output_ = shown;
    int left = rect_.left;
    if (paragraphs_->Count() > 0) {
        int right = 0;
        static_cast<TParagraphInformation&>(paragraphs_->Items(0)).GetParagraphBounds(left, right);
        // Every shown object belongs to the one paragraph being painted.
        paragraphs_->Items(0).SetRange(0, std::max(paragraphs_->Items(0).Length(), int(output_.size())));
    }
    line->SetRange(0, int(output_.size()));
    line->Extent = left + used;
    line->Height = output_.empty() ? 0 : std::max(height, ellipsis_->Height);
    AddSingleLine(std::move(line));
}

// As in the wrapped layout, a line taller than a limited height is not shown.
void TGraphicalRenderer::AddSingleLine(std::unique_ptr<TLineInformation> line)
{
    if (output_.empty() ||
        (rect_.top < rect_.bottom && line->Top + line->Height > rect_.bottom)) {
        output_.clear();
        return;
    }
    lines_->Add(std::move(line));
}

int TGraphicalRenderer::LineStartX(const TLineInformation& line,
                                   const TParagraphInformation& paragraph) const
{
    int left = 0;
    int right = 0;
    paragraph.GetParagraphBounds(left, right);
    switch (paragraph.Alignment) {
    case 1: return left + (right - line.Extent) / 2;
    case 2: return right + left - line.Extent;
    default: return left;
    }
}

namespace {

int StretchedWidth(float stretch, int width, float& carry)
{
    const float w = stretch * float(width) + carry;
    int result = int(w);
    carry = w - float(result);
    if (carry > 0.9999f) {
        ++result;
        carry = 0;
    }
    return result;
}

} // namespace

int TGraphicalRenderer::PaintedWidth(const TLineInformation& line,
                                     const TParagraphInformation& paragraph, int outputIndex,
                                     float& carry) const
{
    const TGraphicalObject& o = *output_[size_t(outputIndex)];
    if (o.Kind == okBlank && paragraph.Alignment == 3 && line.Stretch != 1.0f)
        return StretchedWidth(line.Stretch, o.Width, carry);
    return std::max(o.Width, 0);
}

void TGraphicalRenderer::Paint(forms::TCanvas& canvas)
{
    EnsureStage(3);
    if (output_.empty() || lines_->Count() == 0 || paragraphs_->Count() == 0 || !states_)
        return;
    int paragraphIndex = 0;
    int lineIndex = 0;
    int x = 0;
    float carry = 0;
    // "..." is drawn in the style of what it follows; with nothing before it, in the default
    // style it was measured in.
    const TCanvasState* selected = defaultState_.get();
    auto lineAt = [this](int i) -> TLineInformation& {
        return static_cast<TLineInformation&>(lines_->Items(i));
    };
    auto paragraphAt = [this](int i) -> TParagraphInformation& {
        return static_cast<TParagraphInformation&>(paragraphs_->Items(i));
    };
    std::vector<TPaintItem> items;
    items.reserve(output_.size());
    x = LineStartX(lineAt(0), paragraphAt(0));
    for (int k = 0; k < int(output_.size()); ++k) {
        while (k > paragraphAt(paragraphIndex).LastPos() && paragraphIndex + 1 < paragraphs_->Count()) {
            ++paragraphIndex;
            carry = 0;
        }
        if (k > lineAt(lineIndex).LastPos()) {
            if (lineIndex + 1 >= lines_->Count())
                break;
            ++lineIndex;
            carry = 0;
            x = LineStartX(lineAt(lineIndex), paragraphAt(paragraphIndex));
        }
        TGraphicalObject& o = *output_[size_t(k)];
        const TLineInformation& line = lineAt(lineIndex);
        if (k < line.Start() || o.Kind >= okLineBreak)
            continue;
        const TCanvasState& state = StateOf(o);
        if (&o != ellipsis_.get())
            selected = &state;
        uint8_t valign = o.VAlign;
        if (valign == 0 || valign == 4)
            valign = uint8_t(VAlign + 1);
        int y = line.Top;
        if (valign == 2)
            y += (line.Height - o.Height) / 2;
        else if (valign == 3)
            y += line.Height - o.Height;
        const TParagraphInformation& paragraph = paragraphAt(paragraphIndex);
        TPaintItem item{&o, selected, &state, x, y, -1};
        if (o.Kind == okBlank && paragraph.Alignment == 3 && line.Stretch != 1.0f)
            item.FillWidth = StretchedWidth(line.Stretch, o.Width, carry);
        items.push_back(item);
        x += item.FillWidth >= 0 ? item.FillWidth : std::max(o.Width, 0);
    }
    PaintItems(canvas, items);
}

void TGraphicalRenderer::PaintItem(forms::TCanvas& canvas, const TPaintItem& item,
                                   const TCanvasState*& current)
{
    if (item.Selected != current) {
        item.Selected->SelectInto(canvas);
        current = item.Selected;
    }
    if (item.FillWidth >= 0)
        canvas.FillRect(forms::Bounds(item.X, item.Y, item.FillWidth, item.Object->Height));
    else
        item.Object->Draw(canvas, item.State, item.X, item.Y);
}

// Runs of text draw only inside their own rectangles, which do not overlap: a stretch of them
// is drawn font by font, the canvas's current font first, so that a font is selected once per
// stretch. Any other object is drawn in its place, between such stretches.
void TGraphicalRenderer::PaintItems(forms::TCanvas& canvas, std::span<const TPaintItem> items)
{
    auto isRun = [](const TPaintItem& item) {
        return typeid(*item.Object) == typeid(TTextGraphicalObject);
    };
    std::vector<bool> drawn;
    const TCanvasState* current = nullptr;
    size_t begin = 0;
    while (begin < items.size()) {
        if (!isRun(items[begin])) {
            PaintItem(canvas, items[begin++], current);
            continue;
        }
        size_t end = begin;
        while (end < items.size() && isRun(items[end]))
            ++end;
        const std::span<const TPaintItem> stretch = items.subspan(begin, end - begin);
        drawn.assign(stretch.size(), false);
        size_t left = stretch.size();
        while (left > 0) {
            const forms::TFont* font = nullptr;
            for (size_t i = 0; i < stretch.size() && !font; ++i)
                if (!drawn[i] && SameFont(stretch[i].Selected->Font(), canvas.Font()))
                    font = &stretch[i].Selected->Font();
            for (size_t i = 0; i < stretch.size() && !font; ++i)
                if (!drawn[i])
                    font = &stretch[i].Selected->Font();
            for (size_t i = 0; i < stretch.size(); ++i)
                if (!drawn[i] && SameFont(stretch[i].Selected->Font(), *font)) {
                    PaintItem(canvas, stretch[i], current);
                    drawn[i] = true;
                    --left;
                }
        }
        begin = end;
    }
}

bool TGraphicalRenderer::LineAt(int objectIndex, int& lineIndex)
{
    EnsureStage(3);
    return lines_->Find(objectIndex, lineIndex);
}

bool TGraphicalRenderer::LineAtPosition(int position, int& lineIndex)
{
    EnsureStage(3);
    for (int k = 0; k < int(output_.size()); ++k) {
        const TGraphicalObject& o = *output_[size_t(k)];
        if (o.Start() >= 0 && position >= o.Start() && position <= o.LastPos())
            return lines_->Find(k, lineIndex);
    }
    return false;
}

TGraphicalObject* TGraphicalRenderer::HitTestChar(int x, int y, int& position)
{
    EnsureStage(3);
    position = 0;
    int lo = 0;
    int hi = lines_->Count() - 1;
    int found = -1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const auto& line = static_cast<TLineInformation&>(lines_->Items(mid));
        if (y < line.Top)
            hi = mid - 1;
        else if (y >= line.Top + line.Height)
            lo = mid + 1;
        else {
            found = mid;
            break;
        }
    }
    if (found < 0)
        return nullptr;
    const auto& line = static_cast<TLineInformation&>(lines_->Items(found));
    if (line.Length() == 0 || line.Start() >= int(output_.size()))
        return nullptr;
    const int p = ParagraphOfObject(std::min(line.Start(), objects_->Count() - 1));
    const auto& paragraph = static_cast<TParagraphInformation&>(paragraphs_->Items(std::max(p, 0)));
    int left = LineStartX(line, paragraph);
    if (paragraph.Alignment == 3) {
        int right = 0;
        paragraph.GetParagraphBounds(left, right);
    }
    if (x < left)
        return nullptr;
    float carry = 0;
    for (int k = line.Start(); k <= line.LastPos() && k < int(output_.size()); ++k) {
        const int width = PaintedWidth(line, paragraph, k, carry);
        if (x < left + width) {
            TGraphicalObject& o = *output_[size_t(k)];
            const TCanvasState& state = StateOf(o);
            forms::TCanvas& canvas = StateCanvas(state);
            int offset = x - left;
            if (o.Kind == okBlank && line.Stretch != 1.0f && paragraph.Alignment == 3)
                offset = int(float(offset) / line.Stretch);
            int extent = 0;
            position = o.FitChars(canvas, &state, extent, offset) + o.Start();
            return &o;
        }
        left += width;
    }
    return nullptr;
}

bool TGraphicalRenderer::GetCaretGeometry(int position, bool before, int& x, int& top, int& bottom)
{
    EnsureStage(3);
    int k = -1;
    for (int i = 0; i < int(output_.size()); ++i)
        if (output_[size_t(i)]->Start() >= 0 && position >= output_[size_t(i)]->Start() &&
            position <= output_[size_t(i)]->LastPos()) {
            k = i;
            break;
        }
    int lineIndex = 0;
    if (k < 0 || !lines_->Find(k, lineIndex)) {
        // Not on a line: the end of the last line before it that holds an object.
        if (k < 0)
            return false;
        do
            --lineIndex;
        while (lineIndex >= 0 && lines_->Items(lineIndex).Length() == 0);
        if (lineIndex < 0)
            return false;
        k = std::min(lines_->Items(lineIndex).LastPos(), int(output_.size()) - 1);
        position = output_[size_t(k)]->LastPos();
        before = false;
    }
    const auto& line = static_cast<TLineInformation&>(lines_->Items(lineIndex));
    const int p = ParagraphOfObject(std::min(line.Start(), objects_->Count() - 1));
    const auto& paragraph = static_cast<TParagraphInformation&>(paragraphs_->Items(std::max(p, 0)));
    x = LineStartX(line, paragraph);
    float carry = 0;
    for (int i = line.Start(); i < k; ++i)
        x += PaintedWidth(line, paragraph, i, carry);
    top = line.Top;
    bottom = line.Top + line.Height;
    TGraphicalObject& o = *output_[size_t(k)];
    const int f = position - o.Start() + (before ? 0 : 1);
    if (f == 0)
        return true;
    if (f < o.Length() - 1 || (f < o.Length() && f > 0 && o.Length() > 1)) {
        const TCanvasState& state = StateOf(o);
        x += o.CharExtent(StateCanvas(state), &state, f - 1);
    } else
        x += std::max(o.Width, 0);
    return true;
}

void TGraphicalRenderer::GetContentRect(forms::TRect& rect)
{
    EnsureStage(3);
    int left = INT_MAX;
    int right = rect_.left;
    int top = rect_.bottom;
    int bottom = rect_.top;
    for (int p = 0; p < paragraphs_->Count(); ++p) {
        const auto& paragraph = static_cast<TParagraphInformation&>(paragraphs_->Items(p));
        int l = 0;
        int rt = 0;
        paragraph.GetParagraphBounds(l, rt);
        int first = 0;
        if (!lines_->Find(paragraph.Start(), first) && first >= lines_->Count())
            break;
        for (int i = first; i < lines_->Count(); ++i) {
            const auto& line = static_cast<TLineInformation&>(lines_->Items(i));
            if (line.Start() > paragraph.LastPos() && i > first)
                break;
            if (line.Extent <= l)
                continue;
            top = std::min(top, line.Top);
            bottom = line.Top + line.Height;
            switch (paragraph.Alignment) {
            case 2:
                left = std::min(left, rt - (line.Extent - l));
                right = rt;
                break;
            case 1: {
                // A centred line covers its painted width from where it starts.
                const int start = l + (rt - line.Extent) / 2;
                left = std::min(left, start);
                right = std::max(right, start + line.Extent - l);
                break;
            }
            case 3:
                if (line.Stretch != 1.0f) {
                    left = std::min(left, l);
                    right = std::max(right, rt);
                    break;
                }
                [[fallthrough]];
            default:
                left = std::min(left, l);
                right = std::max(right, left + line.Extent - l);
                break;
            }
        }
    }
    if (left == INT_MAX) {
        rect = forms::Rect(rect_.left, rect_.top, rect_.left, rect_.top);
        return;
    }
    right = std::max(right, left);
    rect = forms::Rect(left, top, right, bottom);
}
