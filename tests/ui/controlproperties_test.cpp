// What the link, the label, the table control container and the header panel publish: each
// property with the default it declares, a new control starting with that default, and values
// set through the properties reaching the controls.
#include "forms/framework/forms.h"
#include "forms/standardcontrols/stdctrls.h"
#include "tests/forms/framework.h"
#include "ui/controls/headerpanel.h"
#include "ui/controls/hyperlinks.h"
#include "ui/controls/qpxlabels.h"
#include "ui/tablecontrol/qpxtablecontrolcontainers.h"

#include <gtest/gtest.h>

#include <optional>

namespace controlproperties_test {

using namespace forms;
using namespace ui;

namespace {

class ControlPropertiesTest : public FormsTest {
protected:
    const rt::TPropInfo& Prop(const rt::TPersistent& control, const char* name)
    {
        const rt::TPropInfo* prop = control.ClassInfo().FindProp(name);
        if (prop == nullptr)
            throw std::runtime_error(std::string("not published: ") + name);
        return *prop;
    }
};

} // namespace

// Every property named here is published; those with a default declare it, and a new control
// (without a parent) holds it, so a form stores only what differs.
TEST_F(ControlPropertiesTest, DeclaredDefaultsAreWhatANewControlStartsWith)
{
    THyperLink link(nullptr);
    TQPXLabel label(nullptr);
    TQPXTableControlContainer container(nullptr);
    TQPXPanel2004 header(nullptr);
    const std::optional<int64_t> none;
    struct {
        rt::TPersistent* Control;
        const char* Name;
        std::optional<int64_t> Default;
    } const cases[] = {
        {&link, "AutoSize", 1},
        {&link, "Cursor", crHandPoint},
        {&link, "TabStop", 1},
        {&link, "WordWrap", none},
        {&link, "Ellipsis", elNone},
        {&link, "LinkColor", clLinkColor},
        {&link, "Color", clWindow},
        {&link, "ForceUnderline", 1},
        {&link, "Hottrack", 0},
        {&link, "HottrackFont", none},
        {&link, "VerticalAlignment", ui::vaTop},
        {&link, "DragCursor", crDrag},
        {&link, "DragKind", dkDrag},
        {&link, "DragMode", dmManual},
        {&link, "ParentBiDiMode", 1},
        {&link, "ParentColor", 1},
        {&link, "TabOrder", -1},
        {&link, "BiDiMode", none},
        {&link, "Constraints", none},
        {&link, "Font", none},
        {&link, "PopupMenu", none},
        {&label, "AutoSize", 1},
        {&label, "Alignment", taLeftJustify},
        {&label, "Color", clWindow},
        {&label, "ShowAccelChar", 1},
        {&label, "Transparent", 0},
        {&label, "Layout", tlTop},
        {&label, "WordWrap", 1},
        {&label, "Ellipsis", none},
        {&label, "VerticalAlignment", ui::vaTop},
        {&label, "DragCursor", crDrag},
        {&label, "DragKind", dkDrag},
        {&label, "DragMode", dmManual},
        {&label, "ParentBiDiMode", 1},
        {&label, "BiDiMode", none},
        {&label, "Constraints", none},
        {&label, "FocusControl", none},
        {&label, "Font", none},
        {&label, "PopupMenu", none},
        {&container, "DockSite", 0},
        {&container, "DragCursor", crDrag},
        {&container, "DragKind", dkDrag},
        {&container, "DragMode", dmManual},
        {&container, "ParentBiDiMode", 1},
        {&container, "ParentCtl3D", 1},
        {&container, "BiDiMode", none},
        {&container, "Constraints", none},
        {&container, "Ctl3D", none},
        {&container, "Font", none},
        {&header, "ParentCtl3D", 1},
        {&header, "Ctl3D", none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Control->ClassName() + "." + c.Name);
        const rt::TPropInfo* prop = c.Control->ClassInfo().FindProp(c.Name);
        ASSERT_NE(prop, nullptr);
        EXPECT_EQ(prop->HasDefault, c.Default.has_value());
        if (c.Default) {
            EXPECT_EQ(prop->Default, *c.Default);
            EXPECT_TRUE(rt::IsDefaultPropValue(*c.Control, *prop));
        }
    }
}

// The link's AutoSize read back is the one its setter wrote, and sizing follows it.
TEST_F(ControlPropertiesTest, LinkAutoSizeReadsWhatItsSetterWrote)
{
    THyperLink link(nullptr);
    const rt::TPropInfo& autoSize = Prop(link, "AutoSize");
    EXPECT_EQ(rt::GetOrdProp(link, autoSize), 1);
    rt::SetOrdProp(link, autoSize, 0);
    EXPECT_EQ(rt::GetOrdProp(link, autoSize), 0);
    EXPECT_FALSE(rt::IsDefaultPropValue(link, autoSize));
    const int width = link.Width();
    link.SetCaption("A caption much longer than the link");
    EXPECT_EQ(link.Width(), width);
    rt::SetOrdProp(link, autoSize, 1);
    EXPECT_EQ(rt::GetOrdProp(link, autoSize), 1);
    EXPECT_GT(link.Width(), width);
}

// Values set by name reach the controls' own state; class properties are set as copies.
TEST_F(ControlPropertiesTest, ValuesSetThroughThePropertiesReachTheControls)
{
    THyperLink link(nullptr);
    rt::SetEnumProp(link, Prop(link, "Ellipsis"), "elPath");
    rt::SetEnumProp(link, Prop(link, "VerticalAlignment"), "vaBottom");
    rt::SetOrdProp(link, Prop(link, "LinkColor"), clRed);
    rt::SetOrdProp(link, Prop(link, "Hottrack"), 1);
    EXPECT_EQ(link.Ellipsis(), elPath);
    EXPECT_EQ(link.VerticalAlignment(), ui::vaBottom);
    EXPECT_EQ(link.LinkColor(), clRed);
    EXPECT_TRUE(link.Hottrack());
    TFont bold;
    bold.SetStyle(forms::FontStyle(fsBold));
    rt::SetObjectProp(link, Prop(link, "HottrackFont"), &bold);
    EXPECT_EQ(rt::GetObjectProp(link, Prop(link, "HottrackFont")), &link.HottrackFont());
    EXPECT_EQ(link.HottrackFont().Style(), forms::FontStyle(fsBold));

    TQPXLabel label(nullptr);
    TEdit edit(nullptr);
    rt::SetEnumProp(label, Prop(label, "Layout"), "tlBottom");
    rt::SetEnumProp(label, Prop(label, "Alignment"), "taCenter");
    rt::SetOrdProp(label, Prop(label, "Transparent"), 1);
    rt::SetObjectProp(label, Prop(label, "FocusControl"), &edit);
    EXPECT_EQ(label.Layout(), tlBottom);
    EXPECT_EQ(label.Alignment(), taCenter);
    EXPECT_TRUE(label.Transparent());
    EXPECT_EQ(label.FocusControl(), &edit);
    label.SetFocusControl(nullptr);

    TQPXTableControlContainer container(nullptr);
    TFont font;
    font.SetName("Courier New");
    rt::SetObjectProp(container, Prop(container, "Font"), &font);
    EXPECT_EQ(container.Font().Name(), "Courier New");
    TSizeConstraints limits;
    limits.SetMinWidth(40);
    rt::SetObjectProp(container, Prop(container, "Constraints"), &limits);
    EXPECT_EQ(container.Constraints().MinWidth(), 40);
    rt::SetOrdProp(container, Prop(container, "DockSite"), 1);
    EXPECT_TRUE(container.DockSite());
}

// Ctl3D follows the parent while ParentCtl3D holds and is stored only once it is the control's
// own.
TEST_F(ControlPropertiesTest, Ctl3DFollowsTheParentUntilSet)
{
    auto* form = new TForm(&Application());
    auto* header = new TQPXPanel2004(form);
    header->SetParent(form);
    auto* container = new TQPXTableControlContainer(form);
    container->SetParent(header);
    const rt::TPropInfo& ctl3D = Prop(*container, "Ctl3D");
    EXPECT_EQ(rt::GetOrdProp(*container, ctl3D), 1);
    EXPECT_FALSE(rt::IsStoredProp(*container, ctl3D));

    rt::SetOrdProp(*header, Prop(*header, "Ctl3D"), 0);
    EXPECT_FALSE(header->ParentCtl3D());
    EXPECT_TRUE(rt::IsStoredProp(*header, Prop(*header, "Ctl3D")));
    EXPECT_EQ(rt::GetOrdProp(*container, ctl3D), 0); // the parent's

    rt::SetOrdProp(*container, ctl3D, 1);
    EXPECT_FALSE(container->ParentCtl3D());
    EXPECT_TRUE(rt::IsStoredProp(*container, ctl3D));
    EXPECT_TRUE(container->Ctl3D());
    rt::SetOrdProp(*container, Prop(*container, "ParentCtl3D"), 1);
    EXPECT_FALSE(container->Ctl3D());
}

} // namespace controlproperties_test
