#include "foundation/streams/tracefile.h"

#include "runtime/core/exceptions.h"
#include "runtime/files/files.h"

TTraceFile::TTraceFile(const std::string& FileName, bool Append) : FileName_(FileName)
{
    File_.AssignFile(FileName);
    if (Append && rt::FileExists(FileName))
        File_.Append();
    else
        File_.Rewrite();
}

TTraceFile::~TTraceFile()
{
    try {
        File_.CloseFile();
    } catch (const rt::EInOutError&) {
        // A log that cannot be closed must not take its owner down.
    }
}

void TTraceFile::WriteLine(const std::string& Text, bool Flush)
{
    File_.WriteLn(Text);
    if (Flush)
        File_.Flush();
}

void TTraceFile::Flush()
{
    File_.Flush();
}
