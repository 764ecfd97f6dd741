// Reading a repository definition file: the optional compression layer, the optional signature
// and the XML document (through the system's MSXML DOM).
#pragma once

#include "network/repository/repositorydefinitioninterfaces.h"
#include "runtime/streams/stream.h"

#include <cstdint>
#include <string>

// What a definition file may hold, and what its compression layer may inflate to: a larger file
// is refused before it is read, a larger content before it is parsed.
constexpr int64_t kMaxDefinitionSize = 16 * 1024 * 1024;

// The content of a definition file, read from the stream's start: a file that starts with the
// compression header is inflated, any other is the content as it stands. False (content of no
// use) for a file or a content larger than kMaxDefinitionSize and for a compression layer that
// does not inflate. Never raises.
bool ReadDefinitionContent(rt::TStream& file, rt::TMemoryStream& content);

// Reads the definition file: its content as ReadDefinitionContent reads it. With verify, the
// content must carry a valid signature made with the private half of publicKey (a CryptoAPI
// public-key blob) over the XML that follows it; without, a signed definition's XML is still
// found past its signature (as ReadDefinitionUnchecked finds it), else the content is the XML
// as a whole. The document is checked (UTF-8 or UTF-16, no
// document type) and parsed from the same bytes in memory. S_OK with the definition, or E_FAIL
// with the reasons added to the context (when one is given). Never raises; the input file is left
// as it was and no temporary file is made.
HRESULT LoadFileRepositoryDefinition(const std::wstring& fileName, IDefinitionContext* context,
                                     bool verify, rt::ComPtr<IFileRepositoryDefinition>& definition,
                                     const std::string& publicKey);

// The same without messages; no definition when the file is missing or cannot be read.
void LoadDefinitionFile(const std::wstring& fileName, bool verify, const std::string& publicKey,
                        rt::ComPtr<IFileRepositoryDefinition>& definition);

// The definition a version folder keeps, read from the open file without checking a signature:
// for removing the folder's files by the names it lists, which reading checks (names inside the
// folder). Its content as ReadDefinitionContent reads it, then read past a signature when it has
// the signed layout, else as it stands. No definition when neither reads; never raises.
void ReadDefinitionUnchecked(rt::TStream& file, rt::ComPtr<IFileRepositoryDefinition>& definition);
