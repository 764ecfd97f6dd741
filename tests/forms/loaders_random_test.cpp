// Mutated picture files fed to every loader: each must end in a picture or EInvalidGraphic.
#include "forms/drawing/bitmap.h"
#include "forms/drawing/icon.h"
#include "forms/drawing/jpeg.h"
#include "forms/drawing/png.h"
#include "tests/forms/fixtures.h"
#include "tests/screenshot.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace loaders_random_test {

using namespace forms;

namespace {

constexpr int Rounds = 4000;

TBytes Mutate(const TBytes& seed, std::mt19937& random)
{
    TBytes file = seed;
    const int kind = int(random() % 6);
    const auto at = [&] { return file.empty() ? 0 : size_t(random() % file.size()); };
    switch (kind) {
    case 0: // a few flipped bytes
        for (int i = 1 + int(random() % 4); i > 0 && !file.empty(); --i)
            file[at()] ^= uint8_t(1 + random() % 255);
        break;
    case 1: // cut short
        file.resize(at());
        break;
    case 2: { // a field set to an extreme value
        const size_t p = at();
        const uint8_t extremes[] = {0x00, 0xFF, 0x7F, 0x80};
        for (size_t i = p; i < file.size() && i < p + 4; ++i)
            file[i] = extremes[random() % 4];
        break;
    }
    case 3: // bytes inserted
        file.insert(file.begin() + ptrdiff_t(at()), size_t(1 + random() % 16), uint8_t(random()));
        break;
    case 4: // a stretch removed
        if (!file.empty()) {
            const size_t p = at();
            file.erase(file.begin() + ptrdiff_t(p),
                       file.begin() + ptrdiff_t(std::min(file.size(), p + 1 + random() % 32)));
        }
        break;
    default: // one byte anywhere set to anything
        if (!file.empty())
            file[at()] = uint8_t(random());
        break;
    }
    return file;
}

void Feed(const char* name, const std::vector<TBytes>& seeds,
          const std::function<std::unique_ptr<TGraphic>()>& make, uint32_t seed)
{
    std::mt19937 random(seed);
    int loaded = 0;
    int refused = 0;
    for (int round = 0; round < Rounds; ++round) {
        const TBytes file = Mutate(seeds[size_t(round) % seeds.size()], random);
        std::unique_ptr<TGraphic> graphic = make();
        TBytesStream stream(file);
        try {
            graphic->LoadFromStream(stream);
            // Whatever loads must also draw.
            TBitmap target(8, 8, pf24bit);
            target.Canvas().StretchDraw(Rect(0, 0, 8, 8), *graphic);
            ++loaded;
        } catch (const rt::EInvalidGraphic&) {
            ++refused;
        } catch (const rt::Exception& e) {
            ADD_FAILURE() << name << " round " << round << ": " << e.ClassName() << " "
                          << e.Message();
        }
    }
    EXPECT_EQ(loaded + refused, Rounds);
    EXPECT_GT(refused, 0) << name;
}

} // namespace

TEST(RandomizedLoaders, Png)
{
    const TBytes plte = {0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF, 9, 9, 9};
    Feed(
        "PNG",
        {MakePng(3, 2, 8, 6, TBytes(24, 0x55)), MakePng(4, 2, 2, 3, {0xE4, 0x1B}, plte, {0, 0x80}),
         MakePng(2, 2, 16, 2, TBytes(24, 0x33), {}, {0, 1, 0, 2, 0, 3}),
         MakePng(5, 1, 1, 0, {0xA8})},
        [] { return std::make_unique<TPNGObject>(); }, 1701);
}

TEST(RandomizedLoaders, Bmp)
{
    TBitmap bitmap(5, 3, pf8bit);
    rt::TMemoryStream saved;
    bitmap.SaveToStream(saved);
    TBytes paletted(static_cast<const uint8_t*>(saved.Memory()),
                    static_cast<const uint8_t*>(saved.Memory()) + saved.Size());
    Feed(
        "BMP",
        {MakeBmp(3, 2, 24, {}, TBytes(24, 0x40)), MakeBmp(2, -2, 32, {}, TBytes(16, 0x10)),
         MakeBmp(9, 1, 1, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0xAA, 0x80, 0, 0}), paletted},
        [] { return std::make_unique<TBitmap>(); }, 1702);
}

TEST(RandomizedLoaders, Ico)
{
    TBytes pngImage = MakePng(4, 4, 8, 6, TBytes(64, 0xC0));
    Feed(
        "ICO",
        {MakeIco({{16, IcoImage32(16, 0xFF00FF00u)}, {4, IcoImage32(4, 0x80FF0000u)}}),
         MakeIco({{4, pngImage}})},
        [] { return std::make_unique<TIcon>(); }, 1703);
}

TEST(RandomizedLoaders, Jpeg)
{
    auto picture = RenderToBitmap(16, 8, [](TCanvas& canvas) {
        canvas.Brush().SetColor(clTeal);
        canvas.FillRect(Rect(0, 0, 8, 8));
    });
    TJPEGImage jpeg;
    jpeg.Assign(picture.get());
    rt::TMemoryStream saved;
    jpeg.SaveToStream(saved);
    TBytes file(static_cast<const uint8_t*>(saved.Memory()),
                static_cast<const uint8_t*>(saved.Memory()) + saved.Size());
    Feed(
        "JPEG", {file}, [] { return std::make_unique<TJPEGImage>(); }, 1704);
}

}  // namespace loaders_random_test
