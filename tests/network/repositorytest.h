// Shared pieces of the repository tests: a fresh folder per test, a signing key made for the
// test run, the compression layer, and definition documents built from a table of files.
#pragma once

#include "network/repository/md5digest.h"
#include "runtime/com/com.h"
#include "runtime/text/sysutils.h"
#include "tests/support.h"

#include <windows.h>

#include <wincrypt.h>
#include <zlib.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

inline std::wstring W(const std::string& text)
{
    return rt::AnsiToWide(text);
}

// A new empty folder below the temporary folder (or another), removed with everything in it
// afterwards.
class TTestFolder {
public:
    // Below base (with its trailing backslash) when one is given.
    explicit TTestFolder(const std::string& base = {})
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        path_ = (base.empty() ? std::string(temp) : base) + "repotest-" +
                rt::GUIDToString(rt::CreateGUID()) + "\\";
        CreateDirectoryA(path_.c_str(), nullptr);
    }
    // By wide names: tests make folders whose names hold letters the code page lacks.
    ~TTestFolder() { RemoveTreeWide(W(path_.substr(0, path_.size() - 1))); }
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    // With a trailing backslash.
    const std::string& Path() const { return path_; }
    std::wstring WPath() const { return W(path_); }

private:
    static void RemoveTreeWide(const std::wstring& folder)
    {
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..")
                    continue;
                const std::wstring path = folder + L"\\" + name;
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
                    !(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    RemoveTreeWide(path);
                else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    RemoveDirectoryW(path.c_str());
                else
                    DeleteFileW(path.c_str());
            } while (FindNextFileW(find, &found));
            FindClose(find);
        }
        RemoveDirectoryW(folder.c_str());
    }

    std::string path_;
};

// The process's temporary folder (TMP and TEMP) is the given one, named by its wide name,
// while this lives.
class TTemporaryFolderOverride {
public:
    explicit TTemporaryFolderOverride(const std::wstring& folder)
    {
        for (const wchar_t* name : {L"TMP", L"TEMP"}) {
            std::wstring value(32768, L'\0');
            const DWORD length =
                GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
            value.resize(length < value.size() ? length : 0);
            saved_.emplace_back(name, length > 0 ? std::optional<std::wstring>(value)
                                                 : std::nullopt);
            SetEnvironmentVariableW(name, folder.c_str());
        }
    }
    ~TTemporaryFolderOverride()
    {
        for (const auto& [name, value] : saved_)
            SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
    }
    TTemporaryFolderOverride(const TTemporaryFolderOverride&) = delete;
    TTemporaryFolderOverride& operator=(const TTemporaryFolderOverride&) = delete;

private:
    std::vector<std::pair<const wchar_t*, std::optional<std::wstring>>> saved_;
};

// The temporary copies (*.tmp) left in the folder.
inline int TemporaryCopiesIn(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((folder + L"*.tmp").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return 0;
    int count = 1;
    while (FindNextFileW(find, &found))
        ++count;
    FindClose(find);
    return count;
}

// Writes the bytes to the file, creating its folders. They are made only when the file cannot be
// created without them: each attempt is a round trip through Wine's server, and the randomized
// tests write one file thousands of times.
inline void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND) {
        for (size_t slash = path.find('\\', 3); slash != std::string::npos;
             slash = path.find('\\', slash + 1))
            CreateDirectoryA(path.substr(0, slash).c_str(), nullptr);
        file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// "ZS" 0x01 0x00 and the zlib stream of the content.
inline std::string Compress(const std::string& content)
{
    uLongf size = compressBound(static_cast<uLong>(content.size()));
    std::string packed(size, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
              reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size()),
              9);
    packed.resize(size);
    return std::string("ZS\x01\x00", 4) + packed;
}

// An RSA signing key made for the test run in its own key container (deleted afterwards); it
// signs hashes of one algorithm (SHA-1 for repository files).
class TTestSigner {
public:
    explicit TTestSigner(ALG_ID hashAlgorithm = CALG_SHA1) : hashAlgorithm_(hashAlgorithm)
    {
        container_ = W(rt::GUIDToString(rt::CreateGUID()));
        CryptAcquireContextW(&provider_, container_.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                             CRYPT_NEWKEYSET);
        CryptGenKey(provider_, AT_SIGNATURE, (1024u << 16) | CRYPT_EXPORTABLE, &key_);
        ExportPublicKey();
    }
    // A signer over a key pair given as a CryptoAPI PRIVATEKEYBLOB (the samples' key pair).
    explicit TTestSigner(const std::string& privateKeyBlob, ALG_ID hashAlgorithm = CALG_SHA1)
        : hashAlgorithm_(hashAlgorithm)
    {
        container_ = W(rt::GUIDToString(rt::CreateGUID()));
        CryptAcquireContextW(&provider_, container_.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                             CRYPT_NEWKEYSET);
        CryptImportKey(provider_, reinterpret_cast<const BYTE*>(privateKeyBlob.data()),
                       static_cast<DWORD>(privateKeyBlob.size()), 0, CRYPT_EXPORTABLE, &key_);
        ExportPublicKey();
    }
    ~TTestSigner()
    {
        CryptDestroyKey(key_);
        CryptReleaseContext(provider_, 0);
        HCRYPTPROV removed = 0;
        CryptAcquireContextW(&removed, container_.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                             CRYPT_DELETEKEYSET);
    }
    TTestSigner(const TTestSigner&) = delete;
    TTestSigner& operator=(const TTestSigner&) = delete;

    const std::string& PublicKey() const { return publicKey_; }

    // The signature of the payload's hash.
    std::string Signature(const std::string& payload) const
    {
        HCRYPTHASH hash = 0;
        CryptCreateHash(provider_, hashAlgorithm_, 0, 0, &hash);
        CryptHashData(hash, reinterpret_cast<const BYTE*>(payload.data()),
                      static_cast<DWORD>(payload.size()), 0);
        DWORD size = 0;
        CryptSignHashW(hash, AT_SIGNATURE, nullptr, 0, nullptr, &size);
        std::string signature(size, '\0');
        CryptSignHashW(hash, AT_SIGNATURE, nullptr, 0, reinterpret_cast<BYTE*>(signature.data()),
                       &size);
        CryptDestroyHash(hash);
        signature.resize(size);
        return signature;
    }

    // The signed layout of repository files: [length][signature][payload].
    std::string Sign(const std::string& payload) const
    {
        const std::string signature = Signature(payload);
        const uint32_t length = static_cast<uint32_t>(signature.size());
        return std::string(reinterpret_cast<const char*>(&length), 4) + signature + payload;
    }

    // One key for the whole program: making RSA keys is slow.
    static const TTestSigner& Shared()
    {
        static TTestSigner signer;
        return signer;
    }

private:
    void ExportPublicKey()
    {
        DWORD size = 0;
        CryptExportKey(key_, 0, PUBLICKEYBLOB, 0, nullptr, &size);
        publicKey_.resize(size);
        CryptExportKey(key_, 0, PUBLICKEYBLOB, 0, reinterpret_cast<BYTE*>(publicKey_.data()),
                       &size);
        publicKey_.resize(size);
    }

    ALG_ID hashAlgorithm_;
    std::wstring container_;
    HCRYPTPROV provider_ = 0;
    HCRYPTKEY key_ = 0;
    std::string publicKey_;
};

// The MD5 element's text for content: Base64 of the 32 hexadecimal digits.
inline std::string MD5Element(const std::string& content)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string hex = MD5ToHex(MD5OfBuffer(content.data(), content.size()));
    std::string text;
    for (size_t i = 0; i < hex.size(); i += 3) {
        uint32_t chunk = uint32_t(uint8_t(hex[i])) << 16;
        size_t n = std::min<size_t>(3, hex.size() - i);
        if (n > 1)
            chunk |= uint32_t(uint8_t(hex[i + 1])) << 8;
        if (n > 2)
            chunk |= uint8_t(hex[i + 2]);
        text += kAlphabet[(chunk >> 18) & 63];
        text += kAlphabet[(chunk >> 12) & 63];
        text += n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        text += n > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return text;
}

struct TTestFile {
    std::string name;
    std::string url;
    int version = 1;
    std::string content; // the digest is made from it
    bool optional = false;
};

inline std::string DefinitionXml(int version, const std::vector<TTestFile>& files,
                                 const std::string& url = {})
{
    std::string xml = "<?xml version=\"1.0\"?>\r\n<FileRepositoryDefinition>\r\n";
    xml += "  <Version>" + std::to_string(version) + "</Version>\r\n";
    if (!url.empty())
        xml += "  <URL>" + url + "</URL>\r\n";
    for (const TTestFile& f : files) {
        xml += "  <File><Name>" + f.name + "</Name><URL>" + f.url + "</URL><Version>" +
               std::to_string(f.version) + "</Version><MD5>" + MD5Element(f.content) + "</MD5>";
        if (f.optional)
            xml += "<Optional/>";
        xml += "</File>\r\n";
    }
    return xml + "</FileRepositoryDefinition>\r\n";
}

// The document padded to size bytes with comments, each short enough for the parser to take.
inline std::string PaddedXml(const std::string& xml, size_t size)
{
    std::string padded = xml;
    padded.reserve(size);
    while (padded.size() < size) {
        const size_t chunk = std::min<size_t>(size - padded.size(), 1 << 20);
        if (chunk < 7) {
            padded.append(chunk, ' ');
            break;
        }
        padded += "<!--" + std::string(chunk - 7, 'x') + "-->";
    }
    return padded;
}

// Writes a complete version folder: the definition (signed) and every file that is not
// optional.
inline void WriteVersion(const std::string& folder, int version,
                         const std::vector<TTestFile>& files, bool sign = true,
                         const std::string& definitionName = "repository.def",
                         const TTestSigner* signer = nullptr)
{
    const std::string xml = DefinitionXml(version, files);
    const TTestSigner& key = signer != nullptr ? *signer : TTestSigner::Shared();
    WriteBytes(folder + definitionName, sign ? key.Sign(xml) : xml);
    for (const TTestFile& f : files)
        if (!f.optional)
            WriteBytes(folder + f.name, f.content);
}

// Reads a whole COM stream.
inline std::string ReadStream(IStream* stream)
{
    std::string bytes;
    char buffer[4096];
    ULONG read = 0;
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
        bytes.append(buffer, read);
    return bytes;
}
