// Opens every file of a large repository version with verification on, so that each file's MD5
// digest is computed through the mapped file stream and compared with its definition (MB/s).
// Usage: bench_repository <folder> [megabytes]   (default 200; the version is written first)
#include "network/repository/filerepository.h"
#include "network/repository/md5digest.h"
#include "runtime/com/com.h"
#include "runtime/files/files.h"
#include "runtime/text/sysutils.h"

#include <objbase.h>
#include <wincrypt.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
constexpr int kFileMegabytes = 10;

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Base64(const std::string& text)
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
        size_t n = std::min<size_t>(3, text.size() - i);
        uint32_t chunk = uint32_t(uint8_t(text[i])) << 16;
        if (n > 1)
            chunk |= uint32_t(uint8_t(text[i + 1])) << 8;
        if (n > 2)
            chunk |= uint8_t(text[i + 2]);
        out += kAlphabet[(chunk >> 18) & 63];
        out += kAlphabet[(chunk >> 12) & 63];
        out += n > 1 ? kAlphabet[(chunk >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[chunk & 63] : '=';
    }
    return out;
}

// Signs the payload with a key made for this run; returns the signed file and the public key.
std::string Sign(const std::string& payload, std::string& publicKey)
{
    std::wstring container = rt::AnsiToWide(rt::GUIDToString(rt::CreateGUID()));
    HCRYPTPROV provider = 0;
    HCRYPTKEY key = 0;
    CryptAcquireContextW(&provider, container.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                         CRYPT_NEWKEYSET);
    CryptGenKey(provider, AT_SIGNATURE, (1024u << 16) | CRYPT_EXPORTABLE, &key);
    DWORD size = 0;
    CryptExportKey(key, 0, PUBLICKEYBLOB, 0, nullptr, &size);
    publicKey.resize(size);
    CryptExportKey(key, 0, PUBLICKEYBLOB, 0, reinterpret_cast<BYTE*>(publicKey.data()), &size);
    HCRYPTHASH hash = 0;
    CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash);
    CryptHashData(hash, reinterpret_cast<const BYTE*>(payload.data()),
                  static_cast<DWORD>(payload.size()), 0);
    size = 0;
    CryptSignHashW(hash, AT_SIGNATURE, nullptr, 0, nullptr, &size);
    std::string signature(size, '\0');
    CryptSignHashW(hash, AT_SIGNATURE, nullptr, 0, reinterpret_cast<BYTE*>(signature.data()),
                   &size);
    CryptDestroyHash(hash);
    CryptDestroyKey(key);
    CryptReleaseContext(provider, 0);
    HCRYPTPROV removed = 0;
    CryptAcquireContextW(&removed, container.c_str(), MS_DEF_PROV_W, PROV_RSA_FULL,
                         CRYPT_DELETEKEYSET);
    uint32_t length = size;
    return std::string(reinterpret_cast<const char*>(&length), 4) + signature + payload;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::printf("usage: bench_repository <folder> [megabytes]\n");
        return 2;
    }
    const std::string folder = rt::IncludeTrailingBackslash(argv[1]);
    const int megabytes = argc > 2 ? std::atoi(argv[2]) : 200;
    const int files = std::max(1, megabytes / kFileMegabytes);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const std::string version = folder + "1\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    CreateDirectoryA(version.c_str(), nullptr);
    std::string xml = "<FileRepositoryDefinition><Version>1</Version>";
    std::string content(static_cast<size_t>(kFileMegabytes) << 20, '\0');
    uint32_t seed = 25;
    for (int i = 0; i < files; ++i) {
        for (char& c : content) {
            seed = seed * 1664525 + 1013904223;
            c = static_cast<char>(seed >> 24);
        }
        const std::string name = "file" + std::to_string(i) + ".bin";
        WriteFileBytes(version + name, content);
        xml += "<File><Name>" + name + "</Name><URL>http://h/" + name +
               "</URL><Version>1</Version><MD5>" +
               Base64(MD5ToHex(MD5OfBuffer(content.data(), content.size()))) + "</MD5></File>";
    }
    xml += "</FileRepositoryDefinition>";
    std::string publicKey;
    WriteFileBytes(version + "repository.def", Sign(xml, publicKey));

    // Floors in the same run: the digest alone over memory, and reading the files alone.
    double digestOnly = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = TClock::now();
        for (int i = 0; i < files; ++i)
            MD5OfBuffer(content.data(), content.size());
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        digestOnly = std::max(digestOnly, files * kFileMegabytes / seconds);
    }
    double readOnly = 0;
    std::vector<char> buffer(1 << 20);
    for (int round = 0; round < 3; ++round) {
        const auto start = TClock::now();
        for (int i = 0; i < files; ++i) {
            const std::string name = version + "file" + std::to_string(i) + ".bin";
            HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            DWORD read = 0;
            while (ReadFile(file, buffer.data(), DWORD(buffer.size()), &read, nullptr) &&
                   read > 0) {
            }
            CloseHandle(file);
        }
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        readOnly = std::max(readOnly, files * kFileMegabytes / seconds);
    }

    // Opening every file with the check (MB/s, best of 3).
    auto openAll = [&](bool verify) {
        auto repository = rt::MakeComObject<TFileRepository>(verify, publicKey);
        repository->Initialize(L"", rt::AnsiToWide(folder).c_str(), L"", L"repository.def");
        double best = 0;
        for (int round = 0; round < 3; ++round) {
            const auto start = TClock::now();
            for (int i = 0; i < files; ++i) {
                rt::ComPtr<IStream> stream;
                std::wstring name = L"file" + std::to_wstring(i) + L".bin";
                if (repository->OpenFile(name.c_str(), stream.GetAddressOf()) != S_OK) {
                    std::printf("opening file%d.bin failed\n", i);
                    return -1.0;
                }
            }
            double seconds = std::chrono::duration<double>(TClock::now() - start).count();
            best = std::max(best, files * kFileMegabytes / seconds);
        }
        return best;
    };
    const double best = openAll(true);
    if (best < 0)
        return 1;
    // The check's own part: each file digested through plain reads, as the check does.
    double fileDigests = 0;
    for (int round = 0; round < 3; ++round) {
        const auto start = TClock::now();
        for (int i = 0; i < files; ++i)
            MD5OfFile(rt::AnsiToWide(version + "file" + std::to_string(i) + ".bin"));
        const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
        fileDigests = std::max(fileDigests, files * kFileMegabytes / seconds);
    }
    std::printf("repository MD5 check: %d MB in %d files, best of 3 = %.1f MB/s\n",
                files * kFileMegabytes, files, best);
    std::printf(
        "floors: the digest alone over memory %.1f MB/s, reading the files alone %.1f MB/s\n"
        "digesting the files through plain reads: %.1f MB/s\n"
        "(compare with md5sum over the same files on the host)\n",
        digestOnly, readOnly, fileDigests);
    return 0;
}
