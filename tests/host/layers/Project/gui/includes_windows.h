// A builder header that includes <windows.h>: the include check must refuse it.
#pragma once
#include <windows.h>
