// SPDX-License-Identifier: MIT
// Where a renderer's bytes go: the caller's write callback, in pieces as
// they are ready. Once the callback answers non-zero the sink is stopped and
// takes nothing more.
#ifndef SDWHOST_RENDER_RENDER_SINK_H
#define SDWHOST_RENDER_RENDER_SINK_H

#include <string_view>

#include "sdwhost.h"

namespace sdwhost {

class RenderSink {
public:
    // anyStopped, if given, is set too when the sink stops (one flag for
    // several sinks).
    RenderSink(sdwhost_writer write, void *user, bool *anyStopped = nullptr)
        : write_(write), user_(user), anyStopped_(anyStopped) {}

    void Write(std::string_view bytes) {
        if (stopped_ || bytes.empty()) return;
        if (write_ && write_(user_, bytes.data(), bytes.size()) != 0) {
            stopped_ = true;
            if (anyStopped_) *anyStopped_ = true;
        }
    }
    bool Stopped() const { return stopped_; }

private:
    sdwhost_writer write_;
    void *user_;
    bool *anyStopped_;
    bool stopped_ = false;
};

}  // namespace sdwhost

#endif
