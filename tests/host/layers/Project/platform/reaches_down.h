// A platform header that uses its own layer and the logic below it: the include check lets it be.
#pragma once
#include "Project/logic/utf8.h"
#include "Project/platform/types.h"
