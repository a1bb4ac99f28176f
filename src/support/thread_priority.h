#pragma once

namespace pinora {

// Makes the calling worker thread give way to the UI thread, so that decoding, packing and
// disk work never hold a frame back. For threads of pools that run only background work; the
// thread keeps the lower priority for the tasks it runs later. Does nothing on the
// application's main thread. Cheap after the first call.
void lowerThreadPriority();

} // namespace pinora
