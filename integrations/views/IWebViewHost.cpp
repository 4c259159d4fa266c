/*
 * Holds the process-wide host pointer that SetWebViewHost replaces and WebViewHost returns.
 */
#include "integrations/views/IWebViewHost.h"

namespace {
IWebViewHost* g_webViewHost = nullptr;
}

IWebViewHost* WebViewHost()
{
    return g_webViewHost;
}

void SetWebViewHost(IWebViewHost* host)
{
    g_webViewHost = host;
}
