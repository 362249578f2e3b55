// A platform header that reaches up into the toolkit: the include check must refuse it.
#pragma once
#include "Project/toolkit/toolkit.h"
