// The single-line middle ellipsis: the start of the text, "...", the end of the text. Character
// widths are asked for only where the search for the longest fitting pair of halves looks, and
// kept per character.
#include "ui/richtext/graphicalrenderer.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// One character of a half: its object, the width of the objects before that object in its
// half, its index inside the object and its extent once measured.
struct TMiddleEllipsisGraphObjectInfos {
    TGraphicalObject* Object = nullptr;
    int WidthBefore = 0;
    int CharIndex = 0;
    int CharExtent = -1; // width of the object's characters 0 .. CharIndex

    int GetPosition(forms::TCanvas& canvas)
    {
        if (CharExtent < 0) {
            // The last character of an object ends where the object ends; inline objects have
            // no characters to measure.
            if (CharIndex >= Object->Length() - 1)
                CharExtent = std::max(Object->Width, 0);
            else
                CharExtent = std::min(Object->CharExtent(canvas, nullptr, CharIndex),
                                      std::max(Object->Width, 0));
        }
        return CharExtent + WidthBefore;
    }
};

class TMiddleEllipsisHalfObjectList {
public:
    void AddObject(TGraphicalObject& object)
    {
        for (int i = 0; i < object.Length(); ++i)
            infos_.push_back({&object, TotalWidth, i, -1});
        objects_.push_back(&object);
        TotalWidth += std::max(object.Width, 0);
        TotalChars += object.Length();
    }
    int ObjectCount() const { return int(objects_.size()); }

    int TotalWidth = 0;
    int TotalChars = 0;

protected:
    // The width of the first n characters.
    int HeadWidth(forms::TCanvas& canvas, int n)
    {
        if (n <= 0)
            return 0;
        return infos_[size_t(std::min(n, TotalChars) - 1)].GetPosition(canvas);
    }
    // Splits the objects so that a boundary lies after the first n characters; answers the
    // index (in this half) of the first object behind it.
    int Cut(TGraphicalRenderer& renderer, int n);

    std::vector<TMiddleEllipsisGraphObjectInfos> infos_;
    std::vector<TGraphicalObject*> objects_;
};

int TMiddleEllipsisHalfObjectList::Cut(TGraphicalRenderer& renderer, int n)
{
    int chars = 0;
    for (int k = 0; k < int(objects_.size()); ++k) {
        TGraphicalObject& o = *objects_[size_t(k)];
        if (chars >= n)
            return k;
        if (chars + o.Length() > n) {
            auto& list = renderer.Objects();
            int index = 0;
            while (&list.Items(index) != &o)
                ++index;
            auto& rest = static_cast<TGraphicalObject&>(renderer.SplitObject(index, n - chars));
            objects_.insert(objects_.begin() + k + 1, &rest);
            return k + 1;
        }
        chars += o.Length();
    }
    return int(objects_.size());
}

class TMiddleEllipsisFirstHalfObjectList : public TMiddleEllipsisHalfObjectList {
public:
    int GetCharPosition(forms::TCanvas& canvas, int index) { return HeadWidth(canvas, index + 1); }
    int Width(forms::TCanvas& canvas, int n) { return HeadWidth(canvas, n); }
    // The objects that hold the first n characters.
    void CollectHead(TGraphicalRenderer& renderer, int n, std::vector<TGraphicalObject*>& into)
    {
        const int end = Cut(renderer, n);
        into.insert(into.end(), objects_.begin(), objects_.begin() + end);
    }
};

class TMiddleEllipsisSecondHalfObjectList : public TMiddleEllipsisHalfObjectList {
public:
    // The width of the last k characters.
    int GetCharPosition(forms::TCanvas& canvas, int k)
    {
        if (k <= 0)
            return 0;
        return TotalWidth - HeadWidth(canvas, TotalChars - std::min(k, TotalChars));
    }
    // The objects that hold the last k characters.
    void CollectTail(TGraphicalRenderer& renderer, int k, std::vector<TGraphicalObject*>& into)
    {
        if (k <= 0)
            return;
        const int begin = Cut(renderer, TotalChars - std::min(k, TotalChars));
        into.insert(into.end(), objects_.begin() + begin, objects_.end());
    }
};

} // namespace

ui::TRangeObject& TGraphicalRenderer::SplitObject(int index, int offset)
{
    auto& rest = objects_->SplitAt(index, offset);
    GrowParagraphOfObject(index, 1);
    return rest;
}

void TGraphicalRenderer::MiddleEllipsisLayout()
{
    forms::TCanvas& canvas = MeasureCanvas();
    const int width = rect_.right - rect_.left;
    int total = 0;
    int chars = 0;
    for (int i = 0; i < objects_->Count(); ++i) {
        auto& o = static_cast<TGraphicalObject&>(objects_->Items(i));
        if (o.Width < 0)
            o.Measure(canvas, &StateOf(o));
        total += std::max(o.Width, 0);
        chars += o.Length();
    }
    std::vector<TGraphicalObject*> shown;
    if (total <= width) {
        for (int i = 0; i < objects_->Count(); ++i)
            shown.push_back(&static_cast<TGraphicalObject&>(objects_->Items(i)));
    } else {
        // The halves: the first ends after character Half.
        const int half = chars - chars / 2;
        int counted = 0;
        int firstSecond = objects_->Count();
        for (int i = 0; i < objects_->Count(); ++i) {
            auto& o = static_cast<TGraphicalObject&>(objects_->Items(i));
            if (counted + o.Length() > half) {
                if (counted < half) {
                    auto& rest = static_cast<TGraphicalObject&>(SplitObject(i, half - counted));
                    o.Measure(canvas, &StateOf(o));
                    rest.Measure(canvas, &StateOf(rest));
                    ++i;
                }
                firstSecond = i;
                break;
            }
            counted += o.Length();
        }
        TMiddleEllipsisFirstHalfObjectList head;
        TMiddleEllipsisSecondHalfObjectList tail;
        for (int i = 0; i < objects_->Count(); ++i) {
            auto& o = static_cast<TGraphicalObject&>(objects_->Items(i));
            if (i < firstSecond)
                head.AddObject(o);
            else
                tail.AddObject(o);
        }
        const int ellipsisWidth = std::max(ellipsis_->Width, 0);
        const int room = std::max(width - ellipsisWidth, 0);
        for (int d = chars; d >= 0; --d) {
            const int e = d / 2;
            const int measured = (d > e ? head.Width(canvas, d - e) : 0) +
                                 (e >= 1 ? tail.GetCharPosition(canvas, e - 1) : 0);
            if (measured >= room)
                continue;
            // What is shown is the head one character shorter and the tail one character
            // longer than measured; a wide last character must not push the line past the
            // rectangle.
            const int shownWidth = head.Width(canvas, d - e - 1) + ellipsisWidth +
                                   tail.GetCharPosition(canvas, e);
            if (shownWidth > width)
                continue;
            std::vector<TGraphicalObject*> tailObjects;
            tail.CollectTail(*this, e, tailObjects);
            head.CollectHead(*this, d - e - 1, shown);
            shown.push_back(ellipsis_.get());
            shown.insert(shown.end(), tailObjects.begin(), tailObjects.end());
            break;
        }
    }
    auto line = std::make_unique<TLineInformation>();
    line->Top = rect_.top;
    int used = 0;
    int height = 0;
    for (TGraphicalObject* o : shown) {
        if (o->Width < 0)
            o->Measure(canvas, &StateOf(*o));
        used += std::max(o->Width, 0);
        height = std::max(height, o->Height);
    }
    output_ = shown;
    if (output_.empty())
        return;
    // The extent counts from the paragraph's left edge, as in the wrapped layout.
    int left = rect_.left;
    int right = 0;
    static_cast<TParagraphInformation&>(paragraphs_->Items(0)).GetParagraphBounds(left, right);
    const int lastParagraph = paragraphs_->Count() - 1;
    const int missing = int(output_.size()) - 1 - paragraphs_->Items(lastParagraph).LastPos();
    if (missing > 0)
        paragraphs_->Resize(lastParagraph, missing);
    line->SetRange(0, int(output_.size()));
    line->Extent = left + used;
    line->Height = height;
    AddSingleLine(std::move(line));
}
