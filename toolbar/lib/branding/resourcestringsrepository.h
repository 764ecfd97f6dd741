// The texts of the toolbar's own dialogs (options, preference frames, the custom-button editor,
// the popup-blocker button's messages, the About box's version line): one process-wide object
// reads "Config\ApplicationResourcestrings.ini" from the toolbar's live-content repository once;
// every key has a built-in English default. The repository is never written.
#pragma once

#include "config/configsection.h"
#include "network/repository/livecontentengineinterface.h"
#include "runtime/com/com.h"

#include <functional>
#include <memory>
#include <string>

namespace toolbarlib {

#define APPLICATION_RESOURCESTRINGS_PROPS(P)                                                       \
    P(String, OkButton, 0)                                                                         \
    P(String, CancelButton, 1)                                                                     \
    P(String, PopupBlockerStringPrefGeneral, 2)                                                    \
    P(String, PopupBlockerStringPrefEnable, 3)                                                     \
    P(String, PopupBlockerStringPrefShowCount, 4)                                                  \
    P(String, PopupBlockerStringPrefResetCount, 5)                                                 \
    P(String, PopupBlockerStringPrefAnimate, 6)                                                    \
    P(String, PopupBlockerStringPrefPlaySound, 7)                                                  \
    P(String, PopupBlockerStringPrefChangePointer, 8)                                              \
    P(String, PopupBlockerStringPrefAllowedSites, 9)                                               \
    P(String, PopupBlockerStringPrefAddSite, 10)                                                   \
    P(String, PopupBlockerStringPrefDeleteSite, 11)                                                \
    P(String, PopupBlockerStringPrefCouldNotAddSiteMessage, 12)                                    \
    P(String, PopupBlockerStringPrefPopupCountResetMessage, 13)                                    \
    P(String, PopupBlockerStringPrefDuplicateUrlDetailedExplanation, 14)                           \
    P(String, CustomButtonsStringPrefGroup, 15)                                                    \
    P(String, CustomButtonsStringPrefNameHeader, 16)                                               \
    P(String, CustomButtonsStringPrefURLHeader, 17)                                                \
    P(String, CustomButtonsStringPrefAdd, 18)                                                      \
    P(String, CustomButtonsStringPrefRemove, 19)                                                   \
    P(String, CustomButtonsStringPrefModify, 20)                                                   \
    P(String, CustomButtonsStringPrefMoveUp, 21)                                                   \
    P(String, CustomButtonsStringPrefMoveDown, 22)                                                 \
    P(String, CustomButtonsStringPrefAddFormNameLabel, 23)                                         \
    P(String, CustomButtonsStringPrefAddFormLinkLabel, 24)                                         \
    P(String, CustomButtonsStringPrefDeleteButtonConfirmation, 25)                                 \
    P(String, CustomButtonsStringPrefDeleteButtonsConfirmation, 26)                                \
    P(String, CustomButtonsStringPrefMaxButtonsReachedMessage, 27)                                 \
    P(String, CustomButtonsStringPrefAddPopupCaption, 28)                                          \
    P(String, CustomButtonsStringPrefModifyPopupCaption, 29)                                       \
    P(String, CustomButtonsStringPrefConfirmationTitle, 30)                                        \
    P(String, VersionResourceString, 31)                                                           \
    P(String, VersionHintResourceString, 32)                                                       \
    P(String, OptionFormCaption, 33)

// Section "ApplicationResourcestrings" over the repository's file: a key's text is the file's
// value of that name (an empty one included), else its default.
class TApplicationResourcestringsSection : public TBaseConfigSection {
    RT_PUBLISHED
public:
    static constexpr int KeyCount = 34;
    static constexpr const char* SectionName = "ApplicationResourcestrings";
    // The built-in text of the key with that index.
    static const std::string& DefaultText(int index);

    using TBaseConfigSection::TBaseConfigSection;
    APPLICATION_RESOURCESTRINGS_PROPS(RT_PROP_ACCESSORS)

protected:
    void InitDefaults() override;
};

class TResourcestringsRepositoryObject {
public:
    // Opens the repository named by the toolbar's branding, reads the file's section and lets
    // the repository go again; a repository or file that is not there leaves no section.
    TResourcestringsRepositoryObject();

    // Null when the file could not be read.
    TApplicationResourcestringsSection* Section() const { return section_.get(); }
    // The text of the key with that index: the file's, else the default (also without a file).
    std::string Text(int index) const;

private:
    std::unique_ptr<TApplicationResourcestringsSection> section_;
};

// The process-wide object, made on first use under a lock. A caller that holds it keeps it
// after ReleaseResourcestringsRepository, which the library's shutdown calls.
std::shared_ptr<TResourcestringsRepositoryObject> GetResourcestringsRepository();
void ReleaseResourcestringsRepository();
// Makes the creation lock (it is also made on first use).
void InitResourcestringsLock();

// Makes the live-content engine the repository object reads through; tests hand in their own
// (an empty function restores the real engine). Returns the previous one.
using TLiveContentEngineFactory = std::function<rt::ComPtr<ILiveContentEngine>()>;
// The engine the texts are read through when no factory is set: the local copy only, without
// signature or digest checks.
rt::ComPtr<ILiveContentEngine> NewResourcestringsEngine();
TLiveContentEngineFactory SetLiveContentEngineFactoryOverride(TLiveContentEngineFactory factory);

} // namespace toolbarlib
