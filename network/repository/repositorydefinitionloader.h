// Reading a repository definition file: the optional compression layer, the optional signature
// and the XML document (through the system's MSXML DOM).
#pragma once

#include "network/repository/repositorydefinitioninterfaces.h"

#include <cstdint>
#include <string>

// What a compressed definition may inflate to; a larger one is refused before it is parsed.
constexpr int64_t kMaxInflatedDefinitionSize = 16 * 1024 * 1024;

// Reads the definition file: a file that starts with the compression header is inflated first
// (at most kMaxInflatedDefinitionSize), and what it inflates to is the content. With verify, the
// content must carry a valid signature made with the private half of publicKey (a CryptoAPI
// public-key blob) over the XML that follows it. S_OK with the definition, or E_FAIL with the
// reasons added to the context (when one is given). Never raises; the input file is left as it
// was and every temporary file is deleted.
HRESULT LoadFileRepositoryDefinition(const std::wstring& fileName, IDefinitionContext* context,
                                     bool verify, rt::ComPtr<IFileRepositoryDefinition>& definition,
                                     const std::string& publicKey);

// The same without messages; no definition when the file is missing or cannot be read.
void LoadDefinitionFile(const std::wstring& fileName, bool verify, const std::string& publicKey,
                        rt::ComPtr<IFileRepositoryDefinition>& definition);

// The definition a version folder keeps, read without checking its signature: for removing the
// folder's files by the names it lists, which reading it checks (names inside the folder). A
// signed file is read past its signature, any other as it stands; no definition when neither
// reads.
void LoadDefinitionFileUnchecked(const std::wstring& fileName,
                                 rt::ComPtr<IFileRepositoryDefinition>& definition);
