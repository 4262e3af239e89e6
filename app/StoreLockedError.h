#pragma once

#include "app/StoreLoadError.h"

// The poem store is held by another running quillStead process.
class StoreLockedError : public StoreLoadError {
public:
    using StoreLoadError::StoreLoadError;
};
