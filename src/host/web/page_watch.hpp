#pragma once

#include "host/web/page_host.hpp"

namespace morvo::host {

// The page's panel watches this host's run from now on, once it asked to
// (page_watch.cpp), or at once for a run that is `traced`: the panel's
// module writes the page's trace. Nothing for nullptr, before the host
// goes.
void watchRun(PageHost* host, bool traced);

}  // namespace morvo::host
