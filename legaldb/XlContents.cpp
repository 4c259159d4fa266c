// The contents layer's part of the library start and shutdown.
#include "legaldb/LegalDbContents.h"

int xl_prepare_title_reader(int /*index*/)
{
    return 0;
}

void xl_release_contents()
{
    xl_release_open_databases();
    xl_close_lst();
}

void xl_release_fulltext(int shutdownFullText)
{
    delete xl_searcher;
    xl_searcher = nullptr;
    xl_release_index_caches();
    if (shutdownFullText)
        xl_lucene_shutdown();
}
