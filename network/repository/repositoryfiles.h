// File helpers shared by the repository classes: the optional compression layer of repository
// files ("ZS" 0x01 0x00 followed by a zlib stream), temporary copies, file-name templates, the
// rule for file names that a definition may list, and wide-path basics.
#pragma once

#include "runtime/core/handles.h"
#include "runtime/streams/streams.h"

#include <objidl.h>

#include <string>
#include <string_view>

// True (and the stream left after the header) when the stream starts with the compression
// header; otherwise the position is restored.
bool HasCompressionHeader(rt::TStream& stream);
// Inflates a stream with the header into target. False without the header (nothing written) or
// on a decompression error (target keeps what was inflated before it). With maxSize (not
// negative) inflating stops with False as soon as the content grows beyond it: at most
// maxSize + 1 bytes are written, so more than maxSize in the target tells that the limit was hit.
bool DecompressStream(rt::TStream& stream, rt::TStream& target, int64_t maxSize = -1);
// A stream over a file named by its wide name, which it opens (or creates, with CREATE_ALWAYS)
// and closes: a letter outside the system's code page stays itself. Raises EFOpenError or
// EFCreateError with the system's reason when that fails.
class TWideFileStream : public rt::THandleStream {
public:
    TWideFileStream(const std::wstring& fileName, DWORD access, DWORD share, DWORD disposition);

private:
    rt::TKernelHandle owned_; // the handle the base class streams over
};

// Copies the whole stream into a new temporary file named with the prefix, in the temporary
// folder by its wide name.
void CopyStreamToTempFile(rt::TStream& stream, const std::wstring& prefix, std::wstring& fileName);
// The same for a COM stream, answering the file's name; empty when it could not be written (a
// file already made is deleted again).
std::wstring WriteStreamToTempFile(IStream* stream, const std::wstring& prefix);
// The template with every "%filename%" (any letter case) replaced by the file name.
std::wstring ExpandFileNameTemplate(const std::wstring& fileTemplate, const std::wstring& fileName);

// A name a definition may list: a relative path below the version folder, with sub-folders but
// without "." or ".." parts, drives, streams, a leading or doubled delimiter, or characters that
// Windows does not allow in names, or a part that names a device.
bool IsSafeRepositoryFileName(const std::wstring& name);
// Whether a path part names a device rather than a file: CON, PRN, AUX, NUL, COM1-9 and LPT1-9
// (also with the superscript digits 1-3), CONIN$ and CONOUT$, in any letter case, whatever
// follows them after a dot and with blanks before it ("nul .txt" is NUL too).
bool IsWindowsDeviceName(std::wstring_view part);
// Only http:// and https:// addresses may serve repository content.
bool IsWebAddress(const std::wstring& url);

std::wstring IncludeTrailingBackslashW(const std::wstring& path);
std::wstring ExcludeTrailingBackslashW(const std::wstring& path);
std::wstring ExtractFileDirW(const std::wstring& path);
bool FileExistsW(const std::wstring& path);
bool DirectoryExistsW(const std::wstring& path);
// Creates the folder with its parents; true when it exists afterwards.
bool ForceDirectoriesW(const std::wstring& path);
