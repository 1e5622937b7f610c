#pragma once

#include <memory>

#include "common/records.h"
#include "common/thread_queue.h"

namespace tavrio {

// Training reports on their way from the training console to the monitor. The console
// only pushes; the monitor takes from the front and owns what it takes. Whichever of
// the two is created first creates the queue; the shared pointer keeps it alive for
// the other.
using TTrainingQueue = TThreadQueue<TEEWRec>;
inline std::shared_ptr<TTrainingQueue> TrainingQueue;

inline std::shared_ptr<TTrainingQueue> EnsureTrainingQueue()
{
    if (!TrainingQueue)
        TrainingQueue = std::make_shared<TTrainingQueue>();
    return TrainingQueue;
}

} // namespace tavrio
