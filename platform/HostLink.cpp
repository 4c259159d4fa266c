/*
 * Stores the program-wide link pointer; clear it before deleting the link.
 */
#include "platform/HostLink.h"

namespace platform {

namespace {
IHostLink* g_hostLink = nullptr;
}

IHostLink* HostLink()
{
    return g_hostLink;
}

void SetHostLink(IHostLink* link)
{
    g_hostLink = link;
}

} // namespace platform
