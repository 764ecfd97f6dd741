// The user configuration of the product's 1.x versions, read for the settings import: the legacy
// user section over the key the global value LegacyRegistryKey names below HKEY_CURRENT_USER,
// and the reader of the binary values in which 1.x kept its mail folder filters.
#pragma once

#include "config/configsection.h"
#include "runtime/lists/stringlist.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#define MVR1X_USER_CONFIG_PROPS(P)                                                                 \
    P(Integer, LastVersionRun, 0, 0)                                                               \
    P(Integer, IndexFilesMyDesktop, 1, 15)                                                         \
    P(Integer, IndexFilesMyDocuments, 2, 15)                                                       \
    P(Integer, IndexFilesMyMusic, 3, 7)                                                            \
    P(Integer, IndexFilesMyPictures, 4, 7)                                                         \
    P(Integer, IndexFilesMyVideos, 5, 7)                                                           \
    P(String, IndexByRefFileExtList, 6)                                                            \
    P(String, IndexAsTextFileExtList, 7)                                                           \
    P(String, AudioFileExtensionList, 8)                                                           \
    P(String, ImageFileExtensionList, 9)                                                           \
    P(String, VideoFileExtensionList, 10)                                                          \
    P(Boolean, IndexContactsOutlook, 11, true)                                                     \
    P(Boolean, IndexContactsOutlookExpress, 12, true)                                              \
    P(Boolean, IndexContactsThunderbird, 13, true)                                                 \
    P(Boolean, IndexFavoritesIE, 14, true)                                                         \
    P(Boolean, IndexFavoritesNetscape, 15, false)                                                  \
    P(Boolean, IndexFavoritesMozilla, 16, false)                                                   \
    P(Boolean, IndexFavoritesFirefox, 17, false)                                                   \
    P(Boolean, IndexHistoryIE, 18, false)                                                          \
    P(Boolean, IndexHistoryMozilla, 19, false)                                                     \
    P(Boolean, IndexHistoryFirefox, 20, false)                                                     \
    P(Boolean, IndexHistoryNetscape, 21, false)

// The 1.x user settings the import reads.
class TAppConfigUserConfigSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    MVR1X_USER_CONFIG_PROPS(RT_PROP_ACCESSORS)
};

// Two comma lists stored one after the other as component-stream strings: a type byte, then
// 6: a length byte and 8-bit text; 12: a 32-bit length and 8-bit text; 18: a 32-bit character
// count and UTF-16 text; 20: a 32-bit byte count and UTF-8 text. The read stops at the end of the
// data, at a type it does not know and at a length that runs past the data, keeping what it read
// before.
void ReadLegacyStringLists(const std::vector<uint8_t>& Data, rt::TStrings& Include,
                           rt::TStrings& Exclude);

// The legacy user section over HKEY_CURRENT_USER\LegacyKey, read through the thread-safe storage
// over the resource override over the registry; nothing is created.
class TMVR1XConfig {
public:
    explicit TMVR1XConfig(const std::string& LegacyKey);

    TAppConfigUserConfigSection& UserConfig() const { return *userConfig_; }
    // A missing or empty binary value gives two empty lists.
    void ReadStringLists(const std::string& ValueName, rt::TStrings& Include,
                         rt::TStrings& Exclude) const;
    // The lines of a binary value whose bytes are their text, or of a text value; none when the
    // value is missing.
    void ReadLines(const std::string& ValueName, rt::TStrings& Lines) const;

private:
    std::unique_ptr<TAppConfigUserConfigSection> userConfig_;
};
