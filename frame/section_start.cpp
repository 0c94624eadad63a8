// VwStreamSection: the section start with the document's properties and page
// styles.
#include "frame/context.h"

extern "C" VW_API uint16_t VW_CALL VwStreamSection(VwHostStream *, VwProc *) {
    return VW_STATUS_FAILED;
}
