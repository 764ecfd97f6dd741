#include "foundation/system/sysinfo.h"
#include "network/repository/checkforupdatethread.h"
#include "network/repository/repositorydefinitioncontext.h"
#include "network/repository/repositorydefinitionloader.h"
#include "network/repository/repositoryfiles.h"
#include "network/repository/xmldom.h"
#include "network/updater/softwareupdatertools.h"
#include "runtime/streams/streams.h"
#include "runtime/text/sysutils.h"
#include "tests/network/networktest.h"
#include "tests/network/repositorytest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>

namespace repositorydefinition_test {

namespace {

using rt::ComPtr;

struct TLoadResult {
    HRESULT result;
    ComPtr<IFileRepositoryDefinition> definition;
    std::vector<std::wstring> messages;
};

TLoadResult Load(const std::wstring& path, bool verify = false,
                 const std::string& key = TTestSigner::Shared().PublicKey())
{
    TLoadResult r;
    ComPtr<TFileRepositoryDefinitionContext> context =
        rt::MakeComObject<TFileRepositoryDefinitionContext>();
    r.result = LoadFileRepositoryDefinition(path, context.Get(), verify, r.definition, key);
    r.messages = context->Messages();
    return r;
}

class DefinitionTest : public ::testing::Test {
protected:
    TLoadResult LoadBytes(const std::string& bytes, bool verify = false)
    {
        WriteBytes(folder.Path() + "def.xml", bytes);
        return Load(folder.WPath() + L"def.xml", verify);
    }

    TComScope com;
    TTestFolder folder;
};

const std::vector<TTestFile> kFiles = {
    {"toolbar.xml", "http://example.test/%FileName%", 3, "<toolbar/>"},
    {"pictures\\logo.png", "http://example.test/logo", 1, "PNG", true},
};

void ExpectSampleDefinition(IFileRepositoryDefinition* definition)
{
    ASSERT_NE(definition, nullptr);
    EXPECT_EQ(repodef::VersionOf(definition), 12);
    EXPECT_EQ(repodef::DefinitionURLOf(definition), L"http://example.test/def");
    auto files = repodef::FilesOf(definition);
    ASSERT_EQ(files->GetCount(), 2);
    ComPtr<IFileRepositoryDefinitionFileDefinition> logo;
    ASSERT_EQ(files->FindByName(L"PICTURES\\LOGO.PNG", logo.GetAddressOf()), S_OK);
    EXPECT_EQ(repodef::NameOf(logo.Get()), L"pictures\\logo.png");
    EXPECT_TRUE(repodef::IsOptionalFile(logo.Get()));
    ComPtr<IFileRepositoryDefinitionFileDefinition> toolbar;
    files->GetItem(0, toolbar.GetAddressOf());
    EXPECT_EQ(repodef::URLOf(toolbar.Get()), L"http://example.test/%FileName%");
    EXPECT_EQ(repodef::FileVersionOf(toolbar.Get()), 3);
    EXPECT_FALSE(repodef::IsOptionalFile(toolbar.Get()));
    BYTE digest[16];
    ASSERT_TRUE(repodef::MD5Of(toolbar.Get(), digest));
    TMD5Digest expected = MD5OfBuffer("<toolbar/>", 10);
    EXPECT_TRUE(std::equal(digest, digest + 16, expected.begin()));
}

TEST_F(DefinitionTest, PlainCompressedAndSignedFilesLoadAlike)
{
    const std::string xml = DefinitionXml(12, kFiles, "http://example.test/def");
    const auto& signer = TTestSigner::Shared();
    struct Case {
        const char* what;
        std::string bytes;
        bool verify;
    };
    for (const Case& c : {Case{"plain", xml, false}, Case{"compressed", Compress(xml), false},
                          Case{"signed", signer.Sign(xml), true},
                          Case{"signed and compressed", Compress(signer.Sign(xml)), true}}) {
        SCOPED_TRACE(c.what);
        TLoadResult r = LoadBytes(c.bytes, c.verify);
        EXPECT_EQ(r.result, S_OK);
        EXPECT_TRUE(r.messages.empty());
        ExpectSampleDefinition(r.definition.Get());
    }
    // The input stays; the helper's own copies are gone.
    EXPECT_EQ(ReadAll(folder.Path() + "def.xml"), Compress(signer.Sign(xml)));
}

TEST_F(DefinitionTest, SignatureMustHoldWhenVerifying)
{
    const std::string xml = DefinitionXml(12, kFiles);
    std::string tampered = TTestSigner::Shared().Sign(xml);
    tampered[tampered.size() - 20] ^= 2;
    // The signature lies inside the compression layer: a compressed document signed afterwards
    // has none.
    for (const std::string& bytes : {xml, tampered, Compress(tampered), Compress(xml)}) {
        TLoadResult r = LoadBytes(bytes, true);
        EXPECT_EQ(r.result, E_FAIL);
        EXPECT_FALSE(r.definition);
        EXPECT_TRUE(r.messages.empty()) << rt::WideToAnsi(r.messages[0]);
    }
    // A compressed document signed afterwards passes the signature, but what it signs is the
    // compressed bytes, not a document: the parser refuses them.
    TLoadResult r = LoadBytes(TTestSigner::Shared().Sign(Compress(xml)), true);
    EXPECT_EQ(r.result, E_FAIL);
    EXPECT_FALSE(r.definition);
}

// A definition that declares a document type is refused, whatever it defines: its entities
// could expand far past the size bound. Plain, signed and in UTF-16.
TEST_F(DefinitionTest, ADocumentTypeIsRefused)
{
    std::string xml = DefinitionXml(12, kFiles, "http://example.test/def");
    xml.insert(xml.find("<FileRepositoryDefinition>"),
               "<!DOCTYPE d [<!ENTITY e \"toolbar.xml\">]>\r\n");
    xml.replace(xml.find("<Name>toolbar.xml"), 17, "<Name>&e;");
    std::string utf16 = "\xFF\xFE";
    for (char c : xml)
        utf16 += std::string{c, '\0'};
    const std::string bigEndian = std::string("\0<\0?", 4) + "\0x\0m\0l";
    for (const auto& [what, bytes, verify] :
         {std::tuple<const char*, std::string, bool>{"plain", xml, false},
          {"signed", TTestSigner::Shared().Sign(xml), true},
          {"UTF-16", utf16, false}}) {
        const TLoadResult r = LoadBytes(bytes, verify);
        EXPECT_EQ(r.result, E_FAIL) << what;
        EXPECT_FALSE(r.definition) << what;
        ASSERT_EQ(r.messages.size(), 1u) << what;
        EXPECT_EQ(r.messages[0], L"Error at line 0, char 0: A document type declaration is not "
                                 L"allowed.")
            << what;
    }
    // What the check cannot read is refused; a plain document is not.
    EXPECT_TRUE(XmlBytesMayDeclareDocumentType("\0\0\0<", 4));
    EXPECT_TRUE(XmlBytesMayDeclareDocumentType("<?xml?><!doctype a>", 19));
    EXPECT_FALSE(XmlBytesMayDeclareDocumentType(xml.data() + xml.find("<FileRepositoryDefinition>"),
                                                30));
    EXPECT_FALSE(XmlBytesMayDeclareDocumentType(bigEndian.data(), bigEndian.size()));
}

// A definition in a folder named with letters outside the system's code page, its copies made
// in a temporary folder so named: read and checked through wide names.
TEST_F(DefinitionTest, FoldersOutsideTheCodePage)
{
    const std::wstring base = folder.WPath() + L"\u6771\u4EAC\\";
    const std::wstring temp = base + L"Temp\\";
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr))
        << "the host's file names cannot hold these letters (the tests run with LC_CTYPE=C.UTF-8)";
    ASSERT_TRUE(CreateDirectoryW(temp.c_str(), nullptr));
    WriteBytes(folder.Path() + "def.xml",
               Compress(TTestSigner::Shared().Sign(
                   DefinitionXml(12, kFiles, "http://example.test/def"))));
    ASSERT_TRUE(MoveFileW((folder.WPath() + L"def.xml").c_str(), (base + L"def.xml").c_str()));
    TLoadResult r;
    {
        const TTemporaryFolderOverride tempOverride(temp);
        r = Load(base + L"def.xml", true);
    }
    EXPECT_EQ(r.result, S_OK);
    ExpectSampleDefinition(r.definition.Get());
    EXPECT_EQ(TemporaryCopiesIn(temp), 0);
}

// The process's temporary folder (TMP and TEMP) is a new one below the test's folder while this
// lives: the loads' temporary copies land there, apart from the copies other test programs make
// in the shared temporary folder at the same time.
class TOwnTemporaryFolder {
public:
    explicit TOwnTemporaryFolder(const std::string& below, const char* name = "temp\\")
        : path_(below + name)
    {
        CreateDirectoryA(path_.c_str(), nullptr);
        for (const char* name : {"TMP", "TEMP"}) {
            char value[MAX_PATH * 2] = {};
            const DWORD length = GetEnvironmentVariableA(name, value, sizeof(value));
            saved_.emplace_back(name, length > 0 && length < sizeof(value)
                                          ? std::optional<std::string>(value)
                                          : std::nullopt);
            SetEnvironmentVariableA(name, path_.c_str());
        }
    }
    ~TOwnTemporaryFolder()
    {
        for (const auto& [name, value] : saved_)
            SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
    }
    TOwnTemporaryFolder(const TOwnTemporaryFolder&) = delete;
    TOwnTemporaryFolder& operator=(const TOwnTemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// The loads' temporary copies now in the temporary folder.
std::set<std::string> TempCopies()
{
    WIN32_FIND_DATAA data;
    std::set<std::string> names;
    HANDLE find = FindFirstFileA((GetTempFolder() + ".xm*.tmp").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do
            names.insert(data.cFileName);
        while (FindNextFileA(find, &data));
        FindClose(find);
    }
    return names;
}

// Whether the temporary folder holds no copy, given 3 s for one being deleted as the test looks.
bool NoTempCopiesStay()
{
    for (int attempt = 0; attempt < 30; ++attempt) {
        if (TempCopies().empty())
            return true;
        Sleep(100);
    }
    return TempCopies().empty();
}

// What is checked is what is parsed: the loads read no copy by name that could change between
// the check and the parser, so they work without any temporary folder (TMP and TEMP name a
// folder below a file, which cannot be made).
TEST_F(DefinitionTest, LoadsParseTheCheckedBytesWithoutACopy)
{
    const std::string xml = DefinitionXml(12, kFiles, "http://example.test/def");
    const auto& signer = TTestSigner::Shared();
    WriteBytes(folder.Path() + "file", "");
    const TOwnTemporaryFolder temp(folder.Path(), "file\\temp\\");
    ASSERT_EQ(GetTempFolder(), folder.Path() + "file\\temp\\");
    for (const auto& [what, bytes, verify] :
         {std::tuple<const char*, std::string, bool>{"plain", xml, false},
          {"signed and compressed", Compress(signer.Sign(xml)), true}}) {
        const TLoadResult r = LoadBytes(bytes, verify);
        EXPECT_EQ(r.result, S_OK) << what;
        ExpectSampleDefinition(r.definition.Get());
    }
    rt::TStringStream file(signer.Sign(xml));
    ComPtr<IFileRepositoryDefinition> unchecked;
    ReadDefinitionUnchecked(file, unchecked);
    ExpectSampleDefinition(unchecked.Get());
}

// The encoding a definition declares, by its byte-order mark or its XML declaration, is UTF-8 or
// UTF-16: the document-type check reads no other, and a parser switched to another could find a
// declaration the check did not see.
TEST_F(DefinitionTest, OnlyUtf8AndUtf16AreRead)
{
    const std::string body = DefinitionXml(12, kFiles, "http://example.test/def")
                                 .substr(std::string("<?xml version=\"1.0\"?>").size());
    const auto utf16 = [](const std::string& text, bool bigEndian) {
        std::string wide = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (char c : text)
            wide += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
        return wide;
    };
    struct TCase {
        const char* what;
        std::string bytes;
        bool loads;
    };
    const TCase cases[] = {
        {"no declaration", body, true},
        {"UTF-8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, true},
        {"utf-8, single quotes, blanks", "<?xml version='1.0'\r\n encoding = 'utf-8' ?>" + body,
         true},
        {"UTF-8 mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body, true},
        {"UTF-16", utf16("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + body, false), true},
        {"UTF-16, big-endian", utf16("<?xml version=\"1.0\" encoding=\"utf-16\"?>" + body, true),
         true},
        {"ISO-8859-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body, false},
        {"windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body, false},
        {"UTF-7", "<?xml version=\"1.0\" encoding=\"UTF-7\"?>" + body, false},
        {"UTF-16 naming another",
         utf16("<?xml version=\"1.0\" encoding=\"UCS-2\"?>" + body, false), false},
        {"UTF-32 mark", std::string("\xFF\xFE\0\0", 4) + body, false},
        {"unterminated declaration", "<?xml version=\"1.0\" encoding=\"UTF-8" + body, false},
    };
    for (const TCase& c : cases) {
        const TLoadResult r = LoadBytes(c.bytes);
        EXPECT_EQ(r.result, c.loads ? S_OK : E_FAIL) << c.what;
        if (c.loads) {
            ExpectSampleDefinition(r.definition.Get());
            continue;
        }
        ASSERT_EQ(r.messages.size(), 1u) << c.what;
        EXPECT_EQ(r.messages[0],
                  L"Error at line 0, char 0: Only UTF-8 and UTF-16 documents are allowed.")
            << c.what;
    }
}

TEST_F(DefinitionTest, InflatedContentIsBounded)
{
    // shared-state: private file:.xm*.tmp (the loads run with a temporary folder of the test's own)
    // 24 KB that inflate to 24 MB of zeros, and the same signed inside: refused, with no copy
    // left.
    const std::string zeros(24 * 1024 * 1024, '\0');
    const std::string bomb = Compress(zeros);
    ASSERT_LT(bomb.size(), 64u * 1024);
    {
        const TOwnTemporaryFolder temp(folder.Path());
        EXPECT_EQ(LoadBytes(bomb).result, E_FAIL);
        EXPECT_EQ(LoadBytes(Compress(TTestSigner::Shared().Sign(zeros)), true).result, E_FAIL);
        EXPECT_EQ(GetTempFolder(), temp.Path());
        EXPECT_TRUE(NoTempCopiesStay());
    }

    // The bound itself: content up to it inflates; one byte more stops one byte behind it.
    for (const size_t size : {size_t(200000), size_t(200001)}) {
        rt::TStringStream packed(Compress(std::string(size, 'x')));
        rt::TMemoryStream inflated;
        EXPECT_EQ(DecompressStream(packed, inflated, 200000), size == 200000);
        EXPECT_EQ(inflated.Size(), int64_t(size));
    }

    // A compression layer that stops short (here without its checksum, so all of the document
    // still inflates) is no definition.
    std::string cut = Compress(DefinitionXml(12, kFiles, "http://example.test/def"));
    cut.resize(cut.size() - 4);
    const TLoadResult r = LoadBytes(cut);
    EXPECT_EQ(r.result, E_FAIL);
    EXPECT_FALSE(r.definition);
}

// A stream of a given size that counts the reads made of it.
class TCountingStream : public rt::TStream {
public:
    explicit TCountingStream(int64_t size) : size_(size) {}
    int32_t Read(void* buffer, int32_t count) override
    {
        ++reads_;
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, size_ - position_));
        std::memset(buffer, ' ', static_cast<size_t>(std::max(n, 0)));
        position_ += std::max(n, 0);
        return std::max(n, 0);
    }
    int32_t Write(const void*, int32_t) override { return 0; }
    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override
    {
        position_ = origin == rt::soBeginning ? offset
                    : origin == rt::soCurrent ? position_ + offset
                                              : size_ + offset;
        return position_;
    }
    using rt::TStream::Seek;
    int Reads() const { return reads_; }

private:
    int64_t size_;
    int64_t position_ = 0;
    int reads_ = 0;
};

TEST_F(DefinitionTest, FilesOverTheBoundAreRefusedUnread)
{
    // A document one byte over the bound, plain or signed, does not load.
    const std::string xml = DefinitionXml(12, kFiles, "http://example.test/def");
    const size_t over = size_t(kMaxDefinitionSize) + 1;
    EXPECT_EQ(LoadBytes(PaddedXml(xml, over)).result, E_FAIL);
    const size_t signature = TTestSigner::Shared().Sign("").size();
    const std::string signedOver = TTestSigner::Shared().Sign(PaddedXml(xml, over - signature));
    ASSERT_EQ(signedOver.size(), over);
    EXPECT_EQ(LoadBytes(signedOver, true).result, E_FAIL);

    // Refused by its size, before a byte is read.
    TCountingStream huge(int64_t(4) << 30);
    rt::TMemoryStream content;
    EXPECT_FALSE(ReadDefinitionContent(huge, content));
    EXPECT_EQ(huge.Reads(), 0);
    EXPECT_EQ(content.Size(), 0);
}

TEST_F(DefinitionTest, CommentsAndTheDeclarationAreSkipped)
{
    TLoadResult r = LoadBytes("<?xml version=\"1.0\"?><!-- top --><FileRepositoryDefinition>"
                              "<!-- c --><version>2</version><File><!-- before --><Name>a.txt"
                              "</Name><URL>http://x/a</URL><Version>0</Version></File>"
                              "</FileRepositoryDefinition><FileRepositoryDefinition>"
                              "<Version>9</Version></FileRepositoryDefinition>");
    // (A second top-level element is not XML; MSXML refuses the whole document.)
    if (r.result == S_OK) {
        EXPECT_EQ(repodef::VersionOf(r.definition.Get()), 2);
    }
    r = LoadBytes("<?xml version=\"1.0\"?><!-- top --><FileRepositoryDefinition>"
                  "<!-- c --><version>2</version><File><!-- before --><Name>a.txt"
                  "</Name><URL>http://x/a</URL><Version>0</Version></File>"
                  "</FileRepositoryDefinition>");
    ASSERT_EQ(r.result, S_OK);
    EXPECT_TRUE(r.messages.empty());
    EXPECT_EQ(repodef::VersionOf(r.definition.Get()), 2);
    EXPECT_EQ(repodef::FilesOf(r.definition.Get())->GetCount(), 1);
}

TEST_F(DefinitionTest, ErrorsAndTheirMessages)
{
    const std::string head = "<FileRepositoryDefinition><Version>1</Version>";
    const std::string tail = "</FileRepositoryDefinition>";
    auto file = [](const std::string& inner) { return "<File>" + inner + "</File>"; };
    const std::string name = "<Name>a.txt</Name>", url = "<URL>http://x/a</URL>",
                      version = "<Version>1</Version>";
    const std::wstring invalid = L"Error: Invalid file repository definition \"";
    struct Case {
        const char* what;
        std::string xml;
        HRESULT result;
        std::wstring message; // empty: none
    };
    const Case cases[] = {
        {"two names", head + file(name + "<Name>b.txt</Name>" + url + version) + tail, S_OK,
         L"Error: Duplicate file repository definition \"Name\" within xml structure "
         L"\"FileRepositoryDefinition~File\"."},
        {"second version", head + "<Version>2</Version>" + tail, E_FAIL, L""},
        {"no version", "<FileRepositoryDefinition><URL>http://x</URL>" + tail, E_FAIL, L""},
        {"empty definition", "<FileRepositoryDefinition/>", E_FAIL, L""},
        {"file without URL", head + file(name + version) + tail, E_FAIL,
         invalid + L"Version\" within xml structure \"FileRepositoryDefinition~File\". One or "
                   L"more elements are missing (NAME/URL/VERSION)."},
        {"version -1", "<FileRepositoryDefinition><Version>-1</Version>" + tail, E_FAIL,
         invalid + L"Version\" within xml structure \"FileRepositoryDefinition\". The value is "
                   L"invalid."},
        {"version abc", "<FileRepositoryDefinition><Version>abc</Version>" + tail, E_FAIL,
         invalid + L"Version\" within xml structure \"FileRepositoryDefinition\". The value is "
                   L"invalid."},
        {"blank file URL", head + file(name + "<URL>  </URL>" + version) + tail, E_FAIL,
         invalid + L"URL\" within xml structure \"FileRepositoryDefinition~File\". The value is "
                   L"invalid."},
        {"unknown element", head + "<Extra/>" + tail, E_FAIL,
         L"Error: Unknown xml element \"Extra\" within xml structure "
         L"\"FileRepositoryDefinition\"."},
        {"unknown in file", head + file(name + "<Size>3</Size>") + tail, E_FAIL,
         L"Error: Unknown xml element \"Size\" within xml structure "
         L"\"FileRepositoryDefinition~File\"."},
        {"MD5 not hexadecimal",
         head + file(name + url + version + "<MD5>bm90IGhleA==</MD5>") + tail, E_FAIL, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TLoadResult r = LoadBytes(c.xml);
        EXPECT_EQ(r.result, c.result);
        EXPECT_EQ(bool(r.definition), c.result == S_OK);
        if (c.message.empty()) {
            EXPECT_TRUE(r.messages.empty()) << rt::WideToAnsi(r.messages[0]);
        } else {
            ASSERT_EQ(r.messages.size(), 1u);
            EXPECT_EQ(r.messages[0], c.message);
        }
    }
}

TEST_F(DefinitionTest, FileNamesStayInsideTheVersionFolder)
{
    for (const char* bad :
         {"..\\evil.txt", "a\\..\\..\\b.txt", "C:\\windows\\x.dll", "\\root.txt",
          "\\\\server\\share\\x", "a\\\\b", "x.txt:stream", "dots...", "a/../b"}) {
        SCOPED_TRACE(bad);
        TLoadResult r = LoadBytes("<FileRepositoryDefinition><Version>1</Version><File><Name>" +
                                  std::string(bad) +
                                  "</Name><URL>http://x/a</URL><Version>1</Version></File>"
                                  "</FileRepositoryDefinition>");
        EXPECT_EQ(r.result, E_FAIL);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_NE(r.messages[0].find(L"\"Name\" within xml structure"), std::wstring::npos);
    }
    EXPECT_TRUE(IsSafeRepositoryFileName(L"sub\\folder\\file.txt"));
    EXPECT_TRUE(IsSafeRepositoryFileName(L"sub/file.txt"));
}

// A name that opens a device rather than a file is refused by both name checks: alone, with an
// extension, in any letter case, with blanks before the dot, and as a folder of a repository name.
TEST(DeviceFileNames, RefusedByBothNameChecks)
{
    for (const char* device :
         {"CON", "prn", "Aux.txt", "nul.tar.gz", "nul .txt", "NUL  ", "nul...", "COM1", "com9.log",
          "LPT1", "Lpt9.x", "COM\xB9", "lpt\xB2.txt", "LPT\xB3", "CONIN$", "conout$.txt"}) {
        SCOPED_TRACE(device);
        const std::wstring wide = rt::AnsiToWide(device);
        EXPECT_FALSE(IsBareFileName(device));
        EXPECT_FALSE(IsSafeRepositoryFileName(wide));
        EXPECT_FALSE(IsSafeRepositoryFileName(L"sub\\" + wide + L"\\file.txt"));
        EXPECT_FALSE(IsSafeRepositoryFileName(L"sub/" + wide));
    }
    for (const char* file : {"CONSOLE", "con_", "COM0", "COM10", "LPT", "nulx.txt", "a.con",
                             "xCOM1", "auxiliary.txt", "CONIN", "COM\xB4", "con$.txt"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(IsBareFileName(file));
        EXPECT_TRUE(IsSafeRepositoryFileName(rt::AnsiToWide(file)));
        EXPECT_TRUE(IsSafeRepositoryFileName(L"sub\\" + rt::AnsiToWide(file) + L"\\f.txt"));
    }
}

TEST_F(DefinitionTest, ParserAndFileErrors)
{
    TLoadResult r = Load(folder.WPath() + L"missing.xml");
    EXPECT_EQ(r.result, E_FAIL);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0], L"Error at line 0, char 0: The XML file is not found. Filename = " +
                                 folder.WPath() + L"missing.xml");

    r = LoadBytes("<FileRepositoryDefinition>\n<Version>1</Version>\n<File>");
    EXPECT_EQ(r.result, E_FAIL);
    ASSERT_EQ(r.messages.size(), 1u);
    // (Wine's parser reports no position, so only the form is checked.)
    EXPECT_EQ(r.messages[0].rfind(L"Error at line ", 0), 0u);

    r = LoadBytes("<?xml version=\"1.0\"?><?other thing?><FileRepositoryDefinition><Version>1"
                  "</Version></FileRepositoryDefinition>");
    EXPECT_EQ(r.result, S_OK);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find(L": The XML top element \"other\" is invalid."),
              std::wstring::npos)
        << rt::WideToAnsi(r.messages[0]);
}

TEST_F(DefinitionTest, ManyFilesAreComparedByNameInAnyCase)
{
    // 8,192 files: the new definition names them in upper case, changes every third version,
    // lists one name twice and adds one file.
    constexpr int count = 8192;
    std::vector<TTestFile> current, next;
    for (int i = 0; i < count; ++i) {
        const std::string name = "dir\\file" + std::to_string(i) + ".txt";
        current.push_back({name, "http://h/%filename%", 1, "x"});
        next.push_back({rt::UpperCase(name), "http://h/%filename%", i % 3 == 0 ? 2 : 1, "x"});
    }
    current.push_back({"dir\\file5.txt", "http://h/%filename%", 7, "x"});
    next.push_back({"new.txt", "http://h/%filename%", 1, "x"});
    TLoadResult old = LoadBytes(DefinitionXml(4, current));
    TLoadResult fresh = LoadBytes(DefinitionXml(5, next));
    ASSERT_EQ(old.result, S_OK);
    ASSERT_EQ(fresh.result, S_OK);
    std::vector<std::wstring> unchanged, download;
    ASSERT_TRUE(CompareDefinitions(fresh.definition.Get(), old.definition.Get(), true, unchanged,
                                   download));
    ASSERT_EQ(download.size(), size_t(count / 3 + 1 + 1));
    ASSERT_EQ(unchanged.size(), size_t(count + 1 - download.size()));
    EXPECT_EQ(download.front(), L"DIR\\FILE0.TXT");
    EXPECT_EQ(download.back(), L"new.txt");
    // The first of two equal names counts.
    EXPECT_EQ(unchanged[3], L"DIR\\FILE5.TXT");
}

TEST(DefinitionTemplates, FileNamePlaceholderInAnyCase)
{
    EXPECT_EQ(ExpandFileNameTemplate(L"http://h/%FILENAME%?n=%filename%", L"a\\b.txt"),
              L"http://h/a\\b.txt?n=a\\b.txt");
    EXPECT_EQ(ExpandFileNameTemplate(L"http://h/%file", L"x"), L"http://h/%file");
}

// Mutated definitions, compressed and signed files: every load ends in a definition with safe
// names or in E_FAIL, and leaves no file behind. Ten thousand loads take the longest of the
// program's tests: the suite is named apart so that they run as a CTest entry of their own.
using DefinitionFuzz = DefinitionTest;

TEST_F(DefinitionFuzz, RandomizedInputsEndInADefinitionOrAnError)
{
    // shared-state: private file:.xm*.tmp (the loads run with a temporary folder of the test's own)
    const std::string xml = DefinitionXml(5, kFiles, "http://example.test/def");
    const auto& signer = TTestSigner::Shared();
    const std::string seeds[] = {xml, Compress(xml), signer.Sign(xml), Compress(signer.Sign(xml))};
    const char* fragments[] = {"<File>",
                               "</File>",
                               "<Name>",
                               "..\\",
                               "C:\\",
                               "<!--",
                               "-->",
                               "<MD5>",
                               "<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///c:/\">]>",
                               "&e;",
                               "\xff\xff\xff\x7f",
                               "<Optional/>"};
    std::mt19937 random(2024);
    const TOwnTemporaryFolder temp(folder.Path());
    int loaded = 0;
    for (int i = 0; i < 10000; ++i) {
        const size_t seed = random() % 4;
        std::string bytes = seeds[seed];
        int edits = 1 + random() % 4;
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            size_t at = random() % bytes.size();
            switch (random() % 5) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 8);
                break;
            case 2:
                bytes.insert(at, fragments[random() % std::size(fragments)]);
                break;
            case 3:
                bytes.resize(at);
                break;
            default:
                bytes[at] ^= static_cast<char>(1 << (random() % 8));
                break;
            }
        }
        TLoadResult r = LoadBytes(bytes, seed >= 2);
        ASSERT_TRUE(r.result == S_OK || r.result == E_FAIL) << i;
        ASSERT_EQ(r.result == S_OK, bool(r.definition)) << i;
        if (r.definition) {
            ++loaded;
            auto files = repodef::FilesOf(r.definition.Get());
            for (LONG f = 0; f < files->GetCount(); ++f) {
                ComPtr<IFileRepositoryDefinitionFileDefinition> entry;
                files->GetItem(f, entry.GetAddressOf());
                ASSERT_TRUE(IsSafeRepositoryFileName(repodef::NameOf(entry.Get()))) << i;
            }
        }
    }
    EXPECT_GT(loaded, 0);
    EXPECT_TRUE(NoTempCopiesStay());
    // Only the input file and the temporary folder are in the test's folder.
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder.Path() + "*").c_str(), &data);
    std::vector<std::string> names;
    do
        names.push_back(data.cFileName);
    while (FindNextFileA(find, &data));
    FindClose(find);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "def.xml", "temp"}));
}

} // namespace

}  // namespace repositorydefinition_test
