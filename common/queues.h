#pragma once

#include "common/records.h"
#include "common/thread_queue.h"

namespace tavrio {

// Training reports on their way from the training console to the monitor. The window
// creates the queue and hands it to both; the console only pushes, the monitor takes
// from the front and owns what it takes.
using TTrainingQueue = TThreadQueue<TEEWRec>;

} // namespace tavrio
