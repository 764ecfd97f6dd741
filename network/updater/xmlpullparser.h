// A pull parser over 8-bit XML text (the system code page): start tags, empty-element tags and
// end tags with their attributes, one part at a time in document order. Text, comments,
// processing instructions and CDATA sections are passed over; nesting is not checked. A fault
// (a tag or attribute that does not end, a document type definition) ends the parts as the end
// of the text does, so whatever came before it has been read.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum TXmlPartType { xpStartTag, xpEmptyTag, xpEndTag, xpEnd };

class TXmlPullParser {
public:
    using TAttributes = std::vector<std::pair<std::string, std::string>>;

    // The text is not copied: it must outlive the parser.
    explicit TXmlPullParser(std::string_view text) : text_(text) {}

    TXmlPartType Next();
    // The tag's name as written, and its attributes (names as written, values with their
    // references replaced) in the order written.
    const std::string& Name() const { return name_; }
    const TAttributes& Attributes() const { return attributes_; }
    // The parts ended at a fault rather than at the end of the text.
    bool Faulted() const { return faulted_; }

private:
    TXmlPartType Fault();
    bool ReadName(std::string& name);
    void SkipBlanks();
    bool SkipPast(std::string_view end);

    std::string_view text_;
    size_t at_ = 0;
    bool faulted_ = false;
    std::string name_;
    TAttributes attributes_;
};

// An attribute value as it is read: literal tabs and line ends become blanks, the five predefined
// entities and character references become their characters; any other "&" stays as written.
std::string DecodeXmlAttributeValue(std::string_view value);
