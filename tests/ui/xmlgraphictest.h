// Helpers of the XML picture tests: loading a document from text, drawing it on a surface,
// finding a layer, and an external-data handler that counts requests and serves solid bitmaps
// and texts by name.
#pragma once

#include "forms/drawing/bitmap.h"
#include "runtime/com/comguard.h"
#include "runtime/streams/streams.h"
#include "tests/surface.h"
#include "ui/xmlpictures/xmlgraphic.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

// The picture's layer of the id, of the given class; raises when there is none.
template <typename T> T& Layer(TXMLGraphic& picture, const std::string& id)
{
    auto* layer = dynamic_cast<T*>(picture.FindLayerByID(id));
    if (!layer)
        throw std::runtime_error("no layer " + id);
    return *layer;
}

inline void DrawInto(TXMLGraphic& picture, TSurface& surface, const forms::TRect& rect)
{
    forms::TCanvas canvas(surface.DC());
    picture.Draw(canvas, rect);
}

inline void LoadPicture(TXMLGraphic& picture, const std::string& xml)
{
    rt::TStringStream stream(xml);
    picture.LoadFromStream(stream);
}

// "<XML><XMLGraphic ...>body</XMLGraphic></XML>"
inline std::string Document(const std::string& body, const std::string& attributes = {})
{
    return "<XML><XMLGraphic" + (attributes.empty() ? "" : " " + attributes) + ">" + body +
           "</XMLGraphic></XML>";
}

class TTestDataHandler {
public:
    struct TImage {
        int Width;
        int Height;
        forms::TColor Color;
    };

    // Installs itself as the picture's handler.
    void Attach(TXMLGraphic& picture)
    {
        picture.OnExternalData = [this](TXMLGraphic&, TXMLGraphicExternalData& request) {
            if (auto* image = dynamic_cast<TXMLGraphicImageExternalData*>(&request)) {
                ++ImageRequests;
                const auto found = Images.find(image->Name);
                if (found != Images.end()) {
                    auto* bitmap = new forms::TBitmap(found->second.Width, found->second.Height,
                                                      forms::pf24bit);
                    bitmap->Canvas().Brush().SetColor(found->second.Color);
                    bitmap->Canvas().FillRect(
                        forms::Rect(0, 0, found->second.Width, found->second.Height));
                    image->SetGraphic(bitmap, true);
                }
            } else if (auto* text = dynamic_cast<TXMLGraphicTextExternalData*>(&request)) {
                ++TextRequests;
                const auto found = Texts.find(text->Name);
                if (found != Texts.end())
                    text->Text = found->second;
            }
        };
    }

    std::map<std::string, TImage> Images;
    std::map<std::string, std::string> Texts;
    int ImageRequests = 0;
    int TextRequests = 0;
};

// Every XML picture test runs inside a COM apartment.
class XMLGraphicTest : public ::testing::Test {
protected:
    rt::TComInitGuard com_;
};
