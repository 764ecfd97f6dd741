#include "foundation/streams/componentreader.h"

#include "foundation/streams/componentvars.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>
#include <vector>

// The stream as the reader sees it: reads come from a buffer filled from the source, and short
// steps back (the reader peeks at value types) stay inside it. The source's position is always
// the end of the buffered bytes.
class TQPXComponentReader::TReadBuffer : public rt::TStream {
public:
    TReadBuffer(rt::TStream& source, int32_t size)
        : source_(source), data_(static_cast<size_t>(std::max(size, int32_t(1)))),
          start_(source.Position())
    {
    }

    int32_t Read(void* buffer, int32_t count) override
    {
        auto* out = static_cast<uint8_t*>(buffer);
        int32_t done = 0;
        while (done < count) {
            if (pos_ == end_) {
                start_ += end_;
                pos_ = 0;
                end_ = std::max(source_.Read(data_.data(), static_cast<int32_t>(data_.size())),
                                int32_t(0));
                if (end_ == 0)
                    break;
            }
            const int32_t n = std::min(count - done, end_ - pos_);
            std::memcpy(out + done, data_.data() + pos_, static_cast<size_t>(n));
            pos_ += n;
            done += n;
        }
        return done;
    }

    int32_t Write(const void*, int32_t) override { return 0; }

    int64_t Seek(int64_t offset, rt::TSeekOrigin origin) override
    {
        int64_t target = offset;
        if (origin == rt::soCurrent)
            target = start_ + pos_ + offset;
        else if (origin == rt::soEnd)
            target = source_.Size() + offset;
        if (target >= start_ && target <= start_ + end_) {
            pos_ = static_cast<int32_t>(target - start_);
            return target;
        }
        start_ = source_.Seek(target, rt::soBeginning);
        pos_ = end_ = 0;
        return start_;
    }
    using TStream::Seek;

    int64_t Size() override { return source_.Size(); }

    // Puts the source back behind the last byte read.
    void GiveBack()
    {
        if (pos_ != end_)
            source_.Seek(start_ + pos_, rt::soBeginning);
        start_ += pos_;
        pos_ = end_ = 0;
    }

private:
    rt::TStream& source_;
    std::vector<uint8_t> data_;
    int64_t start_; // the source position of data_[0]
    int32_t pos_ = 0;
    int32_t end_ = 0;
};

TQPXComponentReader::TQPXComponentReader(rt::TStream& stream, int32_t bufferSize)
    : TQPXComponentReader(std::make_unique<TReadBuffer>(stream, bufferSize))
{
}

TQPXComponentReader::TQPXComponentReader(std::unique_ptr<TReadBuffer> buffer)
    : TPersistentReader(*buffer), buffer_(std::move(buffer))
{
}

TQPXComponentReader::~TQPXComponentReader()
{
    try {
        buffer_->GiveBack();
    } catch (...) {
        // A source that cannot seek back keeps its position; nothing else is lost.
    }
}

std::string TQPXComponentReader::ReadString()
{
    std::string text = TPersistentReader::ReadString();
    if (typeid(*this) == typeid(TQPXComponentReader))
        text = GetComponentVars().ExpandVars(text);
    return text;
}

std::wstring TQPXComponentReader::ReadWideString()
{
    std::wstring text = TPersistentReader::ReadWideString();
    if (typeid(*this) == typeid(TQPXComponentReader))
        text = GetComponentVars().ExpandVarsW(text);
    return text;
}

void InstallComponentReaderHook()
{
    rt::SetComponentReaderHook(
        [](rt::TStream& stream, int32_t bufferSize) -> std::unique_ptr<rt::IComponentReader> {
            return std::make_unique<TQPXComponentReader>(stream, bufferSize);
        });
}
