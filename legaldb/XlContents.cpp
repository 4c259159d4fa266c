// Seams to the contents layer of the library (subject lists, comments, the index cache and the
// open databases). Until that layer exists they give their documented empty results.
#include "legaldb/LegalDb.h"

int xl_set_index_cache(int /*on*/, int /*size*/)
{
    return 0;
}

int xl_open_subject_lists()
{
    return 0;
}

int xl_convert_old_comments(const char* /*commentFolder*/)
{
    return 0;
}

int xl_prepare_title_reader(int /*index*/)
{
    return 0;
}

bool xl_slot_current(int /*slot*/)
{
    return false;
}

void xl_release_contents()
{
}
