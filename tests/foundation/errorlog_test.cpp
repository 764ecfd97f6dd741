#include "foundation/core/errorlog.h"

#include "foundation/files/filetools.h"
#include "runtime/core/exceptions.h"
#include "runtime/lists/stringlist.h"
#include "runtime/text/datetime.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

namespace errorlog_test {

namespace {

std::string LastEntry()
{
    rt::TStringList list;
    const int count = CopyErrorLog(list);
    EXPECT_EQ(count, list.Count());
    return count > 0 ? list.Strings(count - 1) : std::string();
}

// The entry as it must read when added between two clock readings (the second may have ticked).
void ExpectEntry(const std::string& entry, const std::string& before, const std::string& after,
                 const std::string& error, const std::string& description,
                 const std::string& thread)
{
    auto expected = [&](const std::string& time) {
        return "Error:\t" + error + "\r\nTime:\t" + time + "\r\nDescription:\t" + description +
               "\r\nThread:\t" + thread + "\r\n";
    };
    if (entry != expected(after)) {
        EXPECT_EQ(entry, expected(before));
    }
}

// Runs in a process of its own (the death-test child), where nothing has been logged yet.
TEST(ErrorLogDeathTest, CopyBeforeAnyEntryLeavesTheListAlone)
{
    EXPECT_EXIT(
        {
            rt::TStringList list;
            list.Add("kept");
            const int copied = CopyErrorLog(list);
            const bool untouched = copied == 0 && GetErrorLogCount() == 0 && list.Count() == 1 &&
                                   list.Strings(0) == "kept";
            std::exit(untouched ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ErrorLog, EntryNamesTheThread)
{
    struct TCase {
        const char* name;
        bool worker;
    };
    for (const TCase& c : {TCase{"main thread", false}, TCase{"worker", true}}) {
        std::string before, after;
        DWORD threadId = 0;
        const auto add = [&] {
            threadId = GetCurrentThreadId();
            before = rt::DateTimeToStr(rt::Now());
            AddErrorLogEntry("Reading failed", "line one\r\nline two");
            after = rt::DateTimeToStr(rt::Now());
        };
        const int count = GetErrorLogCount();
        if (c.worker)
            std::thread(add).join();
        else
            add();
        EXPECT_EQ(GetErrorLogCount(), count + 1) << c.name;
        ExpectEntry(LastEntry(), before, after, "Reading failed", "line one\r\nline two",
                    c.worker ? std::to_string(threadId) : "MainThread");
    }
}

TEST(ErrorLog, UnexpectedExceptionDescription)
{
    struct TCase {
        const char* name;
        std::function<void()> log;
        std::string description;
    };
    // The message field holds the message alone, even for exceptions that know where they were
    // made.
    const rt::EConvertError given("'x' is not a valid integer value");
    const rt::EOSError raised("System Error.  Code: 5.", 5);
    const TCase cases[] = {
        {"given object", [&] { LogUnexpectedException("Import", &given); },
         "Unexpected exception\r\nClass Name:\tEConvertError\r\nMessage:\t'x' is not a valid "
         "integer value\r\nLast Error:\t0x0000007B"},
        {"handled in-house exception",
         [&] {
             try {
                 throw raised;
             } catch (...) {
                 SetLastError(0x80070005);
                 LogUnexpectedException("Import");
             }
         },
         "Unexpected exception\r\nClass Name:\tEOSError\r\nMessage:\tSystem Error.  Code: "
         "5.\r\nLast Error:\t0x80070005"},
        {"handled standard exception",
         [] {
             try {
                 throw std::runtime_error("lost");
             } catch (...) {
                 SetLastError(123);
                 LogUnexpectedException("Import");
             }
         },
         "Unexpected exception\r\nClass Name:\tstd::runtime_error\r\nMessage:\tlost\r\nLast "
         "Error:\t0x0000007B"},
        {"handled foreign object",
         [] {
             try {
                 throw 42;
             } catch (...) {
                 LogUnexpectedException("Import");
             }
         },
         "Unexpected exception\r\nClass Name:\tUnknown exception\r\nMessage:\t\r\nLast "
         "Error:\t0x0000007B"},
    };
    for (const TCase& c : cases) {
        SetLastError(123);
        const std::string before = rt::DateTimeToStr(rt::Now());
        c.log();
        const std::string after = rt::DateTimeToStr(rt::Now());
        SCOPED_TRACE(c.name);
        ExpectEntry(LastEntry(), before, after, "Import", c.description, "MainThread");
    }
}

TEST(ErrorLog, CopyReplacesTheList)
{
    AddErrorLogEntry("Copy", "");
    rt::TStringList list;
    list.Add("old");
    const int copied = CopyErrorLog(list);
    EXPECT_EQ(copied, GetErrorLogCount());
    ASSERT_EQ(list.Count(), copied);
    EXPECT_EQ(list.IndexOf("old"), -1);
    EXPECT_EQ(list.Strings(copied - 1).rfind("Error:\tCopy\r\n", 0), 0u);
}

TEST(ErrorLog, ErrorLogFolderFromItsText)
{
    const std::string local = GetLocalAppDataFolder();
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local, GetShellFolderPath(sfLocalAppData, false));
    struct TCase {
        std::string text;
        std::string expected;
    };
    const TCase cases[] = {
        {"", ""},
        {"%LocalAppData%\\Quillfen\\ErrorLogs", local + "\\Quillfen\\ErrorLogs\\"},
        {"%localappdata%\\A\\%LOCALAPPDATA%\\", local + "\\A\\" + local + "\\"},
        {"C:\\Logs", "C:\\Logs\\"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ExpandErrorLogFolder(c.text), c.expected) << c.text;
}

} // namespace

}  // namespace errorlog_test
