#include "pages/KvrNode.h"
