#!/usr/bin/env bash
# The by-name rule of scripts/check-includes (rule 5): in a copy of the product folders, each form
# of a deletion, move or removal by name, written into product files outside the rule's list,
# must fail the check with its file and line; the look-alikes must not; the same call in a file
# of the list passes. Runs on the host (the CTest entry check_includes_byname_rule).
# Usage: tests/checkincludes_byname.sh [source root]
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
check="$root/scripts/check-includes"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for d in runtime forms foundation config installer network ui mail setup toolbar programs; do
  [ -d "$root/$d" ] && cp -a "$root/$d" "$scratch/"
done
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

if ! output=$(bash "$check" "$scratch" 2>&1); then
  fail "the copy of the tree as it is: $output"
fi

# Each case: the file it is added to, hit or pass, and the code (one line, or more with \n; a hit
# must be named on the case's first line).
cpp=toolbar/engine/configloader.cpp
header=mail/mapiapi.h
other=network/repository/xmldom.cpp
cases=(
  # the platform, every spelling
  "$cpp|hit|DeleteFile(path.c_str());"
  "$cpp|hit|::DeleteFileA(path.c_str());"
  "$cpp|hit|DeleteFileW(path.c_str());"
  "$cpp|hit|DeleteFileTransactedW(path.c_str(), transaction);"
  "$cpp|hit|RemoveDirectory(path.c_str());"
  "$cpp|hit|RemoveDirectoryW(path.c_str());"
  "$cpp|hit|RemoveDirectoryTransactedA(path.c_str(), transaction);"
  "$cpp|hit|MoveFile(from, to);"
  "$cpp|hit|MoveFileA(from, to);"
  "$cpp|hit|MoveFileEx(from, to, MOVEFILE_REPLACE_EXISTING);"
  "$cpp|hit|MoveFileExW(from, to, 0);"
  "$cpp|hit|MoveFileWithProgressW(from, to, nullptr, nullptr, 0);"
  "$cpp|hit|MoveFileTransactedW(from, to, nullptr, nullptr, 0, transaction);"
  "$cpp|hit|ReplaceFileW(target, replacement, nullptr, 0, nullptr, nullptr);"
  "$cpp|hit|SHFileOperation(&operation);"
  "$cpp|hit|SHFileOperationW(&operation);"
  "$cpp|hit|auto call = GetProcAddress(kernel, \"MoveFileExW\");"
  "$cpp|hit|IFileOperation* operation = nullptr;"
  "$header|hit|inline void Drop(const wchar_t* path) { ::DeleteFileW(path); }"
  # the C library
  "$cpp|hit|_unlink(name);"
  "$cpp|hit|_wunlink(name);"
  "$cpp|hit|unlink(name);"
  "$cpp|hit|_rmdir(name);"
  "$cpp|hit|_wrmdir(name);"
  "$cpp|hit|remove(name);"
  "$cpp|hit|::remove(name);"
  "$cpp|hit|std::remove(name.c_str());"
  "$cpp|hit|_wremove(name);"
  "$cpp|hit|rename(from, to);"
  "$cpp|hit|std::rename(from, to);"
  "$cpp|hit|_wrename(from, to);"
  "$cpp|hit|remove(\n    name.c_str());"
  # the C++ library
  "$other|hit|std::filesystem::remove(path);"
  "$other|hit|std::filesystem::remove(path, error);"
  "$other|hit|std::filesystem::remove_all(path);"
  "$other|hit|std::filesystem::rename(from, to);"
  "$other|pass|namespace fs = std::filesystem;"
  "$other|hit|fs::remove_all(path);"
  "$other|hit|fs::rename(from, to);"
  "$other|hit|fs::remove(path);"
  "$other|hit|using std::filesystem::remove;"
  "$other|hit|remove(path, error);"
  "$other|hit|remove_all(path);"
  # the runtime's and foundation's by-name tools
  "$cpp|hit|rt::DeleteFile(name);"
  "$cpp|hit|rt::RemoveDir(folder);"
  "$cpp|hit|rt::RenameFile(from, to);"
  "$cpp|hit|DeleteFolderTree(folder);"
  "$cpp|hit|ForceDeleteFile(name);"
  "$cpp|hit|ForceMoveFile(from, to);"
  "$cpp|hit|DeleteFileNowOrOnReboot(name);"
  "$cpp|hit|(void)TryDeleteFileNowOrOnReboot(name);"
  # look-alikes
  "$cpp|pass|list.Remove(item); items.remove(item); owner->rename(name); RemoveItem(item);"
  "$cpp|pass|items.erase(std::remove(items.begin(), items.end(), item), items.end());"
  "$cpp|pass|items.erase(std::remove(\n    items.begin(), items.end(), item), items.end());"
  "$cpp|pass|auto last = std::ranges::remove(items, item);"
  "$cpp|pass|DeleteFileAsItself(name); RemoveFolderAsItself(folder); RenameAsItself(from, to);"
  "$cpp|pass|DeleteFileWhereNamed(name); RemoveFolderWhereNamed(folder); DeleteFolderTreeAsItself(folder, false);"
  "$cpp|pass|CopyFileW(from, to, FALSE); MoveFileOnReboot(from, to, true);"
  "$cpp|pass|// DeleteFile(name); remove(name);"
  "$cpp|pass|/* MoveFileEx(from, to, 0);\n   rename(from, to); */"
  "$cpp|pass|Log(\"Could not remove (in use): DeleteFile(x)\"); Log(\"MoveFileExW failed\");"
  "$cpp|pass|char quote = '\"'; bool remove = false; int rename = 1'000;"
  "$cpp|pass|{\n    auto remove = [&](const std::string& name) { return name.empty(); };\n    remove(name);\n}"
  "$cpp|hit|remove(name);"
)

# The cases are appended to copies of their files; what is wanted is kept by file and line.
declare -A wanted
for item in "${cases[@]}"; do
  file=${item%%|*}; rest=${item#*|}; kind=${rest%%|*}; text=${rest#*|}
  line=$(($(wc -l < "$scratch/$file") + 1))
  printf '%b\n' "$text" >> "$scratch/$file"
  wanted["$file:$line"]="$kind|$text"
done
status=0
output=$(bash "$check" "$scratch" 2>&1) || status=$?
[ $status -eq 1 ] || fail "the check exited $status, not 1: $output"
declare -A named
while IFS= read -r hit; do
  [[ $hit == *": deletes by name outside the deletion gate"* ]] || { fail "unexpected line: $hit"; continue; }
  place=$(cut -d: -f1-2 <<<"$hit")
  named["$place"]=1
  [ -n "${wanted[$place]:-}" ] || fail "named a line no case holds: $hit"
done <<<"$output"
for place in "${!wanted[@]}"; do
  kind=${wanted[$place]%%|*}; text=${wanted[$place]#*|}
  if [ "$kind" = hit ] && [ -z "${named[$place]:-}" ]; then
    fail "not caught at $place: $text"
  elif [ "$kind" = pass ] && [ -n "${named[$place]:-}" ]; then
    fail "caught a look-alike at $place: $text"
  fi
done

# A file of the rule's list may delete by name.
rm -rf "$scratch"/*
for d in runtime forms foundation config installer network ui mail setup toolbar programs; do
  [ -d "$root/$d" ] && cp -a "$root/$d" "$scratch/"
done
printf 'MoveFileExW(from, to, 0);\nstd::filesystem::remove_all(path);\n' \
  >> "$scratch/foundation/files/filetools_gate.cpp"
output=$(bash "$check" "$scratch" 2>&1) || fail "a file of the list: $output"

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "by-name rule: all cases passed"
