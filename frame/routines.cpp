// SPDX-License-Identifier: MIT
// Registration of the host's output routines.
#include "frame/routines.h"

namespace sdw {

namespace {

// Place by routine id, made once at compile time from the table order.
struct PlaceIndex {
    int16_t placeOf[VW_ROUTINE_ID_MAX + 1];
};

constexpr PlaceIndex MakePlaceIndex() {
    PlaceIndex index{};
    for (int id = 0; id <= VW_ROUTINE_ID_MAX; ++id)
        index.placeOf[id] = static_cast<int16_t>(RoutinePlace(id));
    return index;
}

constexpr PlaceIndex kPlaceIndex = MakePlaceIndex();

}  // namespace

void InstallDefaultRoutines(ProcContext *ctx) {
    for (int place = 0; place < kRoutinePlaces; ++place)
        if (kRoutineOrder[place] != 0) ctx->routines[place] = SODummy;
}

}  // namespace sdw

extern "C" VW_API void VW_CALL VwSetSoRtn(int16_t id, VwFunc routine, VwProc *proc) {
    if (id < VW_ROUTINE_ID_MIN || id > VW_ROUTINE_ID_MAX) return;
    int place = sdw::kPlaceIndex.placeOf[id];
    if (place < 0) return;
    sdw::ContextOf(proc)->routines[place] = routine != nullptr ? routine : SODummy;
}
