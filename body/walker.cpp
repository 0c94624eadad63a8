// The record walker (not yet written).
#include "body/walker.h"

namespace sdw {

void WalkRecords(StreamReader *, int, int, ProcContext *) {}

}  // namespace sdw
