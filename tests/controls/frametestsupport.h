// What the options frames' tests share: the test's own branding (named values and the popup
// blocker's key below a scratch key), a hidden form that holds the frame, and the fake control
// link the frame loads from and saves to.
#pragma once

#include "tests/controls/controlstestsupport.h"
#include "tests/controls/fakeenginelink.h"
#include "tests/forms/dialog_seam.h"

#include <string>
#include <vector>

class FrameTest : public RealEngineTest {
protected:
    void SetUp() override
    {
        RealEngineTest::SetUp();
        host_ = new forms::TForm(&forms::Application());
        host_->SetBounds(0, 0, 520, 420);
        link_ = rt::MakeComObject<TFakeEngineLink>();
    }
    template <class T> T* NewFrame()
    {
        auto* frame = new T(host_, nullptr);
        frame->SetParent(host_);
        return frame;
    }
    toolbarengine::IKVOControlInternal* Link() const { return link_.Get(); }
    void SetNamed(const std::wstring& name, const rt::Variant& value)
    {
        link_->values[name] = value;
    }
    // "<name>=<text>:<type>:<persisted>/<broadcast level>" per SetValue, in order.
    std::vector<std::string> SetValueCalls() const
    {
        std::vector<std::string> calls;
        for (const auto& call : link_->setValueCalls)
            calls.push_back(rt::WideToAnsi(call.name) + "=" + rt::VarToStr(call.value) + ":" +
                            rt::VarTypeAsText(rt::VarType(call.value)) + ":" +
                            (call.persist ? "1" : "0") + "/" + std::to_string(call.broadcastLevel));
        return calls;
    }
    // The items of a combo or list box.
    static std::vector<std::string> Items(rt::TStrings& items)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < items.GetCount(); ++i)
            texts.push_back(items.Get(i));
        return texts;
    }

    forms::TForm* host_ = nullptr;
    rt::ComPtr<TFakeEngineLink> link_;
};
