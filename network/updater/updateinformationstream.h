// The update-information XML: a component catalogue ("components" blocks of "component"
// elements) and application builds ("softwareupdates" blocks of "software" elements), read
// part by part with the pull parser and written as the catalogue form.
#pragma once

#include "network/updater/softwarecomponentlist.h"
#include "runtime/streams/stream.h"

#include <string>

class TUpdateInformationAbstract {
public:
    virtual ~TUpdateInformationAbstract() = default;
    virtual void Load(TSoftwareComponentList& list) = 0;
    virtual void Save(TSoftwareComponentList& list, bool includeNotShared) = 0;
};

class TUpdateInformationStream : public TUpdateInformationAbstract {
public:
    // The stream is not owned; the language picks language-dependent texts (and items, with
    // the filter on).
    TUpdateInformationStream(rt::TStream& stream, std::string language)
        : stream_(&stream), language_(std::move(language))
    {
    }

    // Empties the list and reads the whole stream. The items before a fault in the text are
    // kept; a document type definition is such a fault, and no entity but the predefined five
    // and character references is replaced.
    void Load(TSoftwareComponentList& list) override;
    // Replaces the stream's content by the catalogue form of the selected items, or by nothing
    // when no item is selected. Values are escaped for XML.
    void Save(TSoftwareComponentList& list, bool includeNotShared) override;

    bool LanguageFilter = false;
    const std::string& Language() const { return language_; }

protected:
    // For descendants that set the stream once they made it.
    explicit TUpdateInformationStream(std::string language)
        : stream_(nullptr), language_(std::move(language))
    {
    }
    void SetStream(rt::TStream& stream) { stream_ = &stream; }

private:
    rt::TStream* stream_;
    std::string language_;
};

// The text with &, <, > and " replaced by their XML entities, and tab, CR and LF by character
// references (so that they survive attribute-value normalisation).
std::string EscapeXmlValue(const std::string& text);
