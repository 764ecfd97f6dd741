// Generated IDispatch calls from a fixed seed, as a page or the browser might make them: argument
// counts, variant types, by value or by reference into storage of the argument's type.
#pragma once

#include <gtest/gtest.h>
#include <oaidl.h>

#include <iterator>
#include <random>
#include <vector>

class TRandomDispCall {
public:
    // count arguments of random types, each by value or by reference.
    TRandomDispCall(std::mt19937& random, UINT maxCount)
    {
        static const VARTYPE types[] = {
            VT_I2, VT_I4,  VT_R4,  VT_R8,  VT_CY, VT_DATE,    VT_BSTR,     VT_BOOL,    VT_ERROR,
            VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_VARIANT, VT_DISPATCH, VT_UNKNOWN, VT_DECIMAL};
        const UINT count = random() % (maxCount + 1);
        storage_.resize(count);
        args_.resize(count);
        types_.resize(count);
        for (UINT i = 0; i < count; ++i) {
            VariantInit(&storage_[i]);
            VariantInit(&args_[i]);
            const VARTYPE type = types[random() % std::size(types)];
            types_[i] = type;
            VARIANT seed;
            VariantInit(&seed);
            seed.vt = VT_I4;
            seed.lVal = static_cast<LONG>(random() % 100);
            if (type == VT_VARIANT) {
                VariantCopy(&storage_[i], &seed);
            } else if (type == VT_DISPATCH || type == VT_UNKNOWN) {
                storage_[i].vt = type;
                storage_[i].punkVal = nullptr;
            } else if (FAILED(VariantChangeType(&storage_[i], &seed, 0, type))) {
                storage_[i].vt = type; // VT_ERROR: no conversion makes one
                storage_[i].llVal = 0;
            }
            if (random() % 2 == 0 && type != VT_VARIANT) {
                VariantCopy(&args_[i], &storage_[i]);
            } else {
                args_[i].vt = VT_BYREF | type;
                args_[i].byref = type == VT_VARIANT   ? static_cast<void*>(&storage_[i])
                                 : type == VT_DECIMAL ? static_cast<void*>(&storage_[i].decVal)
                                                      : static_cast<void*>(&storage_[i].lVal);
            }
        }
        params_ = {args_.empty() ? nullptr : args_.data(), nullptr, count, 0};
    }
    ~TRandomDispCall()
    {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (!(args_[i].vt & VT_BYREF))
                VariantClear(&args_[i]);
            VariantClear(&storage_[i]);
        }
    }
    TRandomDispCall(const TRandomDispCall&) = delete;
    TRandomDispCall& operator=(const TRandomDispCall&) = delete;

    DISPPARAMS* Params() { return &params_; }
    // Every by-reference argument still refers to storage of its own type.
    void ExpectTypesKept() const
    {
        for (size_t i = 0; i < args_.size(); ++i) {
            if (!(args_[i].vt & VT_BYREF))
                continue;
            EXPECT_EQ(args_[i].vt, VARTYPE(VT_BYREF | types_[i]));
            if (types_[i] != VT_VARIANT) {
                EXPECT_EQ(storage_[i].vt, types_[i]);
            }
        }
    }

private:
    std::vector<VARIANT> storage_; // what by-reference arguments point at
    std::vector<VARIANT> args_;
    std::vector<VARTYPE> types_;
    DISPPARAMS params_{};
};
