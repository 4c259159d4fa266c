#include "document/PageBackgrounds.h"
