// Variables written as %NAME% in texts of forms (APPNAME: the product's short name), expanded
// when the texts are read.
#pragma once

#include <string>
#include <vector>

class TQPXComponentVars {
public:
    // Replaces a known name's value, else adds the pair. Names are without percent signs and
    // compared ignoring case.
    void SetValue(const std::string& name, const std::string& value);
    bool GetValue(const std::string& name, std::string& value) const;
    // Forgets the name and its value; false when it is not known.
    bool RemoveValue(const std::string& name);
    bool GetValueW(const std::wstring& name, std::wstring& value) const;
    // Known %NAME%s replaced; unknown ones and "%%" stay as written.
    std::string ExpandVars(const std::string& text) const;
    std::wstring ExpandVarsW(const std::wstring& text) const;

private:
    int IndexOf(const std::string& name) const;
    // Sorted by name (ignoring case); each entry points into the unsorted values.
    std::vector<std::pair<std::string, size_t>> names_;
    std::vector<std::string> values_;
};

TQPXComponentVars& GetComponentVars();
