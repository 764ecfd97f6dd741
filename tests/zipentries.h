// ZIP archives written by tests entry by entry, under any names (also names that the
// foundation's writer would never make), as another packer would write them.
#pragma once

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <string>
#include <utility>
#include <vector>

using TZipEntries = std::vector<std::pair<std::string, std::string>>; // name -> bytes

// Entries in the order given, deflated unless stored.
inline void WriteZipEntries(const std::string& path, const TZipEntries& entries,
                            bool stored = false)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        stored ? 0 : Z_DEFLATED, stored ? 0 : 6, 0),
                  ZIP_OK);
        zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}
