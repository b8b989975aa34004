#pragma once

// The size and member offsets of libisofs's IsoStream record, as a C compiler reads them from the
// installed header (IsoStreamLayout.c).

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

struct TIsoStreamLayout {
    size_t Size;
    size_t ClassOffset;
    size_t RefCountOffset;
    size_t DataOffset;
};

struct TIsoStreamLayout lvIsoStreamLayout(void);

#ifdef __cplusplus
}
#endif
