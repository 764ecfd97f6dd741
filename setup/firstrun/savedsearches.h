// The user's saved searches as the desktop-search application keeps them: the binary value
// "SavedSearches" of the user configuration, one search a line (name, category and values
// separated by ";", each with "%" and ";" escaped). A branding can ship default searches
// (Data\DefaultSavedSearches.ini); the setup adds each of them once, remembering the ones it added
// in "RegisteredSavedSearches", so a default the user deleted does not come back.
#pragma once

#include "foundation/encoders/escapers.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <memory>
#include <string>
#include <vector>

namespace setup {

// "%" and ";" become "%25" and "%3b"; nothing else changes.
class TEscapeStringSavedSearchSafe : public TEscapeString {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// "%25" and "%3b" (either letter case) become "%" and ";"; any other "%" stays as it is.
class TUnEscapeStringSavedSearchSafe : public TEscapeString {
protected:
    void EscapeChar(const uint8_t* input, int32_t remaining, int32_t& consumed,
                    int32_t& outputLength, const uint8_t*& output) override;
};

// One saved search, its fields held escaped.
class TSavedSearch {
public:
    static TSavedSearch Create(const std::string& Name, const std::string& Category,
                               const std::string& Values);
    // The stored line: every ";" separates, the first three fields are taken as they stand. A
    // line with fewer fields reads the missing ones as empty and is stored back unchanged.
    static TSavedSearch CreateFromLine(const std::string& Line);

    std::string GetName() const;
    std::string GetCategory() const;
    std::string GetValues() const;
    std::string GetLine() const;

private:
    std::string name_;
    std::string category_;
    std::string values_;
    // The line as read when it had fewer than three fields.
    std::string shortLine_;
    bool short_ = false;
};

class TSavedSearches {
public:
    void Add(const std::string& Name, const std::string& Category, const std::string& Values);
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    const TSavedSearch& Items(int32_t Index) const { return items_.at(static_cast<size_t>(Index)); }
    void Clear() { items_.clear(); }

    // One search per line of the stream's text, appended.
    void LoadFromStream(rt::TStream& Stream);
    // The lines of every search in list order, each ended by CR LF.
    void SaveToStream(rt::TStream& Stream) const;

private:
    std::vector<TSavedSearch> items_;
};

class TSavedSearchManager {
public:
    TSavedSearches& Searches() { return searches_; }

    // Replaces the list with the stored value; a missing value gives an empty list.
    void Load();
    void Save();
    // Adds every section of the default file (an ini text) that is not present yet: one the setup
    // added before (unless Force) or one equal to an existing search (name, category and values,
    // letter case ignored). Remembers the added sections, then saves.
    void ImportDefaults(const rt::TStrings& Lines, bool Force);

private:
    TSavedSearches searches_;
};

// The process-wide manager, created and loaded on first use; safe from any thread, but its list
// is meant for one thread at a time (the post-setup job, or a page).
TSavedSearchManager& GetSavedSearchManager();
// The end of the program: saves the manager, when one was made, and frees it. Run it while the
// configuration is still there; the next GetSavedSearchManager loads afresh.
void FinishSavedSearchManager(bool SaveFirst = true);

// Adds the branding's default saved searches. Unless NoConfirmation the user is asked first; False
// when the user declines or the branding has no default file.
bool RegisterDefaultSavedSearches(bool NoConfirmation, bool Force);

} // namespace setup
