// The process-wide bridge to the toolbar library.
#pragma once

// Releases the process-wide toolbar bridge and the engines it holds, in the calling thread.
// Batch-job runs call it before they start (so that jobs needing the bridge make it in the
// worker) and again in the worker when they end (so that its COM objects go in the apartment
// that made them). Nothing is held yet, so there is nothing to release.
void FreeToolbarBridge();
