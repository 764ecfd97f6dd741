// The browser test kit's fake browser as the Internet Explorer integration tests need it: busy
// for its first BusyFor questions, and its ShowBrowserBar calls recorded as
// "<class id> <True|False> <size>" and answered with ShowAnswer.
#pragma once

#include "tests/toolbar/browserfakes.h"

#include <string>
#include <vector>

class TLoadingBrowser final : public browserfakes::TFakeBrowser {
public:
    int BusyFor = 0;
    int BusyQuestions = 0;
    HRESULT ShowAnswer = S_OK;
    std::vector<std::string> Bars;

    HRESULT STDMETHODCALLTYPE get_Busy(VARIANT_BOOL* busy) override
    {
        *busy = ++BusyQuestions <= BusyFor ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ShowBrowserBar(VARIANT* classID, VARIANT* show,
                                             VARIANT* size) override
    {
        Bars.push_back(rt::VarToStr(rt::Variant::FromRaw(*classID)) + " " +
                       rt::VarToStr(rt::Variant::FromRaw(*show)) + " " +
                       rt::VarToStr(rt::Variant::FromRaw(*size)));
        return ShowAnswer;
    }
};
