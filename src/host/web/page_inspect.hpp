#pragma once

namespace morvo::host {

class Session;

// The page's panel looks at this session's run from now on: its timeline,
// its sound and the emulated PC's state (page_inspect.cpp); at none for
// nullptr, before the session goes.
void inspectRun(Session* session);

}  // namespace morvo::host
