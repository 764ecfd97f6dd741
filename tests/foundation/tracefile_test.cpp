#include "foundation/streams/tracefile.h"

#include "foundation/system/sysinfo.h"
#include "runtime/core/exceptions.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tracefile_test {

namespace {

std::string ReadAll(const std::string& path)
{
    // Shared reading, as a log viewer would while the log is open.
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

class TraceFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = GetTempFolder() + "NexoraTraceTest." + info->name() + "." +
                std::to_string(GetCurrentProcessId()) + ".log";
        DeleteFileA(path_.c_str());
    }
    void TearDown() override { DeleteFileA(path_.c_str()); }

    void Put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }

    std::string path_;
};

TEST_F(TraceFileTest, AppendOrCreate)
{
    struct TCase {
        const char* name;
        bool exists;
        bool append;
        const char* expected;
    };
    const TCase cases[] = {
        {"append to a missing file creates it", false, true, "new\r\n"},
        {"append keeps what is there", true, true, "old\r\nnew\r\n"},
        {"create empties an existing file", true, false, "new\r\n"},
        {"create makes a missing file", false, false, "new\r\n"},
    };
    for (const TCase& c : cases) {
        DeleteFileA(path_.c_str());
        if (c.exists)
            Put("old\r\n");
        {
            TTraceFile trace(path_, c.append);
            EXPECT_EQ(trace.FileName(), path_);
            trace.WriteLine("new", false);
        }
        EXPECT_EQ(ReadAll(path_), c.expected) << c.name;
    }
}

TEST_F(TraceFileTest, FlushPutsLinesOnDiskWhileOpen)
{
    TTraceFile trace(path_, false);
    trace.WriteLine("first", false);
    trace.Flush();
    EXPECT_EQ(ReadAll(path_), "first\r\n");
    trace.WriteLine("second", true);
    EXPECT_EQ(ReadAll(path_), "first\r\nsecond\r\n");
}

TEST_F(TraceFileTest, OpenFailureRaisesInOutError)
{
    const std::string missingFolder = GetTempFolder() + "NexoraNoSuchFolder\\x.log";
    for (bool append : {false, true}) {
        try {
            TTraceFile trace(missingFolder, append);
            ADD_FAILURE() << "opened a file in a missing folder, append " << append;
        } catch (const rt::EInOutError& e) {
            EXPECT_EQ(e.ErrorCode(), ERROR_PATH_NOT_FOUND) << append;
        }
    }
}

} // namespace

}  // namespace tracefile_test
