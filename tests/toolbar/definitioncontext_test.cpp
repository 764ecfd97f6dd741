#include "toolbar/lib/definitioncontext.h"
#include "toolbar/lib/xmltools.h"

#include "foundation/core/exceptions.h"
#include "runtime/com/com.h"

#include <gtest/gtest.h>

namespace definitioncontext_test {

namespace {

using toolbarlib::TContextDefinition;

std::wstring Take(BSTR text)
{
    rt::TBStr owner;
    owner.Attach(text);
    return owner.ToWString();
}

TEST(DefinitionContext, ElementPathJoinsNamesOutermostFirst)
{
    const auto context = rt::MakeComObject<TContextDefinition>();
    toolbarlib::IDefinitionContext* intf = context.Get();
    EXPECT_EQ(Take(intf->GetElementPath()), L"");
    for (const wchar_t* name : {L"CONFIG", L"CONTROL", L"EVENT"})
        intf->PushElement(rt::TBStr(std::wstring_view(name)).Get());
    EXPECT_EQ(intf->GetElementCount(), 3);
    EXPECT_EQ(Take(intf->GetElement(0)), L"CONFIG");
    EXPECT_EQ(Take(intf->GetElementPath()), L"CONFIG~CONTROL~EVENT");
    intf->PopElement();
    EXPECT_EQ(Take(intf->GetElementPath()), L"CONFIG~CONTROL");
    intf->ClearElements();
    intf->PopElement(); // empty: nothing happens
    EXPECT_EQ(intf->GetElementCount(), 0);
    EXPECT_THROW(intf->GetElement(0), EQPXListIndexOutOfBounds);
}

TEST(DefinitionContext, MessagesKeepTheirOrder)
{
    const auto context = rt::MakeComObject<TContextDefinition>();
    context->AddMessage(rt::TBStr(std::wstring_view(L"first")).Get());
    context->AddMessage(rt::TBStr(std::wstring_view(L"second")).Get());
    ASSERT_EQ(context->GetMessageCount(), 2);
    EXPECT_EQ(Take(context->GetMessage(1)), L"second");
    EXPECT_THROW(context->GetMessage(2), EQPXListIndexOutOfBounds);
    context->ClearMessages();
    EXPECT_EQ(context->GetMessageCount(), 0);
}

TEST(MSXMLProbe, KindsAndRange)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    EXPECT_FALSE(toolbarlib::IsMSXMLAvailable(5));
    EXPECT_TRUE(toolbarlib::IsMSXMLAvailable(2));
    EXPECT_TRUE(toolbarlib::TryCreateMSXMLDocument(3));
    // Wine also carries version 4, so kind 4 is not asserted either way.
    EXPECT_FALSE(toolbarlib::TryCreateMSXMLDocument(5));
    EXPECT_FALSE(toolbarlib::TryCreateMSXMLDocument(-1));
    CoUninitialize();
}

TEST(IStreamHelpers, SizeReadSeekAndFailures)
{
    rt::ComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, stream.GetAddressOf()), S_OK);
    ULONG written = 0;
    stream->Write("abcdef", 6, &written);
    EXPECT_EQ(toolbarlib::GetIStreamSize(stream.Get()), 6);
    EXPECT_EQ(toolbarlib::SeekIStream(stream.Get(), 0, 2), 2);
    EXPECT_EQ(toolbarlib::SeekIStream(stream.Get(), 1, 1), 3);
    char buffer[8] = {};
    EXPECT_EQ(toolbarlib::ReadIStream(stream.Get(), buffer, 8), 3);
    EXPECT_STREQ(buffer, "def");
    EXPECT_EQ(toolbarlib::SeekIStream(stream.Get(), 2, -1), 5);
    EXPECT_THROW(toolbarlib::SeekIStream(stream.Get(), 0, -10), rt::EOleSysError);
}

} // namespace

}  // namespace definitioncontext_test
