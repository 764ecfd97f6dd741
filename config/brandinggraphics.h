// Pictures and icons named by the branding, loaded out of a sub-storage of the branding package in
// the first form that is present: an XML picture (".xgr"), PNG, BMP, ICO.
//
// The XML picture and the toolkit's bitmap belong to the UI toolkit, which sits above this layer.
// The toolkit hands its picture kinds in through IBrandingGraphicKinds (ui::
// RegisterBrandingGraphicKinds). Until it has, ".xgr" files yield nothing, a PNG is loaded as
// the framework's PNG picture and a BMP as the framework's bitmap.
#pragma once

#include "forms/drawing/graphic.h"
#include "forms/drawing/icon.h"
#include "forms/drawing/png.h"
#include "runtime/streams/stream.h"

#include <objidl.h>

#include <memory>
#include <string>

// Holds the sub-storage an XML picture came from: images it names come from the same place.
class TXMLGraphicBrandingExternalDataLoader {
public:
    explicit TXMLGraphicBrandingExternalDataLoader(std::string subStoragePath)
        : SubStoragePath(std::move(subStoragePath))
    {
    }
    // The image of that name from the sub-storage (LoadBrandingGraphic); null when absent.
    std::unique_ptr<forms::TGraphic> LoadImage(const std::string& name) const;

    const std::string SubStoragePath;
};

// The picture kinds branding graphics are loaded into.
class IBrandingGraphicKinds {
public:
    virtual ~IBrandingGraphicKinds() = default;
    // An XML picture read from stream; each image it names is asked from loader and owned by
    // the picture. A malformed file raises rt::EInvalidGraphic (or a descendant).
    virtual std::unique_ptr<forms::TGraphic> LoadXMLPicture(
        rt::TStream& stream, const TXMLGraphicBrandingExternalDataLoader& loader) = 0;
    // A bitmap with the PNG's pixels and alpha.
    virtual std::unique_ptr<forms::TGraphic> BitmapFromPng(forms::TPNGObject& png) = 0;
    // An empty bitmap that reads BMP files.
    virtual std::unique_ptr<forms::TGraphic> NewBitmap() = 0;
};

// Registers the kinds (not owned; they must live as long as the process uses them); null
// returns to the framework's kinds. Returns the previous registration.
IBrandingGraphicKinds* SetBrandingGraphicKinds(IBrandingGraphicKinds* kinds);

// The graphic from the running build's branding sub-storage; null when the sub-storage or every
// form is missing. The caller owns the result.
std::unique_ptr<forms::TGraphic> LoadBrandingGraphic(const std::string& subStoragePath,
                                                     const std::string& name);
// The first form of name present in storage: each form is tried only when name has no extension
// or has that one (ignoring case). A form that is not a valid picture is skipped; other errors
// reach the caller. subStoragePath is where the images of an XML picture are looked up.
std::unique_ptr<forms::TGraphic> LoadGraphicFromStorage(const std::string& name, IStorage* storage,
                                                        const std::string& subStoragePath);
// Reads the branding file (translated as every branding file) into icon. False when it cannot
// be read or is not a valid icon.
bool LoadBrandingIcon(const std::string& subStoragePath, const std::string& fileName,
                      forms::TIcon& icon);
// The named stream of storage copied whole into target (from position 0). False when it cannot
// be opened or read.
bool ReadStorageStream(IStorage* storage, const std::string& streamName,
                       rt::TMemoryStream& target);
