// The texts of the branding package: the translation block that any branding file may start
// with, and the text tables (ResourceStrings.txt, FirefoxConnectorStrings.txt).
//
// Translation block: a file that starts with "[TRANSLATION]" CR LF (any letter case) carries
// name=value lines up to the line "[/TRANSLATION]"; lines starting with "//" are comments. The
// content after that line is the file, with every occurrence of each name replaced by its value
// (case-sensitive; line by line, each applied to the result of the previous ones). A line whose
// result would pass kMaxTranslatedSize bytes raises EBrandingTranslationError: a few lines like
// "a=aa" would otherwise double the text with each line.
//
// Text table: UTF-16 lines (little-endian unless a byte-order mark says otherwise) of the form
// name="value". In values "\\" stands for a backslash, "\n" for LF and "\r" for CR; any other
// backslash stays as it is.
#pragma once

#include "foundation/lists/stringmaps.h"
#include "runtime/core/exceptions.h"
#include "runtime/streams/stream.h"

#include <functional>
#include <string>

class EBrandingTranslationError : public rt::Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "EBrandingTranslationError"; }
};

// The most a translated branding file may hold; the package's files are a few kilobytes.
inline constexpr size_t kMaxTranslatedSize = 16 * 1024 * 1024;

// The opening line of a translation block, compared ignoring case.
inline constexpr char kTranslationBlockStart[] = "[TRANSLATION]\r\n";
inline constexpr char kTranslationBlockEnd[] = "[/TRANSLATION]\r\n";

// Whether the first bytes of a file open a translation block (the file must be longer than the
// opening line).
bool StartsTranslationBlock(const std::string& content);
// The content of a file that starts a translation block, translated.
std::string ApplyTranslationBlock(const std::string& content);

// The escapes of a text-table value resolved in one pass from the left.
std::string UnescapeBrandingText(const std::string& text);

// Adds the entries of a text table held in stream to map, each value unescaped and passed
// through expand. An entry whose name is in the map already keeps its first value: the repeat is
// written to the debugger output, naming tableName, and the remaining lines still load.
void LoadBrandingTextTable(rt::TStream& stream, TQPXWideStringValueMap& map,
                           const std::function<std::wstring(const std::wstring&)>& expand,
                           const std::string& tableName);
