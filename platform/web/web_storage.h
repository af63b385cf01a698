// The page's folder in the browser's storage: the page mounts it before the program starts and
// copies it back into the browser's storage when asked.
#pragma once

namespace pc {

// Copies the page's folder into the browser's storage as soon as the program next waits (one
// copy at a time; a request during a copy makes one more copy after it).
void KeepPageFolderSoon();

}  // namespace pc
