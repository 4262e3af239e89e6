#pragma once

#include "platform/Error.h"

// The errors of the file system and document layer that the program passes on to the user
// with the platform's own German wording.
class CocoaError : public quill::Error {
public:
    enum class Code {
        fileReadNoPermission = 257, // the file may not be read (here: it lies outside the chosen folder)
        fileReadCorruptFile = 259,  // the file exists but is not in a format that can be read
    };

    explicit CocoaError(Code code);

    Code code() const noexcept { return m_code; }

private:
    Code m_code;
};
