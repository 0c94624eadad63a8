// The per-document entry points: open, read, tell, seek and close the body.
#include "frame/context.h"

extern "C" {

VW_API uint16_t VW_CALL VwStreamOpen(VwHostStream *, uint32_t, uint32_t, VwFileInfo *, VwProc *) {
    return VW_STATUS_FAILED;
}
VW_API uint16_t VW_CALL VwStreamRead(VwHostStream *, VwProc *) { return VW_STATUS_FAILED; }
VW_API uint16_t VW_CALL VwStreamTell(VwHostStream *, VwProc *) { return VW_STATUS_FAILED; }
VW_API uint16_t VW_CALL VwStreamSeek(VwHostStream *, VwProc *) { return VW_STATUS_FAILED; }
VW_API void VW_CALL VwStreamClose(VwHostStream *, VwProc *) {}

}  // extern "C"
