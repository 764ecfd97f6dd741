// What the engine's tests share: COM and the trace server for a test, and a message pump.
#pragma once

#include "network/repository/xmldom.h"
#include "tests/support.h"
#include "tests/toolbar/tracefixture.h"
#include "toolbar/engine/actionbase/engineinterfaces.h"
#include "toolbar/lib/properties/propertylist.h"
#include "toolbar/lib/branding/tracesink.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// COM for the test's thread and the trace server stand-in recording what the library traces.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        toolbarlib::FinalizeTraceSink();
        ASSERT_TRUE(TraceServer::Register());
    }
    void TearDown() override
    {
        toolbarlib::FinalizeTraceSink();
        CoUninitialize();
    }
    // The trace lines so far, "trace <level> <text>\n" each.
    std::string Traces() const
    {
        std::string lines;
        const std::string log = server_.Log();
        size_t start = 0;
        while (start < log.size()) {
            size_t end = log.find('\n', start);
            if (end == std::string::npos)
                end = log.size();
            const std::string line = log.substr(start, end - start);
            if (line.rfind("trace ", 0) == 0)
                lines += line + "\n";
            start = end + 1;
        }
        return lines;
    }

    TraceServer server_;
};

// The text with every " (at folder/file.cpp:123)" that describes where an exception was made
// left out, so that expectations do not move with the lines of the code that raised it.
inline std::string WithoutWhere(std::string text)
{
    for (size_t at = text.find(" (at "); at != std::string::npos; at = text.find(" (at ", at)) {
        const size_t end = text.find(')', at);
        const size_t colon = text.rfind(':', end);
        if (end == std::string::npos || colon == std::string::npos || colon < at ||
            colon + 1 == end ||
            text.find_first_not_of("0123456789", colon + 1) != end) {
            at += 5;
            continue;
        }
        text.erase(at, end + 1 - at);
    }
    return text;
}

// Whether the parser takes the definitions' nesting limit itself. Where it does not, a
// definition document is made only when the parser bounds nesting on its own, which
// SetXmlNestingCheckDepthOverride lets a test deny.
inline bool ParserTakesTheDepthLimit()
{
    VARIANT depth;
    VariantInit(&depth);
    depth.vt = VT_I4;
    depth.lVal = 256;
    return SetXmlDocumentProperty(NewXmlDocument().Get(), L"MaxElementDepth", depth);
}

inline void PumpFor(DWORD milliseconds)
{
    PumpUntil([] { return false; }, milliseconds);
}

// An action's parameters from name and value pairs.
inline rt::ComPtr<toolbarlib::ITypedPropertyList>
ActionParameters(const std::vector<std::pair<std::wstring, rt::Variant>>& values)
{
    auto list = toolbarlib::NewPropertyList();
    for (const auto& [name, value] : values)
        toolbarengine::AddProperty(list.Get(), name, value);
    return list;
}
