#include "config/storages/threadsafestorage.h"

TThreadSafeConfigStorage::TThreadSafeConfigStorage(TBaseConfigStorageEx* inner, bool ownsInner)
    : inner_(inner)
{
    if (!inner_)
        throw rt::EInvalidPointer("A thread-safe storage needs an inner storage");
    if (ownsInner)
        ownedInner_.reset(inner);
}

bool TThreadSafeConfigStorage::ReadBool(const std::string& name, bool& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->ReadBool(name, value);
}

bool TThreadSafeConfigStorage::ReadFloat(const std::string& name, double& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->ReadFloat(name, value);
}

bool TThreadSafeConfigStorage::ReadInteger(const std::string& name, int32_t& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->ReadInteger(name, value);
}

bool TThreadSafeConfigStorage::ReadBinary(const std::string& name, rt::TStream& stream)
{
    rt::TLockGuard guard(lock_);
    return inner_->ReadBinary(name, stream);
}

bool TThreadSafeConfigStorage::ReadString(const std::string& name, std::string& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->ReadString(name, value);
}

bool TThreadSafeConfigStorage::WriteBool(const std::string& name, bool value)
{
    rt::TLockGuard guard(lock_);
    return inner_->WriteBool(name, value);
}

bool TThreadSafeConfigStorage::WriteFloat(const std::string& name, double value)
{
    rt::TLockGuard guard(lock_);
    return inner_->WriteFloat(name, value);
}

bool TThreadSafeConfigStorage::WriteInteger(const std::string& name, int32_t value)
{
    rt::TLockGuard guard(lock_);
    return inner_->WriteInteger(name, value);
}

bool TThreadSafeConfigStorage::WriteBinary(const std::string& name, rt::TStream* stream)
{
    rt::TLockGuard guard(lock_);
    return inner_->WriteBinary(name, stream);
}

bool TThreadSafeConfigStorage::WriteString(const std::string& name, const std::string& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->WriteString(name, value);
}

void TThreadSafeConfigStorage::DeleteValue(const std::string& name)
{
    rt::TLockGuard guard(lock_);
    inner_->DeleteValue(name);
}

bool TThreadSafeConfigStorage::ReadWideString(const std::string& name, std::wstring& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->ReadWideString(name, value);
}

bool TThreadSafeConfigStorage::WriteWideString(const std::string& name, const std::wstring& value)
{
    rt::TLockGuard guard(lock_);
    return inner_->WriteWideString(name, value);
}
