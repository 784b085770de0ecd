#pragma once

#include "host/web/page_host.hpp"

namespace morvo::host {

// The page's panel watches this host's run from now on, once it asked to
// (page_watch.cpp); nothing for nullptr, before the host goes.
void watchRun(PageHost* host);

}  // namespace morvo::host
