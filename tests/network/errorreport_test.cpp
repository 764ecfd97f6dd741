#include "foundation/core/errorlog.h"
#include "network/errors/erroremail.h"
#include "network/errors/errorreport.h"
#include "network/errors/errorstack.h"
#include "runtime/streams/streams.h"
#include "tests/network/errortestsupport.h"

#include <gtest/gtest.h>

#include <regex>

namespace errorreport_test {

namespace {

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetErrorReport().SetProductInformation(std::make_unique<TFixedProductInformation>());
    }
    void TearDown() override
    {
        TBaseAppErrorReport& report = GetErrorReport();
        report.SetProductInformation(nullptr);
        report.CallStack.Clear();
        report.Registers.Clear();
    }

    static std::string Generate(TBaseAppErrorReportGenerator& generator)
    {
        rt::TStringStream stream;
        generator.GenerateToStream(stream);
        return stream.DataString();
    }

    // The parts that change from run to run.
    static std::string Masked(const std::string& text)
    {
        std::string result =
            std::regex_replace(text, std::regex("Error occurred on [^\r]* at [^\r]*\\."),
                               "Error occurred on DATE at TIME.");
        return std::regex_replace(result, std::regex("EXE Location: [^\r]*"), "EXE Location: EXE");
    }
};

TEST_F(ErrorReportTest, WithoutDetailsTheReportHasHeaderErrorReportAndProductOnly)
{
    AddErrorLogEntry("Download failed: http://admin:s3cret@127.0.0.1/x?user=a&password=hunter2",
                     "fetching");
    rt::TStringList description;
    description.Add("Clicked Install.");
    description.Add("Nothing happened.");
    TBaseAppErrorReportGenerator generator;
    generator.ErrorLines.Add("  Access denied.");
    generator.Email = "jo@example.org";
    generator.Description = &description;
    generator.ExtraLines.Add("extra line");
    const std::string text = Masked(Generate(generator));

    const std::string expected = "Error occurred on DATE at TIME.\r\n"
                                 "\r\n"
                                 "Error:\r\n"
                                 "  Access denied.\r\n"
                                 "\r\n"
                                 "Error Report:\r\n"
                                 "  Email: jo@example.org\r\n"
                                 "  Description of the problem:\r\n"
                                 "    Clicked Install.\r\n"
                                 "    Nothing happened.\r\n"
                                 "\r\n"
                                 "Product:\r\n"
                                 "  Name: Nexora\r\n"
                                 "  Version: NXD 4.1.0 ENU\r\n"
                                 "  Language: ENU\r\n"
                                 "  Display Version: 4.1.0\r\n"
                                 "  Edition: NXD\r\n"
                                 "  Build: 2510\r\n"
                                 "  EXE Location: EXE\r\n"
                                 "\r\n"
                                 "Error Log:\r\n";
    ASSERT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(text.find("Error Stack:"), std::string::npos);
    EXPECT_EQ(text.find("System Information:"), std::string::npos);
    // The log's entry is there, without its credentials; the extra lines come last.
    EXPECT_NE(text.find("Download failed: http://****@127.0.0.1/x?user=a&password=****"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    EXPECT_EQ(text.find("hunter2"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 12), "extra line\r\n");
}

TEST_F(ErrorReportTest, EmptyDescriptionGivesTheLabelThenTheEmptyLine)
{
    TBaseAppErrorReportGenerator generator;
    const std::string text = Generate(generator);
    EXPECT_NE(text.find("  Email: \r\n  Description of the problem:\r\n\r\nProduct:\r\n"),
              std::string::npos)
        << text;
}

TEST_F(ErrorReportTest, DetailsAndSystemInformationSections)
{
    rt::TStringList stack;
    stack.Add("test_network.exe+0x1234");
    rt::TStringList registers;
    registers.Add("RAX=0000000000000001");
    SetReportLists(GetErrorReport(), &stack, &registers);
    // A missing list keeps the one set before.
    SetReportLists(GetErrorReport(), nullptr, nullptr);
    TBaseAppErrorReportGenerator generator;
    generator.IncludeErrorDetails = true;
    generator.IncludeSystemInformation = true;
    const std::string text = Generate(generator);

    EXPECT_TRUE(std::regex_search(
        text, std::regex("Error Stack:\r\n  Base Address: 0x[0-9A-F]{8,16}\r\n  test_network.exe\\+"
                         "0x1234\r\n\r\nRegisters:\r\n  RAX=0000000000000001\r\n\r\n"
                         "System Information:\r\n")))
        << text;
    const char* const labels[] = {"  Platform: Windows NT/2000/XP\r\n",
                                  "  OS Version: ",
                                  "  Service Pack: ",
                                  "  OS Suites: ",
                                  "  OS Product Type: ",
                                  "  Is Tablet PC Edition: No\r\n",
                                  "  Is Media Center Edition: No\r\n",
                                  "  System Type: ",
                                  "  Processor: ",
                                  "  Processor Speed: ",
                                  "  File System: ",
                                  "  Physical Memory: ",
                                  "  Available Memory: ",
                                  "  Available Virtual Memory: ",
                                  "  Bios: ",
                                  "  Browser: ",
                                  "  Browser Language: \r\n",
                                  "  Browser Version: ",
                                  "  Screen Resolution: ",
                                  "  CommCtl Version: ",
                                  "  MSHTML Version: "};
    size_t position = 0;
    for (const char* label : labels) {
        const size_t found = text.find(label, position);
        ASSERT_NE(found, std::string::npos) << label << "\n" << text;
        position = found;
    }
    EXPECT_TRUE(std::regex_search(text, std::regex("  Physical Memory: [1-9][0-9]* k\r\n")));
    EXPECT_TRUE(std::regex_search(text, std::regex("  Processor Speed: [0-9]+\\.[0-9]{2}\r\n")));
    EXPECT_TRUE(std::regex_search(
        text, std::regex("  CommCtl Version: [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\r\n")))
        << text;
}

TEST(ErrorReportEnvironment, ValueTexts)
{
    EXPECT_EQ(BiosTextFromMultiString(std::string("BIOS A\0BIOS B\0BIOS C\0\0", 22)),
              "BIOS A, BIOS B, BIOS C");
    EXPECT_EQ(BiosTextFromMultiString(std::string("A\0", 2)), "");
    EXPECT_EQ(GetBrowserVersionText("iexplore -nohome"), "");
    EXPECT_EQ(GetBrowserVersionText("\"C:\\missing\\browser.EXE\" -- \"%1\""), "");
}

TEST(ErrorReportCredentials, RemovedFromAddressesAndFormValues)
{
    const std::pair<const char*, const char*> cases[] = {
        {"GET https://user:pw@host/p?q=1 failed", "GET https://****@host/p?q=1 failed"},
        {"ftp://anon@host", "ftp://****@host"},
        {"http://host/a@b", "http://host/a@b"},
        {"login=jo&Password=x1&next=2", "login=jo&Password=****&next=2"},
        {"pwd=abc", "pwd=****"},
        {"mail jo@example.org", "mail jo@example.org"},
        {"compass=north", "compass=north"},
        {"a://x:y@h b://h c://u@v@w/p", "a://****@h b://h c://****@w/p"},
        {"http://a://b@c", "http://a://****@c"},
        {"s://@h s://u@ s://", "s://****@h s://****@ s://"},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(RemoveCredentials(input), expected) << input;

    // A long line of addresses, with and without user information, is masked in one pass.
    std::string line, masked;
    for (int i = 0; i < 140000; ++i) {
        line += i % 2 ? "https://user:secret@host/p " : "http://host/p ";
        masked += i % 2 ? "https://****@host/p " : "http://host/p ";
    }
    EXPECT_EQ(RemoveCredentials(line), masked);
}

TEST(ErrorEmail, AddressSyntax)
{
    struct TCase {
        const char* address;
        bool requireDot;
        bool valid;
    };
    const TCase cases[] = {
        {"jo@example.org", true, true},
        {"jo.smith+x@mail.example.org", true, true},
        {"jo@localhost", true, false},
        {"jo@localhost", false, true},
        {"jo..smith@example.org", true, false},
        {".jo@example.org", true, false},
        {"jo.@example.org", true, false},
        {"jo@example.org.", true, false},
        {"jo@", false, false},
        {"@example.org", true, false},
        {"", false, false},
        {"jo", false, false},
        {"\"jo \\\"q\\\" smith\"@example.org", true, true},
        {"\"\"@example.org", true, false},
        {"\"jo@example.org", true, false},
        {"jo@[127.0.0.1]", false, true},
        {"jo smith@example.org", true, false},
        {"jo@exa mple.org", true, false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(IsValidEmailAddress(c.address, c.requireDot), c.valid) << c.address;
}

__attribute__((noinline)) std::vector<uintptr_t> CaptureHere()
{
    return CaptureStackAddresses(0, 20);
}

TEST(ErrorStack, FramesAreModuleAndOffset)
{
    const std::vector<uintptr_t> frames = CaptureHere();
    ASSERT_FALSE(frames.empty());
    rt::TStringList lines;
    RenderCallStack(frames, lines);
    EXPECT_TRUE(
        std::regex_search(lines.Strings(0), std::regex("^test_network\\.exe\\+0x[0-9A-F]+")))
        << lines.Strings(0);
    // A walk from a captured context reaches the same module.
    CONTEXT context{};
    RtlCaptureContext(&context);
    rt::TStringList walked;
    RenderCallStack(WalkContextStack(context, 10), walked);
    ASSERT_GT(walked.Count(), 1);
    EXPECT_NE(walked.Text().find("test_network.exe+0x"), std::string::npos) << walked.Text();
    rt::TStringList registers;
    RenderRegisters(context, registers);
    EXPECT_TRUE(std::regex_match(registers.Strings(0), std::regex("RAX=[0-9A-F]{16}")));
}

} // namespace

}  // namespace errorreport_test
