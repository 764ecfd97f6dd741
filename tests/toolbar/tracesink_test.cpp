#include "toolbar/lib/branding/tracesink.h"

#include "tests/toolbar/tracefixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace tracesink_test {

namespace {

using toolbarlib::SendTraceMessage;

class TraceSink : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        toolbarlib::FinalizeTraceSink();
    }
    void TearDown() override
    {
        toolbarlib::FinalizeTraceSink();
        CoUninitialize();
    }
    TraceServer server_;
};

TEST_F(TraceSink, WithoutAServerTracingStaysOffForTheProcess)
{
    ASSERT_TRUE(TraceServer::Unregister());
    SendTraceMessage(0, L"nobody listens");
    ASSERT_TRUE(TraceServer::Register());
    // Creation was tried once; a server registered later is not looked for again.
    SendTraceMessage(1, L"still nobody");
    EXPECT_EQ(server_.Log(), "");
}

TEST_F(TraceSink, AFirstTraceWithoutCOMIsTheOneAttempt)
{
    ASSERT_TRUE(TraceServer::Register());
    std::thread bare([] { SendTraceMessage(0, L"bare"); });
    bare.join();
    SendTraceMessage(0, L"main");
    EXPECT_EQ(server_.Log(), "");
}

TEST_F(TraceSink, TrimmedLinesWithTheirLevels)
{
    ASSERT_TRUE(TraceServer::Register());
    SendTraceMessage(0, L" \t Invalid action name.\r\n");
    SendTraceMessage(1, std::string("Failed to create a temp file."));
    EXPECT_EQ(server_.Log(),
              "create 1\ntrace 0 Invalid action name.\ntrace 1 Failed to create a temp file.\n");
}

TEST_F(TraceSink, AnEndedServerIsCreatedOnceMoreForTheNextLine)
{
    ASSERT_TRUE(TraceServer::Register());
    SendTraceMessage(0, L"first");
    TraceServer::Set("TRACEDBG_EPOCH", "2"); // the first server has gone
    SendTraceMessage(0, L"second");
    TraceServer::Set("TRACEDBG_EPOCH", "3");
    TraceServer::Set("TRACEDBG_NOCREATE", "1"); // and no new one starts
    SendTraceMessage(0, L"lost");
    // Without a server after the one re-creation, tracing stays off.
    TraceServer::Set("TRACEDBG_NOCREATE", nullptr);
    SendTraceMessage(0, L"not sent");
    EXPECT_EQ(server_.Log(), "create 1\ntrace 0 first\ncreate 2\ntrace 0 second\n");
}

TEST_F(TraceSink, DisabledSinkCreatesNothing)
{
    ASSERT_TRUE(TraceServer::Register());
    toolbarlib::DisableTraceSink();
    SendTraceMessage(0, L"quiet");
    EXPECT_EQ(server_.Log(), "");
}

// The release before an unload (DllCanUnloadNow's): the next line makes a new server, unless
// tracing was disabled, which stays so.
TEST_F(TraceSink, AReleasedServerIsMadeAgainUnlessDisabled)
{
    ASSERT_TRUE(TraceServer::Register());
    SendTraceMessage(0, L"before");
    toolbarlib::ReleaseTraceServer();
    TraceServer::Set("TRACEDBG_EPOCH", "2");
    SendTraceMessage(0, L"after");
    toolbarlib::DisableTraceSink();
    toolbarlib::ReleaseTraceServer();
    SendTraceMessage(0, L"quiet");
    EXPECT_EQ(server_.Log(), "create 1\ntrace 0 before\ncreate 2\ntrace 0 after\n");
}

TEST_F(TraceSink, AFailingServerCallDoesNotReachTheCaller)
{
    ASSERT_TRUE(TraceServer::Register());
    TraceServer::Set("TRACEDBG_FAIL", "1");
    EXPECT_NO_THROW(SendTraceMessage(1, L"refused"));
    EXPECT_EQ(server_.Log(), "create 1\ntrace 1 refused\n");
}

TEST_F(TraceSink, OtherThreadsUseTheServerThroughTheirOwnApartment)
{
    ASSERT_TRUE(TraceServer::Register());
    SendTraceMessage(0, L"main");
    std::thread worker([] {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        SendTraceMessage(0, L"worker");
        CoUninitialize();
    });
    worker.join();
    // A thread without COM cannot use the server: its line is dropped.
    std::thread bare([] { SendTraceMessage(0, L"bare"); });
    bare.join();
    EXPECT_EQ(server_.Log(), "create 1\ntrace 0 main\ntrace 0 worker\n");
}

} // namespace

} // namespace tracesink_test
