// The sample brand's toolbar content (samples/livecontent: definitions, application settings,
// pictures) signed into a content repository with the samples' key pair, as the sample branding's
// Keys\ContentRepository.key expects it.
#pragma once

#include "tests/network/repositorytest.h"
#include "tests/support.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace samplecontent {

inline std::string SourceFolder(const std::string& relative)
{
    return std::string(NEXORA_SOURCE_DIR) + "\\" + relative;
}

// The samples' public key (CryptoAPI PUBLICKEYBLOB), as the branding carries it.
inline std::string SamplePublicKey()
{
    return ReadAll(SourceFolder("samples\\keys\\ContentRepository.key"));
}

inline const TTestSigner& SampleSigner()
{
    static const TTestSigner signer(
        ReadAll(SourceFolder("samples\\keys\\ContentRepositoryPrivate.key")));
    return signer;
}

// The files below the folder, with their names relative to it ("Config\ToolbarConfig.xml").
inline void CollectFiles(const std::string& folder, const std::string& prefix,
                         std::vector<TTestFile>& files)
{
    ForEachFolderEntry(folder, [&](const std::string& name, bool isFolder) {
        if (isFolder) {
            CollectFiles(folder + "\\" + name, prefix + name + "\\", files);
            return;
        }
        std::string url = "http://127.0.0.1:8080/livecontent/" + prefix + name;
        std::replace(url.begin(), url.end(), '\\', '/');
        files.push_back({prefix + name, url, 1, ReadAll(folder + "\\" + name)});
    });
}

// Writes version 1 of the sample content into repositoryFolder (the folder the branding's
// FileRepositoryBaseFolder names; a trailing backslash is added when missing). The files
// written, by repository name.
inline std::vector<TTestFile> WriteSampleRepository(std::string repositoryFolder)
{
    if (repositoryFolder.empty() || repositoryFolder.back() != '\\')
        repositoryFolder += '\\';
    std::vector<TTestFile> files;
    CollectFiles(SourceFolder("samples\\livecontent"), "", files);
    WriteVersion(repositoryFolder + "1\\", 1, files, true, "VersionDefinition.xml",
                 &SampleSigner());
    return files;
}

} // namespace samplecontent
