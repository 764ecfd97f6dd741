// Range lists (find, split, insert, resize, index errors) and canvas-state lists (applying
// attributes to stretches, merging equal neighbours, copying chosen parts).
#include "ui/richtext/canvasstates.h"
#include "ui/richtext/ranges.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ranges_test {

using ui::TRangeList;
using ui::TRangeObject;

namespace {

// A range that carries a tag, to show that splits copy through the virtual operations.
class TTaggedRange : public TRangeObject {
public:
    std::unique_ptr<TRangeObject> NewInstance() const override
    {
        return std::make_unique<TTaggedRange>();
    }
    void Assign(const TRangeObject& source) override
    {
        TRangeObject::Assign(source);
        if (auto* tagged = dynamic_cast<const TTaggedRange*>(&source))
            Tag = tagged->Tag;
    }
    std::string Tag;
};

std::unique_ptr<TRangeObject> Range(int start, int length, const std::string& tag = {})
{
    auto range = std::make_unique<TTaggedRange>();
    range->SetRange(start, length);
    range->Tag = tag;
    return range;
}

// Start and length of every item.
std::vector<std::pair<int, int>> Layout(const TRangeList& list)
{
    std::vector<std::pair<int, int>> result;
    for (int i = 0; i < list.Count(); ++i)
        result.emplace_back(list.Items(i).Start(), list.Items(i).Length());
    return result;
}

using Spans = std::vector<std::pair<int, int>>;

} // namespace

TEST(RangeList, FindCoversPositionsAndGivesInsertionPoints)
{
    TRangeList empty;
    int index = -1;
    EXPECT_FALSE(empty.Find(1, index));
    EXPECT_EQ(index, 0);

    // 1..3, an empty range at 4, 4..9
    TRangeList list;
    list.Add(Range(1, 3));
    list.Add(Range(4, 0));
    list.Add(Range(4, 6));
    struct Case {
        int position;
        bool found;
        int index;
    };
    for (const Case& c : {Case{0, false, 0}, Case{1, true, 0}, Case{3, true, 0}, Case{9, true, 2},
                          Case{10, false, 3}}) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(list.Find(c.position, index), c.found);
        EXPECT_EQ(index, c.index);
    }
    // Position 4 lies in the empty range (found only at its own start) or the next one.
    ASSERT_TRUE(list.Find(4, index));
    EXPECT_EQ(list.Items(index).Start(), 4);
    EXPECT_EQ(list.FindObject(10), nullptr);
    EXPECT_EQ(list.FindObject(5), &list.Items(2));
}

TEST(RangeList, SplitsCopyTheObjectThroughItsOwnClass)
{
    TRangeList list;
    list.Add(Range(1, 10, "a"));
    TRangeObject& second = list.SplitAt(0, 0);
    EXPECT_EQ(Layout(list), (Spans{{1, 0}, {1, 10}}));
    EXPECT_EQ(dynamic_cast<TTaggedRange&>(second).Tag, "a");

    TRangeList other;
    other.Add(Range(1, 10, "b"));
    int index = 0;
    EXPECT_TRUE(other.SplitAtPos(4, index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Layout(other), (Spans{{1, 3}, {4, 7}}));
    EXPECT_EQ(dynamic_cast<TTaggedRange&>(other.Items(1)).Tag, "b");
    // At an existing boundary nothing changes.
    EXPECT_FALSE(other.SplitAtPos(4, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(other.SplitAtPos(11, index));
    EXPECT_EQ(other.Count(), 2);
}

TEST(RangeList, InsertObjectSplitsOnlyInsideARangeAndShiftsTheRest)
{
    TRangeList list;
    list.Add(Range(1, 5));
    list.Add(Range(6, 5));
    bool split = true;
    EXPECT_EQ(list.InsertObject(Range(6, 2), split), 1);
    EXPECT_FALSE(split);
    EXPECT_EQ(Layout(list), (Spans{{1, 5}, {6, 2}, {8, 5}}));

    EXPECT_EQ(list.InsertObject(Range(3, 1), split), 1);
    EXPECT_TRUE(split);
    EXPECT_EQ(Layout(list), (Spans{{1, 2}, {3, 1}, {4, 3}, {7, 2}, {9, 5}}));

    list.Resize(1, 2);
    EXPECT_EQ(Layout(list), (Spans{{1, 2}, {3, 3}, {6, 3}, {9, 2}, {11, 5}}));
}

TEST(RangeList, IndexErrorsRaiseAndChangeNothing)
{
    TRangeList list;
    list.Add(Range(1, 5));
    try {
        list.Delete(3);
        FAIL() << "no error";
    } catch (const rt::EListError& e) {
        EXPECT_EQ(e.Message(), "List index out of bounds (3)");
    }
    EXPECT_THROW(list.Items(-1), rt::EListError);
    EXPECT_THROW(list.SplitAt(1, 0), rt::EListError);
    EXPECT_EQ(Layout(list), (Spans{{1, 5}}));
}

TEST(CanvasStates, ApplyingAStyleSplitsAndMergesRanges)
{
    TCanvasStates states(10);
    EXPECT_EQ(Layout(states), (Spans{{1, 10}}));
    EXPECT_EQ(states.Items(0).Brush().Style(), forms::bsClear);

    TCanvasState bold;
    bold.Font().SetStyle(forms::FontStyle(forms::fsBold));
    states.ApplyState(3, 3, bold, FontStyle);
    EXPECT_EQ(Layout(states), (Spans{{1, 2}, {3, 3}, {6, 5}}));
    EXPECT_EQ(states.Items(1).Font().Style(), forms::FontStyle(forms::fsBold));
    EXPECT_EQ(states.Items(2).Font().Style(), 0u);

    states.ApplyState(6, 5, bold, FontStyle);
    EXPECT_EQ(Layout(states), (Spans{{1, 2}, {3, 8}}));

    // Back to plain everywhere: one range again.
    TCanvasState plain;
    states.ApplyState(1, 10, plain, FontStyle);
    EXPECT_EQ(Layout(states), (Spans{{1, 10}}));

    // A stretch ending inside a range splits it at the end as well.
    TCanvasState red;
    red.Font().SetColor(forms::clRed);
    states.ApplyState(4, 2, red, FontColor);
    EXPECT_EQ(Layout(states), (Spans{{1, 3}, {4, 2}, {6, 5}}));
    EXPECT_EQ(states.Items(1).Font().Color(), forms::clRed);
}

TEST(CanvasStates, TemplateStateIsCopied)
{
    TCanvasState templateState;
    templateState.Pen().SetWidth(3);
    TCanvasStates states(4, &templateState);
    EXPECT_EQ(states.Items(0).Pen().Width(), 3);
    EXPECT_EQ(Layout(states), (Spans{{1, 4}}));
}

TEST(CanvasStates, CopyStatePartsCopiesWholeGroupsOrChosenProperties)
{
    TCanvasState source;
    source.Font().SetName("Arial");
    source.Font().SetColor(forms::clBlue);
    source.Font().SetStyle(forms::FontStyle(forms::fsBold));
    source.Brush().SetColor(forms::clYellow);
    source.Pen().SetWidth(4);
    source.Pen().SetMode(forms::pmXor);

    TCanvasState all;
    CopyStateParts(all, source, cspFont);
    EXPECT_EQ(all.Font().Name(), "Arial");
    EXPECT_EQ(all.Font().Color(), forms::clBlue);
    EXPECT_TRUE(SameCanvasState(all, all));

    TCanvasState colourOnly;
    CopyStateParts(colourOnly, source, FontColor);
    EXPECT_EQ(colourOnly.Font().Color(), forms::clBlue);
    EXPECT_NE(colourOnly.Font().Name(), "Arial");
    EXPECT_EQ(colourOnly.Font().Style(), 0u);

    TCanvasState italic;
    italic.Font().SetStyle(forms::FontStyle(forms::fsItalic));
    CopyStateParts(italic, source, FontStyleAdd);
    EXPECT_EQ(italic.Font().Style(),
              forms::FontStyle(forms::fsBold) | forms::FontStyle(forms::fsItalic));
    TCanvasState replaced;
    replaced.Font().SetStyle(forms::FontStyle(forms::fsItalic));
    CopyStateParts(replaced, source, FontStyle);
    EXPECT_EQ(replaced.Font().Style(), forms::FontStyle(forms::fsBold));

    TCanvasState brushAndPen;
    CopyStateParts(brushAndPen, source, BrushColor | PenMode);
    EXPECT_EQ(brushAndPen.Brush().Color(), forms::clYellow);
    EXPECT_EQ(brushAndPen.Pen().Mode(), forms::pmXor);
    EXPECT_EQ(brushAndPen.Pen().Width(), 1);
    EXPECT_FALSE(SameCanvasState(brushAndPen, TCanvasState()));

    // Density and adapter are not compared.
    TCanvasState dense;
    dense.Font().SetPixelsPerInch(120);
    EXPECT_TRUE(SameCanvasState(dense, TCanvasState()));
}

}  // namespace ranges_test
