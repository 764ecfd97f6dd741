// The Extended MAPI binding's event logger: one object for the process, made at start-up with
// the program's file name, which names the source of what the binding reports.
#pragma once

#include <string>
#include <utility>

class TMapiEventLogger {
public:
    explicit TMapiEventLogger(std::string FileName) : fileName_(std::move(FileName)) {}

    const std::string& FileName() const { return fileName_; }

private:
    std::string fileName_;
};

// Start-up: the logger for the running program's file (its full path). A second call keeps the
// logger there is.
void InitMapiEventLogger();
// Process end: frees it.
void DoneMapiEventLogger();
// Nil before the start-up and after the end.
TMapiEventLogger* MapiEventLogger();
