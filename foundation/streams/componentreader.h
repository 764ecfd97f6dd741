// The reader of streamed components (forms and frames read from a stream): every text it reads
// has its %NAME% form variables expanded (GetComponentVars(), APPNAME the product's short name).
#pragma once

#include "foundation/streams/persistentfilers.h"

#include <cstdint>
#include <memory>
#include <string>

class TQPXComponentReader : public TPersistentReader, public rt::IComponentReader {
public:
    // Reads the stream through a buffer of bufferSize bytes; when the reader is freed, the
    // stream is left just behind what it read.
    TQPXComponentReader(rt::TStream& stream, int32_t bufferSize);
    ~TQPXComponentReader() override;

    // Expanded only by a reader of exactly this class: a descendant reads texts as stored.
    std::string ReadString() override;
    std::wstring ReadWideString() override;

    void ReadRootComponent(rt::TPersistent& instance) override { ReadPersistent(instance); }

private:
    class TReadBuffer;
    explicit TQPXComponentReader(std::unique_ptr<TReadBuffer> buffer);
    std::unique_ptr<TReadBuffer> buffer_;
};

// Lets rt::ReadComponent make a TQPXComponentReader (InstallFormsHooks calls it).
void InstallComponentReaderHook();
