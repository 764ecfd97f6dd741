// One MAPI session per thread, counted by references and logged on at first use. A caller
// brackets its MAPI work with AcquireThreadMapiSession and ReleaseThreadMapiSession and asks for
// the session in between; the session and everything opened through it stay on that thread.
#pragma once

class TQPXMapiSession;

// Creates the calling thread's session (logged off) or counts one more reference.
void AcquireThreadMapiSession();
// Frees the session with the last reference (logging it off). Without a reference on the calling
// thread, raises EQPXListIndexOutOfBounds ("List index out of bounds: -1").
void ReleaseThreadMapiSession();
// The calling thread's session, logged on now when it is not yet; it is returned even when the
// logon failed (its store list is then empty). Raises as ReleaseThreadMapiSession does.
TQPXMapiSession* GetThreadMapiSession();

// The program's start and end, on its main thread: COM initialised for that thread (the result
// kept for the matching uninitialisation) and the list made; at the end the list and its sessions
// freed, then COM uninitialised when the start initialised it.
void InitMapiThreadList();
void DoneMapiThreadList();
