// Runs jobs 0..count-1 on a number of worker threads and hands their results
// to the caller's thread strictly in job order, as soon as each one's turn
// comes. Workers stay at most a window of jobs ahead of the consumer, so
// results of a long batch do not pile up in memory.
#ifndef SDWCAT_ORDERED_JOBS_H
#define SDWCAT_ORDERED_JOBS_H

#include <cstddef>
#include <functional>

#include "cli/document_job.h"

namespace sdwcat {

using Work = std::function<JobResult(size_t index)>;
using Consume = std::function<void(size_t index, JobResult &result)>;

void RunOrdered(size_t count, unsigned workers, const Work &work, const Consume &consume);

}  // namespace sdwcat

#endif
