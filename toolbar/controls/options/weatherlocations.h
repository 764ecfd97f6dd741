// The places a weather-location frame offers, from a locations document:
//   <WEATHERLOCATIONS><COUNTRY NAME="..."><CITY NAME="..." ZIP="..."/>...</COUNTRY>...
// Element and attribute names match in any case; other nodes are ignored; a missing attribute
// leaves its text empty. Countries and cities keep document order.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace toolbarcontrols {

struct TWeatherCity {
    std::wstring Name;
    // The ZIP attribute: what the weather value stores.
    std::wstring Code;
};

struct TWeatherCountry {
    std::wstring Name;
    std::vector<std::unique_ptr<TWeatherCity>> Cities;
};

struct TWeatherLocations {
    std::vector<std::unique_ptr<TWeatherCountry>> Countries;
};

// Parses the document's bytes (through a temporary file, deleted afterwards) as a definition
// document with "ProhibitDTD" asked for. A document that does not parse is traced ("Error at
// line %d, char %d: %s", level 1), one that has a document type once loaded too ("A document
// type declaration is not allowed."); either gives an empty list. Raises rt::Exception when the
// parser cannot bound nesting (NewDefinitionXmlDocument).
std::unique_ptr<TWeatherLocations> ParseWeatherLocations(const std::string& document);

} // namespace toolbarcontrols
