// The HTTP request control against the loopback server: the address from the action or the
// PARAM, the running flag, the data (as a stream, and as a named value), the status code,
// "ClearData", "OnDone", and a second request replacing the first.
#include "toolbar/engine/controls/httprequestcontrol.h"

#include "tests/network/httpserver.h"
#include "tests/toolbar/engine/controltestsupport.h"

#include <gtest/gtest.h>

namespace httprequestcontrol_test {

namespace {

using namespace toolbarengine;

const char kRequests[] = R"(<CONFIG>
  <CONTROL TYPE="HttpRequest" ID="H"><PARAM NAME="Url" VALUE="%Url%"/>
    <EVENT TYPE="OnExecute"><ACTION COMMAND="Executed"/></EVENT>
    <EVENT TYPE="OnDone"><ACTION COMMAND="Done"/></EVENT></CONTROL>
</CONFIG>)";

class HttpRequestControl : public ControlObjectTest {
protected:
    void SetUp() override
    {
        ControlObjectTest::SetUp();
        server_.Route("/param", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
            connection.Respond(200, "from the param");
        });
        server_.Route("/slow", [](const TTestHttpRequest&, TTestHttpConnection& connection) {
            if (connection.Pause(1500))
                connection.Respond(200, "slow");
        });
        SetValue(L"Url", rt::Variant(rt::AnsiToWide(server_.Url("/param"))));
        script_->Answer(L"Executed", rt::Variant(true)).Answer(L"Done", rt::Variant(true));
        LoadControls(kRequests);
        rt::ComPtr<IBaseControlObject> base;
        rt::Supports(Create(0).Get(), base);
        control_ = dynamic_cast<THTTPRequestControl*>(base.Get());
        ASSERT_NE(control_, nullptr);
        InitializeAll();
    }
    bool Requesting() { return Run(L"H.IsRequesting").AsBoolean(); }
    bool WaitDone()
    {
        return PumpUntil([this] { return !control_->Requesting(); });
    }
    int Count(const std::string& call)
    {
        return static_cast<int>(std::count(script_->calls.begin(), script_->calls.end(), call));
    }
    static std::string Read(IUnknown* unknown, bool atStart = true)
    {
        rt::ComPtr<IStream> stream;
        if (!rt::Supports(unknown, stream))
            return "<no stream>";
        ULARGE_INTEGER position{};
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_CUR, &position);
        if (atStart && position.QuadPart != 0)
            return "<not at 0>";
        std::string text(256, '\0');
        ULONG read = 0;
        stream->Read(text.data(), static_cast<ULONG>(text.size()), &read);
        text.resize(read);
        return text;
    }

    TTestHttpServer server_;
    THTTPRequestControl* control_ = nullptr;
};

TEST_F(HttpRequestControl, ExecuteWithTheParamUrlAndReadTheAnswer)
{
    const auto typed = Parameters({});
    EXPECT_FALSE(Requesting());
    Run(L"H.Execute");
    EXPECT_TRUE(Requesting());
    // Before the answer: no data, no status code.
    EXPECT_TRUE(rt::VarIsEmpty(Run(L"H.GetData", typed.Get())));
    EXPECT_TRUE(rt::VarIsEmpty(Run(L"H.GetStatusCode")));
    ASSERT_TRUE(WaitDone());
    EXPECT_FALSE(Requesting());
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Executed()", "Done()"}));
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].path, "/param");
    EXPECT_EQ(Run(L"H.GetStatusCode").AsInteger(), 200);

    // Data only with a typed parameter list; at position 0; twice the same.
    EXPECT_TRUE(rt::VarIsEmpty(Run(L"H.GetData")));
    EXPECT_EQ(Read(Run(L"H.GetData", typed.Get()).AsUnknown()), "from the param");
    EXPECT_EQ(Read(Run(L"H.GetData", typed.Get()).AsUnknown()), "from the param");

    // Stored as a named value, persisted when asked.
    Run(L"H.GetData", Parameters({{L"ValueName", rt::Variant(L"Body")}}).Get());
    rt::Variant stored;
    ASSERT_EQ(engine_->Values()->GetValue(L"Body", stored), S_OK);
    EXPECT_EQ(Read(stored.AsUnknown(), false), "from the param");
    EXPECT_FALSE(RegistryValue(ValuesKey(), "Body"));
    Run(L"H.GetData",
        Parameters({{L"ValueName", rt::Variant(L"Kept")}, {L"Persist", rt::Variant(true)}}).Get());
    EXPECT_TRUE(RegistryValue(ValuesKey(), "Kept"));

    // ClearData drops the request.
    Run(L"H.ClearData");
    EXPECT_EQ(control_->RequestId(), 0);
    EXPECT_TRUE(rt::VarIsEmpty(Run(L"H.GetStatusCode")));
    EXPECT_TRUE(rt::VarIsEmpty(Run(L"H.GetData", typed.Get())));
}

TEST_F(HttpRequestControl, TheActionsUrlOverridesTheParam)
{
    Run(L"H.Execute",
        Parameters({{L"Url", rt::Variant(rt::AnsiToWide(server_.Url("/none")))}}).Get());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(server_.Requests().at(0).path, "/none");
    EXPECT_EQ(Run(L"H.GetStatusCode").AsInteger(), 404);
    // An empty address starts nothing (after "OnExecute").
    SetValue(L"Url", rt::Variant(L""));
    script_->calls.clear();
    Run(L"H.ClearData");
    Run(L"H.Execute");
    EXPECT_FALSE(Requesting());
    EXPECT_EQ(control_->RequestId(), 0);
    EXPECT_EQ(script_->calls, (std::vector<std::string>{"Executed()"}));
}

// A second "Execute" removes the first request: its answer is never delivered.
TEST_F(HttpRequestControl, SecondExecuteRemovesTheFirstRequest)
{
    Run(L"H.Execute",
        Parameters({{L"Url", rt::Variant(rt::AnsiToWide(server_.Url("/slow")))}}).Get());
    const int32_t first = control_->RequestId();
    ASSERT_NE(first, 0);
    Run(L"H.Execute");
    EXPECT_NE(control_->RequestId(), first);
    EXPECT_EQ(control_->RequestManager().GetStatusCode(first), 0);
    ASSERT_TRUE(WaitDone());
    PumpFor(2000);
    EXPECT_EQ(Count("Done()"), 1);
    EXPECT_EQ(Run(L"H.GetStatusCode").AsInteger(), 200);
}

} // namespace

}  // namespace httprequestcontrol_test
