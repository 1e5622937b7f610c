#pragma once

#include <memory>

#include "common/queues.h"

namespace tavrio {

// The queue a console made without one pushes to (tests and tools).
inline std::shared_ptr<TTrainingQueue> TrainingQueue;

inline std::shared_ptr<TTrainingQueue> EnsureTrainingQueue()
{
    if (!TrainingQueue)
        TrainingQueue = std::make_shared<TTrainingQueue>();
    return TrainingQueue;
}

} // namespace tavrio
