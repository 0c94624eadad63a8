// SPDX-License-Identifier: MIT
// sdwfilter._core's batches (batch.cpp), and the options records they share
// with the one-document calls (core.cpp).
#ifndef SDWFILTER_PYTHON_BATCH_H
#define SDWFILTER_PYTHON_BATCH_H

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "sdwhost.h"

namespace sdwpython {

// The options record for these settings, made once and kept.
std::shared_ptr<const sdwhost_options> HostOptions(const std::string &charset, bool extended,
                                                   bool pageStyles);

// Adds convert_shard and Batch to the module.
void DefineBatch(pybind11::module_ &module);

}  // namespace sdwpython

#endif
