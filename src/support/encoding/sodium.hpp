#pragma once

namespace zenvaro::encoding {

// Initialises libsodium once per process; safe to call from any thread and
// cheap after the first call. Ends the process when the library cannot start,
// since no random secret could be drawn safely afterwards (libsodium itself
// aborts in that state too).
void ensure_sodium();

}  // namespace zenvaro::encoding
