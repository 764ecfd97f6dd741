// The canvas tests' surface: black until drawn on.
#pragma once

#include "tests/surface.h"

class TTestSurface : public TSurface {
public:
    TTestSurface(int width, int height) : TSurface(width, height, forms::clBlack) {}
};
