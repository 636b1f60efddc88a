#pragma once
// Memory a request took goes back to the system when the request ends: a
// mail of 100,000 attachments must not leave the server holding what its
// writer needed for the rest of the server's life.

namespace halvex {

// Hands the allocator's free pages back to the system.
void ReturnFreedMemory();

}  // namespace halvex
