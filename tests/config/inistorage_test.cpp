#include "config/storages/inistorage.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>

namespace inistorage_test {

namespace {

std::string Bytes(rt::TMemoryStream& stream)
{
    return std::string(static_cast<const char*>(stream.Memory()), stream.Size());
}

std::unique_ptr<TMemIniFileConfigStorage> FromText(const std::string& text)
{
    rt::TStringList lines;
    lines.SetText(text);
    return TMemIniFileConfigStorage::CreateFromStrings(lines, "Config");
}

std::string Raw(TCustomIniFileConfigStorage& storage, const std::string& name)
{
    return storage.IniFile().ReadString("Config", name, "<none>");
}

TEST(IniStorage, WritesAndTheirTexts)
{
    auto storage = FromText("");
    rt::TMemoryStream blob;
    blob.WriteBuffer("\x00\xffz", 3);
    EXPECT_TRUE(storage->WriteBool("On", true));
    EXPECT_TRUE(storage->WriteBool("Off", false));
    EXPECT_TRUE(storage->WriteInteger("Count", -12));
    EXPECT_TRUE(storage->WriteFloat("One", 1.0));
    EXPECT_TRUE(storage->WriteString("Text", "abc"));
    EXPECT_TRUE(storage->WriteWideString("Wide", L"\u20ac"));
    EXPECT_TRUE(storage->WriteBinary("Blob", &blob));

    EXPECT_EQ(Raw(*storage, "On"), "1");
    EXPECT_EQ(Raw(*storage, "Off"), "0");
    EXPECT_EQ(Raw(*storage, "Count"), "-12");
    EXPECT_EQ(Raw(*storage, "One"), "1000000000000000000E-18 ");
    EXPECT_EQ(Raw(*storage, "Text"), "\"abc\"");
    EXPECT_EQ(Raw(*storage, "Wide"), "\"\xe2\x82\xac\"");
    EXPECT_EQ(Raw(*storage, "Blob"), "AP96");

    // Reads give the raw text: the quotes come back as part of the value.
    std::string text;
    std::wstring wide;
    rt::TMemoryStream bytes;
    EXPECT_TRUE(storage->ReadString("Text", text));
    EXPECT_EQ(text, "\"abc\"");
    EXPECT_TRUE(storage->ReadWideString("Wide", wide));
    EXPECT_EQ(wide, L"\"\u20ac\"");
    EXPECT_TRUE(storage->ReadBinary("Blob", bytes));
    EXPECT_EQ(Bytes(bytes), std::string("\x00\xffz", 3));
}

TEST(IniStorage, FloatsRoundTripThroughThePattern)
{
    auto storage = FromText("");
    const double values[] = {1.0,      0.1,    -2.5e-300, 123456789.125,    1.7976931348623157e308,
                             4.9e-324, -0.375, 1e22,      3.141592653589793};
    for (double value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(storage->WriteFloat("Value", value));
        double read = 0;
        ASSERT_TRUE(storage->ReadFloat("Value", read));
        EXPECT_EQ(read, value);
    }
}

// A value that the pattern cannot express is not written, and the write says so.
TEST(IniStorage, FloatThatDoesNotConvertIsReportedAsNotWritten)
{
    auto storage = FromText("[Config]\nValue=2500000000000000000E-18\n");
    const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double value : values) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(storage->WriteFloat("Value", value));
        double read = 0;
        EXPECT_TRUE(storage->ReadFloat("Value", read));
        EXPECT_EQ(read, 2.5);
    }
}

TEST(IniStorage, ReadsOfOtherTexts)
{
    auto storage = FromText("[Config]\nWord=abc\nTwo=2\nHex=$10\nEmpty=\n");
    struct TCase {
        const char* name;
        bool boolValue;
        int32_t intValue;
        double floatValue;
    };
    const TCase cases[] = {
        {"Word", false, 0, 0},
        {"Two", true, 2, 2},
        {"Hex", true, 16, 0},
        {"Empty", false, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool b = !c.boolValue;
        int32_t i = -1;
        double f = -1;
        EXPECT_TRUE(storage->ReadBool(c.name, b));
        EXPECT_EQ(b, c.boolValue);
        EXPECT_TRUE(storage->ReadInteger(c.name, i));
        EXPECT_EQ(i, c.intValue);
        EXPECT_TRUE(storage->ReadFloat(c.name, f));
        EXPECT_EQ(f, c.floatValue);
    }

    bool b = true;
    int32_t i = 5;
    double f = 5;
    std::string s = "keep";
    std::wstring w = L"keep";
    rt::TMemoryStream bytes;
    EXPECT_FALSE(storage->ReadBool("Missing", b));
    EXPECT_FALSE(storage->ReadInteger("Missing", i));
    EXPECT_FALSE(storage->ReadFloat("Missing", f));
    EXPECT_FALSE(storage->ReadString("Missing", s));
    EXPECT_FALSE(storage->ReadWideString("Missing", w));
    EXPECT_FALSE(storage->ReadBinary("Missing", bytes));
    EXPECT_TRUE(b && i == 5 && f == 5 && s == "keep" && w == L"keep" && bytes.Size() == 0);

    // Another section of the same file is not this storage's.
    auto other = FromText("[Other]\nWord=abc\n");
    EXPECT_FALSE(other->ReadString("Word", s));
}

class IniFileStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        fileName_ = std::string(folder) + "NexoraIni." + info->name() + "." +
                    std::to_string(GetCurrentProcessId()) + ".ini";
        DeleteFileA(fileName_.c_str());
    }
    void TearDown() override { DeleteFileA(fileName_.c_str()); }

    std::string FileText()
    {
        std::ifstream file(fileName_, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::string fileName_;
};

// Every write, and every delete, reaches the file at once.
TEST_F(IniFileStorageTest, ChangesReachTheFile)
{
    TMemIniFileConfigStorage storage(fileName_, "Config");
    EXPECT_EQ(storage.GetFileName(), fileName_);
    ASSERT_TRUE(storage.WriteInteger("Count", 3));
    ASSERT_TRUE(storage.WriteString("Text", "x"));
    EXPECT_EQ(FileText(), "[Config]\r\nCount=3\r\nText=\"x\"\r\n\r\n");
    storage.DeleteValue("Count");
    storage.DeleteValue("Missing");
    EXPECT_EQ(FileText(), "[Config]\r\nText=\"x\"\r\n\r\n");

    TMemIniFileConfigStorage reopened(fileName_, "Config");
    std::string text;
    EXPECT_TRUE(reopened.ReadString("Text", text));
    EXPECT_EQ(text, "\"x\"");
}

TEST(IniStorage, CreateFromStreamReadsTheLines)
{
    rt::TStringStream source("[Config]\r\nName=value\r\n");
    auto storage = TMemIniFileConfigStorage::CreateFromStream(source, "config");
    std::string text;
    EXPECT_TRUE(storage->ReadString("NAME", text));
    EXPECT_EQ(text, "value");
    EXPECT_TRUE(storage->GetFileName().empty());
    EXPECT_TRUE(storage->WriteString("Name", "other")); // an ini without file only changes
}

} // namespace

}  // namespace inistorage_test
