// What an error report says and how it is written. One process-wide report object holds the
// product's identity, a snapshot of the machine taken when it is created, the call stack and
// registers of the error being reported, and the user's saved e-mail address; a generator turns
// it and the user's description into the plain-text report. The layout is an exchange format:
// the same text is shown, saved, written as a silent error-log file and posted to the server.
#pragma once

#include "config/configsection.h"
#include "foundation/system/productversion.h"
#include "runtime/lists/stringlist.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <memory>
#include <string>

// The user's data for reports, under HKCU "SOFTWARE\Veltrane\ErrorReport".
#define BASE_APP_CONFIG_ERROR_REPORT_PROPS(P)                                                      \
    P(String, UserName, 0)                                                                         \
    P(String, UserEmail, 1)

class TBaseAppConfigErrorReport : public TBaseConfigSection {
    RT_PUBLISHED
public:
    using TBaseConfigSection::TBaseConfigSection;
    BASE_APP_CONFIG_ERROR_REPORT_PROPS(RT_PROP_ACCESSORS)
};

class TProductInformation {
public:
    virtual ~TProductInformation() = default;
    std::string Language;
    std::string Build;
    std::string Edition;
    std::string DisplayVersion;
    std::string Version;
    std::string Name;
    std::string InternalName;

protected:
    TProductInformation() = default;
    // Derived constructors call this once their own state exists.
    void Fill();
    virtual void GetProductIdentity(std::string& name, std::string& version,
                                    std::string& language) = 0;
    virtual void GetProductDetails(std::string& displayVersion, std::string& edition,
                                   std::string& internalName, std::string& build);
};

// The identity of one module from its version record (an empty name: the running module).
class TBasicProductInformation : public TProductInformation {
public:
    explicit TBasicProductInformation(const std::string& fileName = {});

protected:
    void GetProductIdentity(std::string& name, std::string& version,
                            std::string& language) override;
    void GetProductDetails(std::string& displayVersion, std::string& edition,
                           std::string& internalName, std::string& build) override;

private:
    std::unique_ptr<TVeltraneVersionInfo> versionInfo_;
};

class TEnvironmentInfo {
public:
    // Takes the snapshot; every read that fails leaves its field empty (0 for numbers).
    TEnvironmentInfo();
    void RefreshMemory();

    double OSVersionNumber = 0;
    double ProcessorSpeed = 0;
    uint32_t PhysicalMemory = 0;
    uint32_t AvailableVirtualMemory = 0;
    uint32_t AvailableMemory = 0;
    std::string BrowserLanguage;
    std::string OSDescription;
    std::string ServicePack;
    std::string OSSuites;
    std::string OSProductType;
    bool IsTabletPC = false;
    bool IsMediaCenter = false;
    std::string Browser;
    std::string BrowserVersion;
    std::string Processor;
    std::string SystemType;
    std::string ScreenResolution;
    std::string FileSystem;
    uint32_t Platform = 0;
    std::string Bios;
    std::string CommCtlVersion;
    std::string MSHTMLVersion;
};

// "%d.%d.%d.%d" of a file's version; empty when it cannot be read.
std::string GetFileVersionText(const std::string& fileName);
// The browser command line's program (quotes removed, up to and including the first ".exe", any
// case) and its version; empty without ".exe" or when the version cannot be read.
std::string GetBrowserVersionText(const std::string& browserCommand);
// The multi-string value's strings joined by ", " (its last two bytes dropped); empty below 3
// bytes.
std::string BiosTextFromMultiString(const std::string& bytes);

class TBaseAppErrorReport {
public:
    TBaseAppErrorReport();
    ~TBaseAppErrorReport();
    TBaseAppErrorReport(const TBaseAppErrorReport&) = delete;
    TBaseAppErrorReport& operator=(const TBaseAppErrorReport&) = delete;

    // Takes ownership of info (null clears); true when info was given.
    bool SetProductInformation(std::unique_ptr<TProductInformation> info);

    bool OwnsProductInformation = true;
    TEnvironmentInfo Environment;
    std::unique_ptr<TProductInformation> ProductInformation;
    rt::TStringList CallStack;
    rt::TStringList Registers;
    std::unique_ptr<TBaseAppConfigErrorReport> Settings;
};

// The process-wide report, created on first use (main thread) and freed by DoneErrorReport.
TBaseAppErrorReport& GetErrorReport();
void DoneErrorReport();

// Copies each given list (null leaves the old one) and refreshes the memory figures.
void SetReportLists(TBaseAppErrorReport& report, const rt::TStrings* callStack,
                    const rt::TStrings* registers);

// Credentials that a text may carry in a web address ("scheme://user:password@host") or in a
// password-like query or form value ("password=...") replaced by "****", so that no report shows
// or sends them.
std::string RemoveCredentials(const std::string& text);

class TBaseAppErrorReportGenerator {
public:
    TBaseAppErrorReportGenerator() = default;

    void Generate(rt::TStrings& lines);
    // Each line followed by CR LF, in the system code page.
    void GenerateToStream(rt::TStream& stream);

    rt::TStringList ErrorLines;
    std::string Email;
    const rt::TStrings* Description = nullptr;
    bool IncludeSystemInformation = false;
    rt::TStringList ExtraLines;
    bool IncludeErrorDetails = false;
};
