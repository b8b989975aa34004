/* The layout of libisofs's stream record as the installed header declares it. The header shows
   the record to C only (one of its members is called "class"), so it is measured here, in C, for
   ReadAheadStreamTest to compare with the copy the read-ahead stream uses. */

#include <stddef.h>
#include <stdint.h>

#include <libisofs/libisofs.h>

#include "IsoStreamLayout.h"

struct TIsoStreamLayout lvIsoStreamLayout(void) {
    struct TIsoStreamLayout layout;
    layout.Size = sizeof(IsoStream);
    layout.ClassOffset = offsetof(IsoStream, class);
    layout.RefCountOffset = offsetof(IsoStream, refcount);
    layout.DataOffset = offsetof(IsoStream, data);
    return layout;
}
