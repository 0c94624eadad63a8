// SPDX-License-Identifier: MIT
#include "host/filter_settings.h"

#include <condition_variable>
#include <mutex>

#include "sdwhostutil.h"

namespace sdwhost_lib {

namespace {

// The one piece of state the library shares between conversions: which
// settings the store holds and how many conversions run with them. It
// mirrors the process-wide option store and exists only because of it.
struct Holders {
    std::mutex lock;
    std::condition_variable released;
    FilterSettings current{0, false};
    unsigned running = 0;
};

Holders &TheHolders() {
    static Holders holders;
    return holders;
}

// Conversions this thread holds settings for (nested through callbacks).
thread_local unsigned heldOnThisThread = 0;

void Store(const FilterSettings &settings) {
    uint32_t kib = settings.bufferKib;
    uint32_t extended = settings.extended ? 1 : 0;
    UTSetGlobalOption(UT_OPTION_READ_BUFFER_KIB, &kib, sizeof kib);
    UTSetGlobalOption(kExtendedDeliveryOption, &extended, sizeof extended);
}

}  // namespace

FilterSettingsHold::FilterSettingsHold(const FilterSettings &settings) {
    Holders &holders = TheHolders();
    std::unique_lock<std::mutex> guard(holders.lock);
    if (heldOnThisThread > 0 && holders.current != settings) return;
    holders.released.wait(guard,
                          [&] { return holders.running == 0 || holders.current == settings; });
    if (holders.running == 0 && !(holders.current == settings)) {
        Store(settings);
        holders.current = settings;
    }
    ++holders.running;
    ++heldOnThisThread;
    held_ = true;
}

FilterSettingsHold::~FilterSettingsHold() {
    if (!held_) return;
    Holders &holders = TheHolders();
    {
        std::lock_guard<std::mutex> guard(holders.lock);
        --holders.running;
        --heldOnThisThread;
    }
    holders.released.notify_all();
}

}  // namespace sdwhost_lib
