// The image loader: which resource and format a name ends up as, data URIs, resources that are
// not streams, data that is not a picture of its format (with the trace line), and mutated
// resources that never yield more than an empty picture or nil.
#include "toolbar/lib/imageloader.h"

#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/drawing/jpeg.h"
#include "foundation/encoders/base64.h"
#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"
#include "tests/forms/fixtures.h"
#include "tests/toolbar/tracefixture.h"
#include "toolbar/lib/branding/tracesink.h"

#include <gtest/gtest.h>
#include <shlwapi.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

namespace imageloader_test {

using namespace forms;
using namespace toolbarlib;

namespace {

// A definition over a name-to-bytes map; names in NotStreams answer an object that is not a
// stream.
class TFakeDefinition : public rt::TInterfacedObject<IResourceDefinition> {
public:
    HRESULT STDMETHODCALLTYPE GetStream(LPCWSTR name, IUnknown** stream) override
    {
        *stream = nullptr;
        if (NotStreams.count(name) != 0) {
            *stream = static_cast<IResourceDefinition*>(new TFakeDefinition);
            return S_OK;
        }
        const auto found = Resources.find(name);
        if (found == Resources.end())
            return E_FAIL;
        IStream* memory = SHCreateMemStream(reinterpret_cast<const BYTE*>(found->second.data()),
                                            static_cast<UINT>(found->second.size()));
        // The loader must rewind: hand the stream out at its end.
        LARGE_INTEGER end{};
        memory->Seek(end, STREAM_SEEK_END, nullptr);
        *stream = memory;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetParamInteger(LPCWSTR name, LONG* value) override
    {
        *value = 0;
        const auto found = Params.find(name);
        if (found == Params.end())
            return S_FALSE;
        *value = found->second;
        return S_OK;
    }
    std::map<std::wstring, std::string> Resources;
    std::map<std::wstring, LONG> Params;
    std::set<std::wstring> NotStreams;
};

rt::ComPtr<TFakeDefinition> Definition(std::map<std::wstring, std::string> resources)
{
    rt::ComPtr<TFakeDefinition> definition;
    definition.Attach(new TFakeDefinition);
    definition->Resources = std::move(resources);
    return definition;
}

std::string Bytes(const TBytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string SavedGraphic(TGraphic& graphic)
{
    rt::TMemoryStream stream;
    graphic.SaveToStream(stream);
    return std::string(static_cast<const char*>(stream.Memory()),
                       static_cast<size_t>(stream.Size()));
}

// One picture of each format.
struct TSamples {
    std::string png = Bytes(MakePng(3, 2, 8, 2, TBytes(18, 0x80)));
    std::string bmp = Bytes(MakeBmp(2, 2, 24, {}, TBytes(16, 0x40)));
    std::string ico =
        Bytes(MakeIco({{32, IcoImage32(32, 0xFFFF0000u)}, {16, IcoImage32(16, 0xFF0000FFu)}}));
    std::string jpg;
    std::string xgr = "<XML><XMLGraphic Width=\"7\" Height=\"5\"><Rectangle BgColor=\"#FF0000\"/>"
                      "</XMLGraphic></XML>";
    TSamples()
    {
        TBitmap bitmap(4, 4, pf24bit);
        TJPEGImage jpeg;
        jpeg.Assign(&bitmap);
        jpg = SavedGraphic(jpeg);
    }
};

TEST(ImageLoader, NamesAndExtensionsInOrder)
{
    const TSamples s;
    struct Case {
        std::map<std::wstring, std::string> resources;
        const char* className; // nullptr: nothing
        int width;
    };
    const Case cases[] = {
        {{{L"logo", s.png}, {L"logo.png", s.bmp}}, "TPNGObject", 3}, // the plain name first
        {{{L"logo.png", s.png}, {L"logo.bmp", s.bmp}}, "TPNGObject", 3},
        {{{L"logo.bmp", s.bmp}, {L"logo.ico", s.ico}}, "TQPXBitmap", 2},
        {{{L"logo.ico", s.ico}, {L"logo.jpg", s.jpg}}, "TIcon", 16},
        {{{L"logo.jpg", s.jpg}, {L"logo.xgr", s.xgr}}, "TJPEGImage", 4},
        {{{L"logo.xgr", s.xgr}}, "TXMLGraphic", 7},
        {{{L"other.png", s.png}, {L"LOGO.BMP.png", s.png}}, nullptr, 0},
    };
    for (const Case& c : cases) {
        auto definition = Definition(c.resources);
        definition->Params = {{L"IconWidth", 16}, {L"IconHeight", 16}};
        std::unique_ptr<TGraphic> picture = LoadGraphicByName(L"logo", definition.Get());
        if (c.className == nullptr) {
            EXPECT_EQ(picture, nullptr);
            continue;
        }
        ASSERT_NE(picture, nullptr) << c.className;
        EXPECT_EQ(picture->ClassName(), c.className);
        EXPECT_FALSE(picture->Empty()) << c.className;
        EXPECT_EQ(picture->Width(), c.width) << c.className;
    }
}

TEST(ImageLoader, IconSizeFromTheParameters)
{
    const TSamples s;
    auto definition = Definition({{L"logo.ico", s.ico}});
    // Without both parameters no size is asked for: the system's icon size picks the image.
    std::unique_ptr<TGraphic> plain = LoadGraphicByName(L"logo", definition.Get());
    ASSERT_NE(plain, nullptr);
    auto* icon = static_cast<TIcon*>(plain.get());
    icon->Handle();
    EXPECT_EQ(icon->Width(), GetSystemMetrics(SM_CXICON));
    definition->Params = {{L"IconWidth", 16}, {L"IconHeight", 16}};
    std::unique_ptr<TGraphic> small = LoadGraphicByName(L"logo", definition.Get());
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(static_cast<TIcon*>(small.get())->HandleAllocated());
    EXPECT_EQ(small->Width(), 16);
    EXPECT_EQ(small->Height(), 16);
}

TEST(ImageLoader, DataUris)
{
    const TSamples s;
    rt::TMemoryStream ico;
    ico.Write(s.ico.data(), static_cast<int32_t>(s.ico.size()));
    const std::string base64 = QPXBase64Encoder::TBase64Encoder::EncodeStreamToText(ico);
    // The definition is not asked for data URIs.
    std::unique_ptr<TGraphic> icon =
        LoadGraphicByName(rt::AnsiToWide("data:image/x-icon;base64," + base64), nullptr);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->ClassName(), "TIcon");
    EXPECT_FALSE(icon->Empty());
    for (const wchar_t* none : {L"data:image/x-icon;base64,", L"data:image/x-icon;base64,!!!!"})
        EXPECT_EQ(LoadGraphicByName(none, nullptr), nullptr) << none;
}

TEST(ImageLoader, AResourceThatIsNotAStreamIsPassedOver)
{
    const TSamples s;
    auto definition = Definition({{L"logo.bmp", s.bmp}});
    definition->NotStreams = {L"logo", L"logo.png"};
    EXPECT_FALSE(OpenDefinitionStream(L"logo", definition.Get()));
    std::unique_ptr<TGraphic> picture = LoadGraphicByName(L"logo", definition.Get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->ClassName(), "TQPXBitmap");
}

TEST(ImageLoader, DataOfAnotherFormatGivesAnEmptyPictureAndATraceLine)
{
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    FinalizeTraceSink();
    TraceServer server;
    ASSERT_TRUE(TraceServer::Register());
    const TSamples s;
    auto definition = Definition({{L"logo", s.bmp}});
    std::unique_ptr<TGraphic> picture = LoadGraphicByName(L"logo", definition.Get());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->ClassName(), "TPNGObject");
    EXPECT_TRUE(picture->Empty());
    EXPECT_EQ(server.Log(),
              "create 1\ntrace 1 CreateGraphicFromStream failed to load stream as TPNGObject\n");
    FinalizeTraceSink();
    CoUninitialize();
}

// Mutated resources and data URIs end in a picture of the format (perhaps empty) or nil, never
// in an exception or a crash.
TEST(ImageLoader, MutatedResourcesNeverRaise)
{
    const TSamples s;
    const std::pair<const wchar_t*, const std::string*> formats[] = {{L"logo", &s.png},
                                                                     {L"logo.bmp", &s.bmp},
                                                                     {L"logo.ico", &s.ico},
                                                                     {L"logo.jpg", &s.jpg},
                                                                     {L"logo.xgr", &s.xgr}};
    const std::map<std::wstring, std::string> classes = {{L"logo", "TPNGObject"},
                                                         {L"logo.bmp", "TQPXBitmap"},
                                                         {L"logo.ico", "TIcon"},
                                                         {L"logo.jpg", "TJPEGImage"},
                                                         {L"logo.xgr", "TXMLGraphic"}};
    std::mt19937 random(5606);
    for (int round = 0; round < 300; ++round) {
        const auto& [name, original] = formats[round % std::size(formats)];
        std::string bytes = *original;
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits && !bytes.empty(); ++e) {
            const size_t at = random() % bytes.size();
            switch (random() % 3) {
            case 0:
                bytes[at] = static_cast<char>(random());
                break;
            case 1:
                bytes.erase(at, 1 + random() % 16);
                break;
            default:
                bytes.insert(at, std::string(1 + random() % 4, static_cast<char>(random())));
            }
        }
        auto definition = Definition({{name, bytes}});
        definition->Params = {{L"IconWidth", static_cast<LONG>(random() % 300) - 20},
                              {L"IconHeight", static_cast<LONG>(random() % 300) - 20}};
        std::unique_ptr<TGraphic> picture;
        ASSERT_NO_THROW(picture = LoadGraphicByName(L"logo", definition.Get())) << round;
        ASSERT_NE(picture, nullptr) << round;
        EXPECT_EQ(picture->ClassName(), classes.at(name)) << round;

        std::string text = bytes.substr(0, 64);
        rt::TMemoryStream data;
        data.Write(text.data(), static_cast<int32_t>(text.size()));
        std::string uri = "data:image/x-icon;base64," +
                          QPXBase64Encoder::TBase64Encoder::EncodeStreamToText(data);
        if (!uri.empty() && round % 2 == 0)
            uri[random() % uri.size()] = static_cast<char>(random());
        std::unique_ptr<TGraphic> inline_;
        ASSERT_NO_THROW(inline_ = LoadGraphicByName(rt::AnsiToWide(uri), nullptr)) << round;
        if (inline_) {
            EXPECT_EQ(inline_->ClassName(), "TIcon");
        }
    }
}

} // namespace

}  // namespace imageloader_test
